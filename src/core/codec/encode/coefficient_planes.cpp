// Transform and quantisation on the coding threads, and the counting thread
// that follows them in order.

#include "core/codec/encode/coefficient_planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/codec/encode/colour_scripts.h"

namespace pixcinch::jpeg {
namespace {

// Held luma coefficients are kept in eighths: the largest, 8 x 1024, fits a
// JCOEF, and the rounding (1/16 at most) is far below the finest step.
constexpr float kHeldScale = 8.0F;

// The masked error of a few thousand blocks spread over the picture tells
// its quality as well as all of them: on the zone plate at 95 %, judging
// every block cost a quarter of the shrink's time.
constexpr int kJudgedBlocks = 16384;

}  // namespace

// Sets up everything but the coefficient arrays, which Allocate requests. Luma is held back when
// its quality is to be chosen from the picture, and only then may rows be quantised on a guessed
// quality. WhereCoresAllow asks for at least seven hardware threads, one more than SpareCores
// counts as busy.
CoefficientPlanes::CoefficientPlanes(const jpeg_compress_struct& enc, float lambda, bool chooseLuma,
                                     LumaGuess guess)
    : layouts_(LayoutPlanes(enc)),
      statistics_(enc),
      sequential_(enc, ScanStatistics::Script::Sequential),
      script_(enc.scan_info),
      progressive_(enc.scan_info != nullptr),
      lambda_(lambda),
      holdLuma_(chooseLuma),
      mayGuess_(chooseLuma && (guess == LumaGuess::Always ||
                               (guess == LumaGuess::WhereCoresAllow && SpareCores() > 0))) {
    if (ColourScriptOf(enc.scan_info) != nullptr) {
        for (const ColourScript& other : kColourScripts) {
            if (other.script.data() != enc.scan_info) {
                others_.push_back({other.script.data(), ScanStatistics(enc, other.script)});
            }
        }
    }
    // An MCU spans the largest sampling factors times 8 samples, and both counts round up. A width
    // of 1001 with maxH 2 gives (1001 + 15) / 16 = 63 MCUs.
    int maxH = 1, maxV = 1;
    for (const PlaneLayout& plane : layouts_) {
        maxH = std::max(maxH, plane.hSamp);
        maxV = std::max(maxV, plane.vSamp);
    }
    const int mcus = (int(enc.image_width) + maxH * DCTSIZE - 1) / (maxH * DCTSIZE);
    coded_.assign((enc.image_height + JDIMENSION(maxV * DCTSIZE) - 1) / JDIMENSION(maxV * DCTSIZE),
                  false);
    colourCoded_.assign(coded_.size(), false);
    if (holdLuma_) {
        // One error sum per iMCU row lets the coding threads add without sharing one. With 200,000
        // luma blocks, one in 200,000 / 16,384 = 12 is judged; a small picture has every block
        // judged.
        masked_.resize(coded_.size());
        const PlaneLayout& luma = layouts_[0];
        judgedEvery_ = std::max(1, luma.widthInBlocks * luma.heightInBlocks / kJudgedBlocks);
    }
    if (mayGuess_) {
        rowQuality_.assign(coded_.size(), 0);
        const JHUFF_TBL& ac = *enc.ac_huff_tbl_ptrs[enc.comp_info[0].ac_tbl_no];
        for (int q = kLowestLumaQuality; q <= kHighestLumaQuality; ++q) {
            UINT16 steps[DCTSIZE2];
            FlatterLumaSteps(q, steps);
            candidates_.emplace_back(steps, ac, lambda_);
        }
    }
    for (int c = 0; c < enc.num_components; ++c) {
        quantisers_.push_back(QuantiserFor(enc, c));
        steps_.push_back(Steps(enc, c));
        // A stride covers whole MCUs, not just the picture: 63 MCUs with hSamp 2 make 63 * 2 * 8 =
        // 1008 samples. Take copies that much of every row, so the caller's rows must be as wide.
        strides_.push_back(std::size_t(mcus) * std::size_t(layouts_[std::size_t(c)].hSamp) *
                           DCTSIZE);
    }
    arrays_.resize(layouts_.size());
    blocks_.resize(layouts_.size());
    // A job carries one iMCU row from Take to a coding thread. Its own buffer is used when the
    // samples aren't kept, and the fixed number of jobs limits how far the caller can run ahead.
    for (Job& job : jobs_) {
        job.planes.resize(layouts_.size());
        job.own.resize(ImcuRowBytes());
        free_.push_back(&job);
    }
}

std::string CoefficientPlanes::Allocate() {
    jpeg_compress_struct& owner = owner_.info;
    const bool allocated =
        owner_.created && Guard(owner_.errors, [&] {
            for (std::size_t c = 0; c < layouts_.size(); ++c) {
                const PlaneLayout& plane = layouts_[c];
                // Asking for access to all rows at once makes libjpeg keep the whole plane in
                // memory, so blocks_ can be indexed by any block row from any thread. The width is
                // rounded up to whole MCUs.
                arrays_[c] = owner.mem->request_virt_barray(
                    reinterpret_cast<j_common_ptr>(&owner), JPOOL_IMAGE, FALSE,
                    JDIMENSION(RoundUp(plane.widthInBlocks, plane.hSamp)), JDIMENSION(Rows(plane)),
                    JDIMENSION(Rows(plane)));
            }
            owner.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&owner));
            for (std::size_t c = 0; c < layouts_.size(); ++c) {
                // The access must be writable: the arrays were requested without pre-zeroing, and
                // libjpeg refuses read access to rows that were never written.
                blocks_[c] = owner.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&owner),
                                                           arrays_[c], 0,
                                                           JDIMENSION(Rows(layouts_[c])), TRUE);
            }
        });
    return allocated ? std::string() : owner_.Error();
}

