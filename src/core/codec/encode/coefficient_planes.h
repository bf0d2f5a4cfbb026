#pragma once

// Transform and quantisation: the new picture's coefficients, made from its
// planes by our own DCT and trellis quantiser on threads of their own.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/codec/encode/luma_quality.h"
#include "core/codec/encode/raw_planes.h"
#include "core/codec/encode/scan_statistics.h"
#include "core/codec/encode/trellis.h"
#include "core/codec/input/libjpeg_session.h"

namespace pixcinch::jpeg {

// The new picture's padded planes as the first attempt handed them to the
// quantiser, kept where they are small, so that a retry at a lower quality
// (a low-quality source at a large percentage) codes them again without
// decoding and resampling the picture once more.
// One block for all of them, left uninitialised: each row is written once,
// straight from the resampling, and the quantiser reads it there, in the
// first attempt and in every retry (no copy per iMCU row and attempt).
struct KeptPlanes {
    bool complete = false;
    std::unique_ptr<std::uint8_t[]> samples;  // iMCU row after iMCU row
    std::size_t imcuRowBytes = 0;             // each: its planes one after another
    int imcuRows = 0;                         // taken so far
    std::string libraryMessage;               // the decoder's tolerated warning
};
// 8 megapixels of 4:2:0 output; the 20-megapixel photo's shrink stays under
// 64 MB with it.
constexpr std::size_t kKeptPlanesLimit = 12 * 1024 * 1024;

// Bits against the rounding error for the trellis quantiser (see trellis.h),
// chosen on 20 rows of bench/sweep.sh as the most that kept SSIM and
// butteraugli at vipsthumbnail's there: 0.55 let canon's butteraugli slip
// 0.021 past it at 90 %; 0.42 left the forest floor more bytes than the
// goal allows. The whole sweep still finds two rows 0.022 past it.
inline constexpr float kTrellisLambda = 0.513F;

// The new picture's coefficients, made from its planes by our own DCT and
// trellis quantiser and held whole (as libjpeg's optimised encoder holds
// them) until jpeg_write_coefficients codes them. The DCT and quantiser run
// on threads of their own, an iMCU row each at a time, beside the decoding
// and the resampling: on a detailed picture they cost more than both, and a
// second thread takes the zone plate at 95 % from 0.43 to 0.35 s on 2 cores.
// Where the luma's quality is chosen from the picture, its trellis runs
// only once every block is judged, and the counting after it. Where the
// planes are kept, each luma row is then coded afresh from its samples at
// the chosen quality; with cores to spare it is coded at once, while the
// picture still decodes, at the quality the rows judged so far would
// choose, and coded again only where the whole picture chose otherwise. A
// row is coded from the same samples with the same quantiser either way, so
// the file does not depend on the guess, nor on the machine. Without kept
// planes the luma's coefficients are held unquantised in the arrays until
// the quality is chosen.
class CoefficientPlanes {
public:
    // Whether the luma's quality is guessed while the picture decodes, where
    // the planes are kept: the file is the same either way.
    enum class LumaGuess { WhereCoresAllow, Always, Never };

    // After the encoder's parameters are set; Allocate before the first Take.
    // With `chooseLuma`, the luma is quantised only at ChooseLumaQuality and
    // QuantiseHeldLuma, and its table is set then: until then it is held
    // unquantised, or coded again from the kept planes (see Keep).
    CoefficientPlanes(const jpeg_compress_struct& enc, float lambda, bool chooseLuma = false,
                      LumaGuess guess = LumaGuess::WhereCoresAllow);
    ~CoefficientPlanes() { Finish(); }
    CoefficientPlanes(const CoefficientPlanes&) = delete;
    CoefficientPlanes& operator=(const CoefficientPlanes&) = delete;

    // Through libjpeg's memory manager, within its limit. The arrays belong
    // to a compressor of their own, so that the ones writing the progressive
    // scans (see WriteProgressive) can all read them until all are done:
    // each frees its own memory when it finishes. An empty text when done.
    std::string Allocate();

    // Keeps every iMCU row taken in `kept`, when they fit its limit.
    void Keep(KeptPlanes& kept);

    // One iMCU row of padded planes (RawPlaneWriter's sink): copied, and
    // coded on the threads, and counted in order on others.
    void Take(JSAMPARRAY* planes);

    // Codes again, from the rows an earlier attempt kept, the planes whose
    // quantisation `enc` changes, while the others' coefficients and counts
    // stay: a retry that lowers only the colour's quality (a low-quality
    // source at a large percentage) codes a third of the blocks. After
    // Finish; Finish again after it.
    void Recode(const jpeg_compress_struct& enc, const KeptPlanes& kept);

    // Waits until every row taken is transformed, and chooses the luma's
    // quality from its held coefficients (luma_quality.h).
    int ChooseLumaQuality();

    // Quantises the held luma with `enc`'s table, on the coding threads.
    // After ChooseLumaQuality; Finish after it.
    void QuantiseHeldLuma(const jpeg_compress_struct& enc);

    // Waits until every row taken is coded.
    void Finish();

    jvirt_barray_ptr* arrays() { return arrays_.data(); }

