#pragma once

// The symbol counts of the scans of the new picture, gathered on a thread of
// their own while its coefficients are still being made. They give:
// - the exact size of each coding, progressive or sequential, so the
//   smaller one is written (the zone plate comes out 1.5 % smaller
//   sequential, photographs 1.5-4 % smaller progressive);
// - each scan's optimal tables, so that libjpeg needs only its output pass
//   instead of a counting pass before it (the zone plate at 95 %,
//   sequential: 20 ms instead of 57 once the last coefficient is known;
//   the q75 forest photo at 90 %, progressive on two compressors at once:
//   30 ms instead of 72).
//
// The counts are libjpeg's own: the same symbols in the same block order,
// padding blocks, end-of-band runs and their forced ends included. The
// sequential tables built from them are the ones libjpeg builds, and the
// file is the same byte for byte (tests/jpeg/scan_statistics_test.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "core/codec/encode/raw_planes.h"

namespace pixcinch::jpeg {

class ScanStatistics {
public:
    // After the encoder's parameters are set: its sampling, its table
    // numbers and its scan script (none: one sequential scan), or a single
    // sequential scan whatever the script.
    enum class Script { AsSet, Sequential };
    explicit ScanStatistics(const jpeg_compress_struct& enc, Script script = Script::AsSet);
    // Of another progressive script than the one set.
    ScanStatistics(const jpeg_compress_struct& enc, std::span<const jpeg_scan_info> script);

    // A set of components: bit c for component c.
    using ComponentMask = unsigned;
    static constexpr ComponentMask kEveryComponent = ~0U;
    static bool Holds(ComponentMask components, int c) { return (components >> c & 1U) != 0; }

    // Counts the blocks of iMCU row `imcuRow` of `components` (blocks[c] as
    // the encoder's virtual arrays hold them). Rows in order, each once.
    void Add(const std::vector<JBLOCKARRAY>& blocks, int imcuRow,
             ComponentMask components = kEveryComponent);
    // The same for several codings of one encoder's picture at once, each
    // block read once for all of them. A scan that an earlier coding in
    // `all` has too is counted there only, and copied by FinishTogether.
    static void AddTogether(std::span<ScanStatistics* const> all,
                            const std::vector<JBLOCKARRAY>& blocks, int imcuRow,
                            ComponentMask components = kEveryComponent);

    int scans() const { return int(scans_.size()); }

    // Ends each scan's pending end-of-band run, after the last row.
    void Finish();
    // Finish for codings counted by AddTogether, with the same `all`.
    static void FinishTogether(std::span<ScanStatistics* const> all);

    // Drops the counts of `components`, to count them again (after Finish,
    // and Finish again after their last row), while the others' stay.
    // False, with nothing dropped, where they share a table with a
    // component that stays.
    bool Forget(ComponentMask components);

    // Builds scan `scan`'s optimal tables into the encoder's table slots
    // and marks them unsent, so the scan's header carries them.
    void Install(jpeg_compress_struct& enc, int scan) const;

    // The counted scan that `enc` is about to write (its scan parameters
    // as libjpeg sets them before each pass), or -1.
    int ScanBeingWritten(const jpeg_compress_struct& enc) const;

    // The bytes the scans' entropy-coded data and tables take with those
    // tables, a little under the truth (no byte stuffing): to choose
    // between codings. Of `components` only: their data, their tables, and
    // the headers of the scans that hold them. `enc` only reports errors.
    std::int64_t Bytes(jpeg_compress_struct& enc, ComponentMask components = kEveryComponent) const;

private:
    using Counts = std::array<long, 257>;
    struct Scan {
        std::vector<int> components;
        int ss = 0, se = DCTSIZE2 - 1, ah = 0, al = 0;
        bool sequential = false;
        std::array<Counts, NUM_HUFF_TBLS> dc{}, ac{};
        std::array<int, MAX_COMPS_IN_SCAN> lastDc{};
        long endOfBandRun = 0;
        long correctionBits = 0;
        // Sent as they are, beside the codes; per component.
        std::array<std::int64_t, MAX_COMPONENTS> extraBits{};
    };

    // One block's AC magnitudes in zigzag order, and which are not zero.
    // A scan at point transform al sends only those of at least 1 << al:
    // most of a busy block's are 1 or 2, so the scans after the first skip
    // them by mask instead of looking at each.
    struct Magnitudes {
        static constexpr int kMasks = 4;
        alignas(16) std::int16_t value[DCTSIZE2];  // value[0] is the DC's
        std::uint64_t atLeast[kMasks] = {};        // bit k where value[k] >= 1 << b, k >= 1
        void Load(const JCOEF* block);
        std::uint64_t nonZero() const { return atLeast[0]; }
        // Bit k where value[k] >> shift is not zero.
        std::uint64_t SentAt(int shift) const;
    };

    void Layout(const jpeg_compress_struct& enc);
    void IndexScans();
    void AddInterleavedDc(Scan& scan, const std::vector<JBLOCKARRAY>& blocks, int imcuRow,
                          ComponentMask components);
    void AddDc(Scan& scan, int inScan, int component, int dc);
    static bool Marked(std::uint64_t scans, std::size_t s);  // bit s, of the first 64
    static bool SameScan(const Scan& a, const Scan& b);
    static const Scan* SameScanBefore(std::span<ScanStatistics* const> all, std::size_t i,
                                      const Scan& scan);
    // Bit s for each scan s of all[i] that an earlier coding in `all` counts.
    static std::uint64_t CopiedScans(std::span<ScanStatistics* const> all, std::size_t i);
    void AddToScans(int component, const JCOEF* block, const Magnitudes& magnitudes,
                    std::uint64_t skipped = 0);
    void AddSequentialAc(Scan& scan, int component, const Magnitudes& magnitudes);
    void AddBlock(Scan& scan, int component, const JCOEF* block, const Magnitudes& magnitudes);
    // A progressive AC scan's part of a block: the coefficients of its band
    // (`inBand`, bits as in Magnitudes::nonZero()), first sent or refined.
    void AddFirstAc(Scan& scan, int component, const Magnitudes& magnitudes, std::uint64_t inBand);
    void AddRefinement(Scan& scan, int component, const Magnitudes& magnitudes,
                       std::uint64_t inBand);
    void EndRun(Scan& scan, int acTable);
    template <class Build>
    void ForEachTable(const Scan& scan, Build build) const;

    std::vector<PlaneLayout> layouts_;
    std::vector<int> dcTable_, acTable_;  // per component
    int mcusPerRow_ = 0;
    std::vector<Scan> scans_;
    std::vector<std::vector<int>> scansOf_;  // per component, the scans that hold it
};

// After jpeg_write_coefficients: before each scan it writes, libjpeg takes
// that scan's tables from `statistics` instead of counting the scan itself
// in a pass of its own (which it always does for progressive scans); a scan
// not counted there is counted by libjpeg as before. The scans before
// `firstWritten` (in this compressor's script) are there only to make the
// script lead up to the ones after: they are written empty. Takes
// enc.client_data; `statistics` must outlive jpeg_finish_compress.
void UseCountedTables(jpeg_compress_struct& enc, const ScanStatistics& statistics,
                      int firstWritten = 0);

}  // namespace pixcinch::jpeg