// Call it before the first Take, which copies into these samples if there are any. Over the limit,
// or when memory runs out, nothing is kept and coding goes on without them.
void CoefficientPlanes::Keep(KeptPlanes& kept) {
    const std::size_t bytes = ImcuRowBytes() * coded_.size();
    if (bytes <= kKeptPlanesLimit) {
        kept.samples.reset(new (std::nothrow) std::uint8_t[bytes]);
        kept.imcuRowBytes = ImcuRowBytes();
        kept.imcuRows = 0;
        kept_ = kept.samples ? &kept : nullptr;
    }
    lumaSamples_ = holdLuma_ ? kept_ : nullptr;
    // A wrong guess leaves quantised blocks that can't be turned back, so guessing needs the
    // samples to code the row again.
    guessing_ = mayGuess_ && lumaSamples_ != nullptr;
}

void CoefficientPlanes::Take(JSAMPARRAY* planes) {
    Job* job = NextFreeJob();
    job->imcuRow = imcuRows_++;
    job->held = false;
    std::uint8_t* into = job->own.data();
    if (kept_) {
        into = kept_->samples.get() + std::size_t(kept_->imcuRows++) * kept_->imcuRowBytes;
    }
    for (std::size_t c = 0; c < layouts_.size(); ++c) {
        job->planes[c] = into;
        const int rows = layouts_[c].vSamp * DCTSIZE;
        if (ScanStatistics::Holds(components_, int(c))) {
            for (int r = 0; r < rows; ++r) {
                std::memcpy(into + std::size_t(r) * strides_[c], planes[c][r], strides_[c]);
            }
        }
        // A component that isn't coded still takes its room, so the offsets match those Replay
        // reads.
        into += std::size_t(rows) * strides_[c];
    }
    Enqueue(job);
}

