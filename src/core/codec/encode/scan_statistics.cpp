// Counting every scan's symbols, and libjpeg's tables built from the counts.

#include "core/codec/encode/scan_statistics.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/codec/encode/zigzag.h"

// The entropy coder's interface, to take the place of its counting passes.
#include <jpegint.h>

// libjpeg's builder of optimal Huffman tables from symbol counts (Annex K.2
// with its 16-bit limit). Exported by the library but declared only in a
// header it does not install.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace pixcinch::jpeg {
namespace {

constexpr int kZeroRun16 = 0xF0;
// An end-of-band run is ended before it overflows its counter, or before
// the correction bits buffered with it overflow libjpeg's buffer of 1000
// during the next block.
constexpr long kLongestRun = 0x7FFF;
constexpr long kMostCorrectionBits = 1000 - DCTSIZE2 + 1;

int Bits(int magnitude) {
    return int(std::bit_width(unsigned(magnitude)));
}

// Bit k where magnitude[k] >= threshold, k >= 1 (the DC is not an AC
// coefficient). Sixteen magnitudes a step where the processor compares them
// at once: this runs for every block of every coding counted, while the
// writing waits.
std::uint64_t AtLeast(const std::int16_t magnitude[DCTSIZE2], int threshold) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(std::int16_t(threshold - 1));
    for (int k = 0; k < DCTSIZE2; k += 16) {
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(magnitude + k));
        const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(magnitude + k + 8));
        const __m128i over =
            _mm_packs_epi16(_mm_cmpgt_epi16(low, below), _mm_cmpgt_epi16(high, below));
        bits |= std::uint64_t(unsigned(_mm_movemask_epi8(over))) << k;
    }
#else
    for (int k = 0; k < DCTSIZE2; ++k) {
        bits |= std::uint64_t(magnitude[k] >= threshold) << k;
    }
#endif
    return bits & ~std::uint64_t(1);
}

// Bits first + 1 to last - 1.
std::uint64_t Between(int first, int last) {
    return (last >= DCTSIZE2 ? ~std::uint64_t(0) : (std::uint64_t(1) << last) - 1) &
           ~((std::uint64_t(2) << first) - 1);
}

}  // namespace

void ScanStatistics::Magnitudes::Load(const JCOEF* block) {
    for (int k = 0; k < DCTSIZE2; ++k) {
        value[k] = std::int16_t(std::abs(int(block[kZigzag[k]])));
    }
    for (int b = 0; b < kMasks; ++b) {
        atLeast[b] = AtLeast(value, 1 << b);
    }
}

std::uint64_t ScanStatistics::Magnitudes::SentAt(int shift) const {
    return shift < kMasks ? atLeast[shift] : AtLeast(value, 1 << shift);
}

ScanStatistics::ScanStatistics(const jpeg_compress_struct& enc, Script script)
    : ScanStatistics(enc, script == Script::Sequential || enc.scan_info == nullptr
                              ? std::span<const jpeg_scan_info>()
                              : std::span(enc.scan_info, std::size_t(enc.num_scans))) {}

ScanStatistics::ScanStatistics(const jpeg_compress_struct& enc,
                               std::span<const jpeg_scan_info> script)
    : layouts_(LayoutPlanes(enc)) {
    Layout(enc);
    if (script.empty()) {
        Scan scan;
        scan.sequential = true;
        for (int c = 0; c < enc.num_components; ++c) {
            scan.components.push_back(c);
        }
        scans_.push_back(scan);
        IndexScans();
        return;
    }
    for (const jpeg_scan_info& info : script) {
        Scan scan;
        scan.components.assign(info.component_index, info.component_index + info.comps_in_scan);
        scan.ss = info.Ss;
        scan.se = info.Se;
        scan.ah = info.Ah;
        scan.al = info.Al;
        scans_.push_back(scan);
    }
    IndexScans();
}

void ScanStatistics::Layout(const jpeg_compress_struct& enc) {
    int maxH = 1;
    for (int c = 0; c < enc.num_components; ++c) {
        dcTable_.push_back(enc.comp_info[c].dc_tbl_no);
        acTable_.push_back(enc.comp_info[c].ac_tbl_no);
        maxH = std::max(maxH, enc.comp_info[c].h_samp_factor);
    }
    mcusPerRow_ =
        int((enc.image_width + JDIMENSION(maxH * DCTSIZE) - 1) / JDIMENSION(maxH * DCTSIZE));
}