    // Every scan's symbol counts, once every row is coded and Finish returned:
    // of the scans as set, of one sequential scan, and beside a colour
    // script of every other colour script (kColourScripts).
    const ScanStatistics* statistics() const { return gathered_ ? &statistics_ : nullptr; }
    const ScanStatistics* sequential() const {
        return gathered_ ? progressive_ ? &sequential_ : &statistics_ : nullptr;
    }
    // Those of a script (none for sequential): one of the above, or none
    // where it was not counted.
    const ScanStatistics* CountsOf(const jpeg_scan_info* script) const;

private:
    struct Job {
        int imcuRow = 0;
        std::vector<const std::uint8_t*> planes;  // each plane's vSamp * 8 rows
        std::vector<std::uint8_t> own;            // where they are when not kept
        bool held = false;                        // no planes: quantise the row's held luma
        int guess = 0;                            // the luma's quality while it is guessed
    };

    // Codes the rows an earlier attempt kept, where they are.
    void Replay(const KeptPlanes& kept);

    // The next job to fill; starts the coding and counting threads with the first.
    Job* NextFreeJob();

    void Enqueue(Job* job);

    // Stops the coding threads once every row enqueued is coded.
    void StopCoding();

    TrellisQuantiser QuantiserFor(const jpeg_compress_struct& enc, int c) const;
    static std::vector<UINT16> Steps(const jpeg_compress_struct& enc, int c);
    // One iMCU row of every plane, padded.
    std::size_t ImcuRowBytes() const;
    static int RoundUp(int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }
    static int Rows(const PlaneLayout& plane) { return RoundUp(plane.heightInBlocks, plane.vSamp); }

    // A coding thread: the DCT and the quantiser, an iMCU row at a time.
    void Run();

    // The codings each counting thread counts: all on one, or, where the
    // cores are there for it, spread over several.
    std::vector<std::vector<ScanStatistics*>> CountingGroups();
    // Counts the rows' symbols of `codings` in order, each row as soon as
    // it is coded (with `colourFirst`, every row's colour first, then every
    // row's luma); whether the picture was counted to its end.
    bool Gather(const std::vector<ScanStatistics*>& codings, bool colourFirst);
    // The rows of `components`, each once `ready` says it is coded.
    bool CountRows(const std::vector<ScanStatistics*>& codings, const std::vector<bool>& ready,
                   ScanStatistics::ComponentMask components);

    void Code(const Job& job);
    // The luma of a row whose quality is still to be chosen: judged, and
    // held or quantised at the guess.
    void CodeUnchosenLuma(const Job& job);
    // Plane c's blocks in one iMCU row of padded samples that `wanted`
    // (block row, column) asks for, transformed and handed to `block`.
    template <typename Wanted, typename Block>
    void Transform(std::size_t c, const std::uint8_t* samples, int imcuRow, Wanted&& wanted,
                   Block&& block) const;
    // A row's luma quantised at a guess: its error joins the guess's.
    void Guessed(const Job& job);
    // Cores beyond the threads a shrink keeps busy anyway: where there are
    // some, work that only shortens the wait may be done twice.
    static unsigned SpareCores();
    // Keeps a luma block's coefficients unquantised, finely rounded, and
    // adds it to its row's masked error where the block is judged.
    static void Hold(const float coefficients[DCTSIZE2], JCOEF out[DCTSIZE2], MaskedError* error);
    void QuantiseHeld(int imcuRow);

    Encoder owner_;  // of the arrays
    std::vector<PlaneLayout> layouts_;
    std::vector<TrellisQuantiser> quantisers_;
    std::vector<std::size_t> strides_;  // of each plane's padded rows
    std::vector<jvirt_barray_ptr> arrays_;
    std::vector<JBLOCKARRAY> blocks_;
    ScanStatistics statistics_;
    ScanStatistics sequential_;  // counted only beside a progressive script
    // The other colour scripts, counted beside a colour script to choose from.
    struct OtherScript {
        const jpeg_scan_info* script;
        ScanStatistics counts;
    };
    std::vector<OtherScript> others_;
    const jpeg_scan_info* script_;  // as set
    bool progressive_;
    std::vector<bool> coded_;        // per iMCU row
    std::vector<bool> colourCoded_;  // the same for the planes after the luma
    bool working_ = true;            // while the coding threads run
    // The components coded and counted: all, or those a Recode changes.
    ScanStatistics::ComponentMask components_ = ScanStatistics::kEveryComponent;
    std::vector<std::vector<UINT16>> steps_;  // each component's quantisation
    float lambda_;
    bool holdLuma_;                    // until QuantiseHeldLuma
    int judgedEvery_ = 1;              // luma blocks, for the masked error
    std::vector<MaskedError> masked_;  // per iMCU row, while the luma is held
    // Where the planes are kept (`lumaSamples_`): the luma coded afresh from
    // them once its quality is chosen, and where guessing is allowed
    // (`mayGuess_`) guessed before (`guessing_`): its quantiser at each
    // candidate quality, the quality each row was quantised at (0: none),
    // the error of the rows judged so far and the quality it chooses (under
    // mutex_).
    const KeptPlanes* lumaSamples_ = nullptr;
    bool mayGuess_;
    bool guessing_ = false;
    std::vector<TrellisQuantiser> candidates_;
    std::vector<int> rowQuality_;
    MaskedError judgedSoFar_;
    int guess_ = kHighestLumaQuality;
    int chosen_ = 0;
    bool gathered_ = false;  // set once the counting threads are joined
    int imcuRows_ = 0;
    KeptPlanes* kept_ = nullptr;
    Job jobs_[6];  // rows enough in hand to keep every thread busy
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> free_, full_;
    bool finished_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::thread> gatherers_;
    std::unique_ptr<bool[]> groupGathered_;  // each counting thread's answer
};

}  // namespace pixcinch::jpeg