// Codes the kept samples again with the tables now in enc, redoing only components whose
// quantisation steps changed; the blocks of the others stay. Finish must have run first, because
// flags and quantisers are changed here while no thread may read them.
void CoefficientPlanes::Recode(const jpeg_compress_struct& enc, const KeptPlanes& kept) {
    ScanStatistics::ComponentMask changed = 0;
    for (int c = 0; c < enc.num_components; ++c) {
        if (Steps(enc, c) != steps_[std::size_t(c)]) {
            changed |= 1U << c;
        }
    }
    bool forgotten = statistics_.Forget(changed) && sequential_.Forget(changed);
    for (OtherScript& other : others_) {
        forgotten = forgotten && other.counts.Forget(changed);
    }
    // The chain above stops at the first Forget that returns false, so some counts may be reset
    // and others not. Starting over with every component brings them all back in step.
    if (!forgotten) {
        changed = ScanStatistics::kEveryComponent;
        statistics_.Forget(changed);
        sequential_.Forget(changed);
        for (OtherScript& other : others_) {
            other.counts.Forget(changed);
        }
    }
    for (int c = 0; c < enc.num_components; ++c) {
        if (ScanStatistics::Holds(changed, c)) {
            quantisers_[std::size_t(c)] = QuantiserFor(enc, c);
            steps_[std::size_t(c)] = Steps(enc, c);
        }
    }
    components_ = changed;
    std::fill(coded_.begin(), coded_.end(), false);
    std::fill(colourCoded_.begin(), colourCoded_.end(), false);
    imcuRows_ = 0;
    kept_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        working_ = true;
        finished_ = false;
    }
    gathered_ = false;
    Replay(kept);
}

// Joins the coding threads first, so every taken row has its error in masked_. The counting
// threads go on waiting for luma until QuantiseHeldLuma marks the rows.
int CoefficientPlanes::ChooseLumaQuality() {
    StopCoding();
    MaskedError whole;
    for (const MaskedError& row : masked_) {
        whole.Add(row);
    }
    chosen_ = whole.Choose();
    return chosen_;
}

// Takes the luma table the caller has set in enc after ChooseLumaQuality. Rows guessed at the
// chosen quality are released to the counting threads at once; the rest are queued again.
void CoefficientPlanes::QuantiseHeldLuma(const jpeg_compress_struct& enc) {
    quantisers_[0] = QuantiserFor(enc, 0);
    steps_[0] = Steps(enc, 0);
    // A guessed row stands only where the table set is the one it was
    // quantised with; any other is coded again.
    bool guessesStand = false;
    if (guessing_) {
        UINT16 guessed[DCTSIZE2];
        FlatterLumaSteps(chosen_, guessed);
        guessesStand = std::equal(guessed, guessed + DCTSIZE2, steps_[0].begin());
        if (guessesStand) {
            quantisers_[0] = candidates_[std::size_t(chosen_ - kLowestLumaQuality)];
        }
    }
    // With 80 chosen, a row quantised at 78 is coded again and one quantised at 80 stands.
    const auto stands = [&](int row) {
        return guessesStand && rowQuality_[std::size_t(row)] == chosen_;
    };
    holdLuma_ = false;
    masked_.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = false;
        for (int row = 0; row < imcuRows_; ++row) {
            coded_[std::size_t(row)] = stands(row);
        }
    }
    changed_.notify_all();
    for (int row = 0; row < imcuRows_; ++row) {
        if (stands(row)) {
            continue;
        }
        Job* job = NextFreeJob();
        job->imcuRow = row;
        job->held = true;
        Enqueue(job);
    }
}

// A thread leaves only when finished_ is set and the queue is empty, so rows already queued are
// still coded before the join returns.
void CoefficientPlanes::StopCoding() {
    if (threads_.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

// Coding is stopped before working_ is cleared. The other way round, a counting thread could give
// up on a row still being coded.
void CoefficientPlanes::Finish() {
    StopCoding();
    if (gatherers_.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        working_ = false;
    }
    changed_.notify_all();
    for (std::thread& gatherer : gatherers_) {
        gatherer.join();
    }
    gathered_ = std::all_of(groupGathered_.get(), groupGathered_.get() + gatherers_.size(),
                            [](bool whole) { return whole; });
    gatherers_.clear();
}

// Same path as Take, but the jobs point straight into the kept samples, which must stay alive
// until the threads are done.
void CoefficientPlanes::Replay(const KeptPlanes& kept) {
    for (int row = 0; row < kept.imcuRows; ++row) {
        Job* job = NextFreeJob();
        job->imcuRow = imcuRows_++;
        job->held = false;
        const std::uint8_t* from = kept.samples.get() + std::size_t(row) * kept.imcuRowBytes;
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            job->planes[c] = from;
            from += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
        }
        Enqueue(job);
    }
}

// Threads start with the first job, not in the constructor. After StopCoding only the coding
// threads start anew; the counting threads may still be waiting for luma. An unknown core count,
// 0, gives one worker.
CoefficientPlanes::Job* CoefficientPlanes::NextFreeJob() {
    if (threads_.empty()) {
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, 3U);
        for (unsigned i = 0; i < workers; ++i) {
            threads_.emplace_back([this] { Run(); });
        }
        if (gatherers_.empty()) {
            std::vector<std::vector<ScanStatistics*>> groups = CountingGroups();
            groupGathered_ = std::make_unique<bool[]>(groups.size());
            const bool colourFirst = holdLuma_ && layouts_.size() > 1;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                gatherers_.emplace_back([this, g, colourFirst, codings = std::move(groups[g])] {
                    groupGathered_[g] = Gather(codings, colourFirst);
                });
            }
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    Job* job = free_.front();
    free_.pop_front();
    return job;
}

void CoefficientPlanes::Enqueue(Job* job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        full_.push_back(job);
    }
    // One condition variable serves the coding threads, the counting threads and the caller, so
    // notify_one could wake one that can't go on.
    changed_.notify_all();
}