void ScanStatistics::IndexScans() {
    scansOf_.assign(layouts_.size(), {});
    for (std::size_t s = 0; s < scans_.size(); ++s) {
        for (const int c : scans_[s].components) {
            scansOf_[std::size_t(c)].push_back(int(s));
        }
    }
}

void ScanStatistics::Add(const std::vector<JBLOCKARRAY>& blocks, int imcuRow,
                         ComponentMask components) {
    ScanStatistics* const self[] = {this};
    AddTogether(self, blocks, imcuRow, components);
}

void ScanStatistics::AddTogether(std::span<ScanStatistics* const> all,
                                 const std::vector<JBLOCKARRAY>& blocks, int imcuRow,
                                 ComponentMask components) {
    std::vector<std::uint64_t> copied(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        copied[i] = CopiedScans(all, i);
        for (std::size_t s = 0; s < all[i]->scans_.size(); ++s) {
            Scan& scan = all[i]->scans_[s];
            if (scan.components.size() > 1 && !Marked(copied[i], s)) {
                all[i]->AddInterleavedDc(scan, blocks, imcuRow, components);
            }
        }
    }
    // The rest block by block, each component's blocks in rows: the order of
    // a one-component scan. Each block's magnitudes are read once for all the
    // scans of all the codings that hold it; an interleaved sequential scan's
    // AC symbols do not depend on the order of the blocks.
    const std::vector<PlaneLayout>& layouts = all.front()->layouts_;
    Magnitudes magnitudes;
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        if (!Holds(components, int(c))) {
            continue;
        }
        const PlaneLayout& plane = layouts[c];
        for (int y = 0; y < plane.vSamp; ++y) {
            const int row = imcuRow * plane.vSamp + y;
            if (row >= plane.heightInBlocks) {
                break;
            }
            const JBLOCKROW blockRow = blocks[c][row];
            for (int x = 0; x < plane.widthInBlocks; ++x) {
                const JCOEF* block = blockRow[x];
                magnitudes.Load(block);
                for (std::size_t i = 0; i < all.size(); ++i) {
                    all[i]->AddToScans(int(c), block, magnitudes, copied[i]);
                }
            }
        }
    }
}

void ScanStatistics::AddToScans(int c, const JCOEF* block, const Magnitudes& magnitudes,
                                std::uint64_t skipped) {
    for (const int s : scansOf_[std::size_t(c)]) {
        if (Marked(skipped, std::size_t(s))) {
            continue;
        }
        Scan& scan = scans_[std::size_t(s)];
        if (scan.components.size() == 1) {
            AddBlock(scan, c, block, magnitudes);
        } else if (scan.sequential) {
            AddSequentialAc(scan, c, magnitudes);
        }
    }
}

// Several components: their DCs MCU by MCU, each padded to whole MCUs at the
// right and bottom edges with blocks of no AC and the DC of the block before
// them, as libjpeg pads them.
void ScanStatistics::AddInterleavedDc(Scan& scan, const std::vector<JBLOCKARRAY>& blocks,
                                      int imcuRow, ComponentMask components) {
    for (int mcu = 0; mcu < mcusPerRow_; ++mcu) {
        for (std::size_t i = 0; i < scan.components.size(); ++i) {
            const int c = scan.components[i];
            if (!Holds(components, c)) {
                continue;
            }
            const PlaneLayout& plane = layouts_[std::size_t(c)];
            int dc = 0;
            for (int y = 0; y < plane.vSamp; ++y) {
                const int row = imcuRow * plane.vSamp + y;
                for (int x = 0; x < plane.hSamp; ++x) {
                    const int column = mcu * plane.hSamp + x;
                    const bool padding =
                        row >= plane.heightInBlocks || column >= plane.widthInBlocks;
                    if (!padding) {
                        dc = blocks[std::size_t(c)][row][column][0];
                    }
                    AddDc(scan, int(i), c, dc);
                    if (padding && scan.sequential) {
                        scan.ac[std::size_t(acTable_[std::size_t(c)])][0]++;  // end of block
                    }
                }
            }
        }
    }
}

void ScanStatistics::AddDc(Scan& scan, int inScan, int c, int dc) {
    if (!scan.sequential && scan.ah != 0) {
        scan.extraBits[std::size_t(c)] += 1;  // a refinement: one raw bit a block
        return;
    }
    const int value = dc >> scan.al;
    const int bits = Bits(std::abs(value - scan.lastDc[std::size_t(inScan)]));
    scan.dc[std::size_t(dcTable_[std::size_t(c)])][std::size_t(bits)]++;
    scan.extraBits[std::size_t(c)] += bits;
    scan.lastDc[std::size_t(inScan)] = value;
}

void ScanStatistics::AddSequentialAc(Scan& scan, int c, const Magnitudes& magnitudes) {
    Counts& ac = scan.ac[std::size_t(acTable_[std::size_t(c)])];
    int previous = 0;
    for (std::uint64_t left = magnitudes.nonZero(); left != 0; left &= left - 1) {
        const int k = std::countr_zero(left);
        int run = k - previous - 1;
        for (; run > 15; run -= 16) {
            ac[kZeroRun16]++;
        }
        const int size = Bits(magnitudes.value[k]);
        ac[std::size_t((run << 4) + size)]++;
        scan.extraBits[std::size_t(c)] += size;
        previous = k;
    }
    if (previous < DCTSIZE2 - 1) {
        ac[0]++;  // end of block
    }
}

// A block of a one-component scan.
void ScanStatistics::AddBlock(Scan& scan, int c, const JCOEF* block, const Magnitudes& magnitudes) {
    if (scan.sequential) {
        AddDc(scan, 0, c, block[0]);
        AddSequentialAc(scan, c, magnitudes);
        return;
    }
    if (scan.ss == 0) {
        AddDc(scan, 0, c, block[0]);
        return;
    }
    const std::uint64_t band =
        (~std::uint64_t(0) >> (DCTSIZE2 - 1 - scan.se)) & (~std::uint64_t(0) << scan.ss);
    if (scan.ah == 0) {
        AddFirstAc(scan, c, magnitudes, magnitudes.nonZero() & band);
    } else {
        AddRefinement(scan, c, magnitudes, magnitudes.nonZero() & band);
    }
}

// A first scan of the band.
void ScanStatistics::AddFirstAc(Scan& scan, int c, const Magnitudes& magnitudes,
                                std::uint64_t inBand) {
    const int acTable = acTable_[std::size_t(c)];
    Counts& ac = scan.ac[std::size_t(acTable)];
    int previous = scan.ss - 1;  // the last position not zero after the shift
    bool any = false;
    for (std::uint64_t left = inBand & magnitudes.SentAt(scan.al); left != 0; left &= left - 1) {
        const int k = std::countr_zero(left);
        const int value = magnitudes.value[k] >> scan.al;
        if (!any) {
            EndRun(scan, acTable);
            any = true;
        }
        int run = k - previous - 1;
        for (; run > 15; run -= 16) {
            ac[kZeroRun16]++;
        }
        const int size = Bits(value);
        ac[std::size_t((run << 4) + size)]++;
        scan.extraBits[std::size_t(c)] += size;
        previous = k;
    }
    if (previous < scan.se && ++scan.endOfBandRun == kLongestRun) {
        EndRun(scan, acTable);
    }
}

// A refinement: coefficients already sent add a correction bit, those
// becoming 1 a symbol; zero runs that the end of band can swallow are
// not broken up. The correction bits do not end a run of zeros, and a run
// over 15 is cut into zero-run symbols wherever it is, so only the
// coefficients becoming 1 are visited and the rest is counted by mask.
void ScanStatistics::AddRefinement(Scan& scan, int c, const Magnitudes& magnitudes,
                                   std::uint64_t inBand) {
    const int acTable = acTable_[std::size_t(c)];
    Counts& ac = scan.ac[std::size_t(acTable)];
    const std::uint64_t sent = inBand & magnitudes.SentAt(scan.al);
    const std::uint64_t newlyOne = sent & ~magnitudes.SentAt(scan.al + 1);
    scan.extraBits[std::size_t(c)] += std::popcount(sent);  // a sign or a correction bit each
    int previous = scan.ss - 1;                             // the last position coded as a symbol
    if (newlyOne != 0) {
        EndRun(scan, acTable);
    }
    for (std::uint64_t left = newlyOne; left != 0; left &= left - 1) {
        const int k = std::countr_zero(left);
        const int zeros = k - previous - 1 - std::popcount(sent & Between(previous, k));
        ac[kZeroRun16] += zeros >> 4;
        ac[std::size_t(((zeros & 15) << 4) + 1)]++;
        previous = k;
    }
    if (previous < scan.se) {
        ++scan.endOfBandRun;
        scan.correctionBits += std::popcount(sent & Between(previous, scan.se + 1));
        if (scan.endOfBandRun == kLongestRun || scan.correctionBits > kMostCorrectionBits) {
            EndRun(scan, acTable);
        }
    }
}