const ScanStatistics* CoefficientPlanes::CountsOf(const jpeg_scan_info* script) const {
    if (script == nullptr) {
        return sequential();
    }
    if (script == script_) {
        return statistics();
    }
    for (const OtherScript& other : others_) {
        if (other.script == script) {
            return gathered_ ? &other.counts : nullptr;
        }
    }
    return nullptr;
}

TrellisQuantiser CoefficientPlanes::QuantiserFor(const jpeg_compress_struct& enc, int c) const {
    const jpeg_component_info& component = enc.comp_info[c];
    return TrellisQuantiser(enc.quant_tbl_ptrs[component.quant_tbl_no]->quantval,
                            *enc.ac_huff_tbl_ptrs[component.ac_tbl_no], lambda_);
}

// A copy, so that Recode can compare it after the caller has changed the table in enc.
std::vector<UINT16> CoefficientPlanes::Steps(const jpeg_compress_struct& enc, int c) {
    const UINT16* steps = enc.quant_tbl_ptrs[enc.comp_info[c].quant_tbl_no]->quantval;
    return std::vector<UINT16>(steps, steps + DCTSIZE2);
}

std::size_t CoefficientPlanes::ImcuRowBytes() const {
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < layouts_.size(); ++c) {
        bytes += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
    }
    return bytes;
}

void CoefficientPlanes::Run() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !full_.empty() || finished_; });
            if (full_.empty()) {
                return;
            }
            job = full_.front();
            full_.pop_front();
            // Guessed changes guess_ under the same lock. Copying it into the job fixes one
            // quality for the whole row, the one rowQuality_ later records.
            job->guess = guess_;
        }
        Code(*job);
        {
            // std::vector<bool> packs the flags of neighbouring rows together, so even different
            // rows need the lock.
            std::lock_guard<std::mutex> lock(mutex_);
            // A row whose luma's quality is still to be chosen is counted
            // once it is.
            coded_[std::size_t(job->imcuRow)] = !holdLuma_;
            colourCoded_[std::size_t(job->imcuRow)] =
                colourCoded_[std::size_t(job->imcuRow)] || !job->held;
            if (holdLuma_ && guessing_ && !job->held) {
                Guessed(*job);
            }
            free_.push_back(job);
        }
        changed_.notify_all();
    }
}

std::vector<std::vector<ScanStatistics*>> CoefficientPlanes::CountingGroups() {
    std::vector<ScanStatistics*> codings = {&statistics_};
    if (progressive_) {
        codings.push_back(&sequential_);
    }
    for (OtherScript& other : others_) {
        codings.push_back(&other.counts);
    }
    // Counting waits for the luma's quality, and then holds up the writing:
    // on the zone plate at 95 % its four codings took 0.12 s on one thread.
    // Counted apart, a scan that two codings share is counted twice, so a
    // thread of its own for each coding pays only where cores would
    // otherwise stand idle.
    const unsigned spare = SpareCores();
    const std::size_t groups = spare > 0 ? std::min<std::size_t>(codings.size(), spare) : 1;
    // Codings are dealt out in turn: four codings on two spare cores give groups 0 and 2, 1 and 3.
    std::vector<std::vector<ScanStatistics*>> counted(groups);
    for (std::size_t i = 0; i < codings.size(); ++i) {
        counted[i % groups].push_back(codings[i]);
    }
    return counted;
}