void ScanStatistics::EndRun(Scan& scan, int acTable) {
    if (scan.endOfBandRun > 0) {
        const int lengthBits = Bits(int(scan.endOfBandRun)) - 1;
        scan.ac[std::size_t(acTable)][std::size_t(lengthBits << 4)]++;
        scan.extraBits[std::size_t(scan.components.front())] += lengthBits;
        scan.endOfBandRun = 0;
        scan.correctionBits = 0;
    }
}

bool ScanStatistics::Forget(ComponentMask components) {
    // Only where no table of theirs is shared with a component kept.
    for (const Scan& scan : scans_) {
        for (const int kept : scan.components) {
            for (const int forgotten : scan.components) {
                if (!Holds(components, kept) && Holds(components, forgotten) &&
                    (dcTable_[std::size_t(kept)] == dcTable_[std::size_t(forgotten)] ||
                     acTable_[std::size_t(kept)] == acTable_[std::size_t(forgotten)])) {
                    return false;
                }
            }
        }
    }
    for (Scan& scan : scans_) {
        for (std::size_t i = 0; i < scan.components.size(); ++i) {
            const int c = scan.components[i];
            if (!Holds(components, c)) {
                continue;
            }
            scan.dc[std::size_t(dcTable_[std::size_t(c)])].fill(0);
            scan.ac[std::size_t(acTable_[std::size_t(c)])].fill(0);
            scan.extraBits[std::size_t(c)] = 0;
            scan.lastDc[i] = 0;
            if (scan.components.size() == 1) {
                scan.endOfBandRun = 0;
                scan.correctionBits = 0;
            }
        }
    }
    return true;
}

void ScanStatistics::Finish() {
    for (Scan& scan : scans_) {
        if (!scan.sequential && scan.ss > 0) {
            EndRun(scan, acTable_[std::size_t(scan.components.front())]);
        }
    }
}

void ScanStatistics::FinishTogether(std::span<ScanStatistics* const> all) {
    for (ScanStatistics* statistics : all) {
        statistics->Finish();
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::uint64_t copied = CopiedScans(all, i);
        for (std::size_t s = 0; s < all[i]->scans_.size(); ++s) {
            if (Marked(copied, s)) {
                all[i]->scans_[s] = *SameScanBefore(all, i, all[i]->scans_[s]);
            }
        }
    }
}

bool ScanStatistics::Marked(std::uint64_t scans, std::size_t s) {
    return s < 64 && (scans >> s & 1U) != 0;
}

// A scan's symbols depend only on its own band, components and bits, not
// on the scans before it: a refinement sends the same bits whatever sent
// the ones above them.
bool ScanStatistics::SameScan(const Scan& a, const Scan& b) {
    return a.components == b.components && a.ss == b.ss && a.se == b.se && a.ah == b.ah &&
           a.al == b.al && a.sequential == b.sequential;
}

const ScanStatistics::Scan* ScanStatistics::SameScanBefore(std::span<ScanStatistics* const> all,
                                                           std::size_t i, const Scan& scan) {
    for (std::size_t j = 0; j < i; ++j) {
        for (const Scan& earlier : all[j]->scans_) {
            if (SameScan(earlier, scan)) {
                return &earlier;
            }
        }
    }
    return nullptr;
}

std::uint64_t ScanStatistics::CopiedScans(std::span<ScanStatistics* const> all, std::size_t i) {
    std::uint64_t copied = 0;
    for (std::size_t s = 0; s < std::min<std::size_t>(all[i]->scans_.size(), 64); ++s) {
        if (SameScanBefore(all, i, all[i]->scans_[s]) != nullptr) {
            copied |= std::uint64_t(1) << s;
        }
    }
    return copied;
}

template <class Build>
void ScanStatistics::ForEachTable(const Scan& scan, Build build) const {
    bool builtDc[NUM_HUFF_TBLS] = {}, builtAc[NUM_HUFF_TBLS] = {};
    for (int c : scan.components) {
        const int dc = dcTable_[std::size_t(c)], ac = acTable_[std::size_t(c)];
        if ((scan.sequential || (scan.ss == 0 && scan.ah == 0)) && !builtDc[dc]) {
            build(false, dc, scan.dc[std::size_t(dc)]);
            builtDc[dc] = true;
        }
        if ((scan.sequential || scan.ss > 0) && !builtAc[ac]) {
            build(true, ac, scan.ac[std::size_t(ac)]);
            builtAc[ac] = true;
        }
    }
}