bool CoefficientPlanes::Gather(const std::vector<ScanStatistics*>& codings, bool colourFirst) {
    // A scan's symbols follow each component's blocks in order, and its
    // counts are sums: the colour, final as soon as its rows are coded, can
    // be counted while the luma waits for its quality, which is chosen only
    // after the last row (the codec alone 3-4.5 % faster: the q75 forest
    // photo at 95 %, the 20 MP photo at 50 %).
    constexpr ScanStatistics::ComponentMask kLuma = 1U;
    const bool whole = colourFirst ? CountRows(codings, colourCoded_, components_ & ~kLuma) &&
                                         CountRows(codings, coded_, components_ & kLuma)
                                   : CountRows(codings, coded_, components_);
    if (whole) {
        ScanStatistics::FinishTogether(codings);
    }
    return whole;
}

// Counts rows in order, waiting for each flag. The blocks are read without the lock, because a
// row's flag is set only after the blocks of these components are final.
bool CoefficientPlanes::CountRows(const std::vector<ScanStatistics*>& codings,
                                  const std::vector<bool>& ready,
                                  ScanStatistics::ComponentMask components) {
    for (std::size_t row = 0; row < ready.size(); ++row) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return ready[row] || !working_; });
            if (!ready[row]) {
                return false;  // the picture ended early: no counts
            }
        }
        ScanStatistics::AddTogether(codings, blocks_, int(row), components);
    }
    return true;
}

namespace {
constexpr auto kEveryBlock = [](int, int) { return true; };
}  // namespace

// Runs without the lock: each job writes only the blocks of its own iMCU row, and the quantisers
// must not change while coding threads run.
void CoefficientPlanes::Code(const Job& job) {
    if (job.held) {
        QuantiseHeld(job.imcuRow);
        return;
    }
    for (std::size_t c = 0; c < layouts_.size(); ++c) {
        if (!ScanStatistics::Holds(components_, int(c))) {
            continue;
        }
        if (c == 0 && holdLuma_) {
            CodeUnchosenLuma(job);
            continue;
        }
        const TrellisQuantiser& quantiser = quantisers_[c];
        Transform(c, job.planes[c], job.imcuRow, kEveryBlock,
                  [&](int, int, const float* coefficients, JCOEF* out) {
                      quantiser.Quantise(coefficients, out);
                  });
    }
}

void CoefficientPlanes::CodeUnchosenLuma(const Job& job) {
    MaskedError& error = masked_[std::size_t(job.imcuRow)];
    // Picks blocks along diagonals, so that judged blocks don't line up in columns. With
    // judgedEvery_ 12, block row 0 gives columns 0, 12, 24 and row 1 gives 11, 23, 35.
    const auto judged = [this](int blockRow, int bx) {
        return (bx + blockRow) % judgedEvery_ == 0;
    };
    // Without kept samples the unquantised coefficients themselves must wait in the output blocks,
    // for QuantiseHeld to read.
    if (lumaSamples_ == nullptr) {
        Transform(0, job.planes[0], job.imcuRow, kEveryBlock,
                  [&](int blockRow, int bx, const float* coefficients, JCOEF* out) {
                      Hold(coefficients, out, judged(blockRow, bx) ? &error : nullptr);
                  });
        return;
    }
    if (!guessing_) {
        // Coded from the kept samples once the quality is chosen.
        Transform(0, job.planes[0], job.imcuRow, judged,
                  [&](int, int, const float* coefficients, JCOEF*) { error.Add(coefficients); });
        return;
    }
    const TrellisQuantiser& guessed = candidates_[std::size_t(job.guess - kLowestLumaQuality)];
    Transform(0, job.planes[0], job.imcuRow, kEveryBlock,
              [&](int blockRow, int bx, const float* coefficients, JCOEF* out) {
                  if (judged(blockRow, bx)) {
                      error.Add(coefficients);
                  }
                  guessed.Quantise(coefficients, out);
              });
}

// Runs the forward DCT on the blocks wanted picks and hands each to block together with its place
// in the output array. Blocks not wanted cost no transform, and their output is left untouched.
template <typename Wanted, typename Block>
void CoefficientPlanes::Transform(std::size_t c, const std::uint8_t* samples, int imcuRow,
                                  Wanted&& wanted, Block&& block) const {
    const PlaneLayout& plane = layouts_[c];
    float coefficients[DCTSIZE2];
    for (int by = 0; by < plane.vSamp; ++by) {
        const int blockRow = imcuRow * plane.vSamp + by;
        // The last iMCU row can reach below the plane: with 63 block rows and vSamp 2, row 31 has
        // block row 62 but no 63.
        if (blockRow >= plane.heightInBlocks) {
            break;
        }
        const std::uint8_t* rows[DCTSIZE];
        for (int r = 0; r < DCTSIZE; ++r) {
            rows[r] = samples + std::size_t(by * DCTSIZE + r) * strides_[c];
        }
        JBLOCKROW out = blocks_[c][blockRow];
        for (int bx = 0; bx < plane.widthInBlocks; ++bx) {
            if (wanted(blockRow, bx)) {
                ForwardDct(rows, std::size_t(bx) * DCTSIZE, coefficients);
                block(blockRow, bx, coefficients, out[bx]);
            }
        }
    }
}

// Called with the mutex held. Rows finish in any order, so the next guess rests on whichever rows
// are done, not on the first ones.
void CoefficientPlanes::Guessed(const Job& job) {
    const std::size_t row = std::size_t(job.imcuRow);
    rowQuality_[row] = job.guess;
    judgedSoFar_.Add(masked_[row]);
    guess_ = judgedSoFar_.Choose();
}

unsigned CoefficientPlanes::SpareCores() {
    // Decoding, resampling, three coding threads and the writing.
    constexpr unsigned kBusy = 6;
    // hardware_concurrency may return 0 when it can't tell; the comparison also keeps the unsigned
    // subtraction from wrapping. Eight cores leave 2.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > kBusy ? cores - kBusy : 0;
}

// A coefficient of 13.3 is stored as 106, rounded from 106.4, and read back as 13.25. A null error
// means the block isn't judged.
void CoefficientPlanes::Hold(const float coefficients[DCTSIZE2], JCOEF out[DCTSIZE2],
                             MaskedError* error) {
    if (error != nullptr) {
        error->Add(coefficients);
    }
    for (int k = 0; k < DCTSIZE2; ++k) {
        out[k] = JCOEF(std::lrint(coefficients[k] * kHeldScale));
    }
}

void CoefficientPlanes::QuantiseHeld(int imcuRow) {
    const TrellisQuantiser& quantiser = quantisers_[0];
    if (lumaSamples_ != nullptr) {
        // The luma plane leads each kept iMCU row.
        Transform(0,
                  lumaSamples_->samples.get() + std::size_t(imcuRow) * lumaSamples_->imcuRowBytes,
                  imcuRow, kEveryBlock, [&](int, int, const float* coefficients, JCOEF* out) {
                      quantiser.Quantise(coefficients, out);
                  });
        return;
    }
    const PlaneLayout& plane = layouts_[0];
    float coefficients[DCTSIZE2];
    for (int by = 0; by < plane.vSamp; ++by) {
        const int blockRow = imcuRow * plane.vSamp + by;
        if (blockRow >= plane.heightInBlocks) {
            break;
        }
        JBLOCKROW out = blocks_[0][blockRow];
        for (int bx = 0; bx < plane.widthInBlocks; ++bx) {
            // The block is copied out before Quantise writes over it. This works once per row: a
            // second pass would take quantised values for eighths.
            for (int k = 0; k < DCTSIZE2; ++k) {
                coefficients[k] = float(out[bx][k]) / kHeldScale;
            }
            quantisers_[0].Quantise(coefficients, out[bx]);
        }
    }
}

}  // namespace pixcinch::jpeg