void ScanStatistics::Install(jpeg_compress_struct& enc, int s) const {
    ForEachTable(scans_[std::size_t(s)], [&enc](bool ac, int slot, const Counts& counts) {
        JHUFF_TBL*& table = ac ? enc.ac_huff_tbl_ptrs[slot] : enc.dc_huff_tbl_ptrs[slot];
        if (table == nullptr) {
            table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&enc));
        }
        Counts frequencies = counts;  // the builder changes them
        jpeg_gen_optimal_table(&enc, table, frequencies.data());
        table->sent_table = FALSE;
    });
}

int ScanStatistics::ScanBeingWritten(const jpeg_compress_struct& enc) const {
    for (std::size_t s = 0; s < scans_.size(); ++s) {
        const Scan& scan = scans_[s];
        if (scan.ss != enc.Ss || scan.se != enc.Se || scan.ah != enc.Ah || scan.al != enc.Al ||
            int(scan.components.size()) != enc.comps_in_scan) {
            continue;
        }
        bool same = true;
        for (int i = 0; i < enc.comps_in_scan; ++i) {
            same = same && scan.components[std::size_t(i)] == enc.cur_comp_info[i]->component_index;
        }
        if (same) {
            return int(s);
        }
    }
    return -1;
}

namespace {

// libjpeg's entropy coder with its counting passes made into ones that
// only install the counted tables: they still walk the coefficients, but
// code nothing.
struct CountedTables {
    const ScanStatistics* statistics = nullptr;
    int firstWritten = 0;
    void (*libjpegStartPass)(j_compress_ptr, boolean) = nullptr;
    int scan = -1;
    int outputPasses = 0;

    static CountedTables& Of(j_compress_ptr enc) {
        return *static_cast<CountedTables*>(enc->client_data);
    }
    static boolean CodeNothing(j_compress_ptr, JBLOCKROW*) { return TRUE; }

    static void StartPass(j_compress_ptr enc, boolean counting) {
        CountedTables& self = Of(enc);
        if (!counting) {
            self.libjpegStartPass(enc, FALSE);
            if (self.outputPasses++ < self.firstWritten) {
                enc->entropy->encode_mcu = CodeNothing;
            }
            return;
        }
        self.scan = self.statistics->ScanBeingWritten(*enc);
        // (This counting pass comes before the output pass of the same scan.)
        if (self.scan < 0 && self.outputPasses >= self.firstWritten) {
            self.libjpegStartPass(enc, TRUE);
            return;
        }
        // (A scan left empty needs no tables of its own: the slots' present
        // ones will do.)
        enc->entropy->encode_mcu = CodeNothing;
        enc->entropy->finish_pass = [](j_compress_ptr enc) {
            const CountedTables& self = Of(enc);
            if (self.scan >= 0 && self.outputPasses >= self.firstWritten) {
                self.statistics->Install(*enc, self.scan);
            }
        };
    }
};

}  // namespace

void UseCountedTables(jpeg_compress_struct& enc, const ScanStatistics& statistics,
                      int firstWritten) {
    void* memory = (*enc.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&enc), JPOOL_IMAGE,
                                           sizeof(CountedTables));
    enc.client_data =
        new (memory) CountedTables{&statistics, firstWritten, enc.entropy->start_pass, -1, 0};
    enc.entropy->start_pass = CountedTables::StartPass;
}

std::int64_t ScanStatistics::Bytes(jpeg_compress_struct& enc, ComponentMask components) const {
    std::int64_t bits = 0;
    for (const Scan& scan : scans_) {
        bool any = false;
        for (const int c : scan.components) {
            if (Holds(components, c)) {
                bits += scan.extraBits[std::size_t(c)];
                any = true;
            }
        }
        if (!any) {
            continue;
        }
        ForEachTable(scan, [&](bool ac, int slot, const Counts& counts) {
            bool counted = false;
            for (const int c : scan.components) {
                const int used = ac ? acTable_[std::size_t(c)] : dcTable_[std::size_t(c)];
                counted = counted || (used == slot && Holds(components, c));
            }
            if (!counted) {
                return;
            }
            JHUFF_TBL table{};
            Counts frequencies = counts;
            jpeg_gen_optimal_table(&enc, &table, frequencies.data());
            std::size_t next = 0;
            for (int length = 1; length <= 16; ++length) {
                for (int i = 0; i < table.bits[length]; ++i, ++next) {
                    bits += std::int64_t(length) * counts[table.huffval[next]];
                }
            }
            bits += 8 * (21 + std::int64_t(next));  // its table in the file
        });
        bits += 8 * 14;  // the scan's header
    }
    return bits / 8;
}

}  // namespace pixcinch::jpeg
