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

#include "core/jpeg/libjpeg_session.h"
#include "core/jpeg/raw_planes.h"
#include "core/jpeg/scan_statistics.h"
#include "core/jpeg/trellis.h"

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

// Bits against SSIM for the trellis quantiser (see trellis.h), chosen on
// bench/sweep.sh: 0.001 took 6-7 % off the bytes of the 20-megapixel photo,
// 0.002 8-10 % (and 10-18 % on the zone plate at 50-80 %) for at most a few
// 1/10000 of luma SSIM; 0.01 lost up to 0.0025 on the zone plate.
inline constexpr float kTrellisLambda = 0.002F;

// The new picture's coefficients, made from its planes by our own DCT and
// trellis quantiser and held whole (as libjpeg's optimised encoder holds
// them) until jpeg_write_coefficients codes them. The DCT and quantiser run
// on threads of their own, an iMCU row each at a time, beside the decoding
// and the resampling: on a detailed picture they cost more than both, and a
// second thread takes the zone plate at 95 % from 0.43 to 0.35 s on 2 cores.
class CoefficientPlanes {
public:
    // After the encoder's parameters are set; Allocate before the first Take.
    CoefficientPlanes(const jpeg_compress_struct& enc, float lambda)
        : layouts_(LayoutPlanes(enc)),
          statistics_(enc),
          sequential_(enc, ScanStatistics::Script::Sequential),
          progressive_(enc.scan_info != nullptr),
          lambda_(lambda) {
        int maxH = 1, maxV = 1;
        for (const PlaneLayout& plane : layouts_) {
            maxH = std::max(maxH, plane.hSamp);
            maxV = std::max(maxV, plane.vSamp);
        }
        const int mcus = (int(enc.image_width) + maxH * DCTSIZE - 1) / (maxH * DCTSIZE);
        coded_.assign(
            (enc.image_height + JDIMENSION(maxV * DCTSIZE) - 1) / JDIMENSION(maxV * DCTSIZE),
            false);
        for (int c = 0; c < enc.num_components; ++c) {
            quantisers_.push_back(QuantiserFor(enc, c));
            steps_.push_back(Steps(enc, c));
            strides_.push_back(std::size_t(mcus) * std::size_t(layouts_[std::size_t(c)].hSamp) *
                               DCTSIZE);
        }
        arrays_.resize(layouts_.size());
        blocks_.resize(layouts_.size());
        for (Job& job : jobs_) {
            job.planes.resize(layouts_.size());
            job.own.resize(ImcuRowBytes());
            free_.push_back(&job);
        }
    }
    ~CoefficientPlanes() { Finish(); }
    CoefficientPlanes(const CoefficientPlanes&) = delete;
    CoefficientPlanes& operator=(const CoefficientPlanes&) = delete;

    // Through libjpeg's memory manager, within its limit. The arrays belong
    // to a compressor of their own, so that the two writing the progressive
    // scans (see WriteProgressive) can both read them until both are done:
    // each frees its own memory when it finishes. An empty text when done.
    std::string Allocate() {
        jpeg_compress_struct& owner = owner_.info;
        const bool allocated =
            owner_.created && Guard(owner_.errors, [&] {
                for (std::size_t c = 0; c < layouts_.size(); ++c) {
                    const PlaneLayout& plane = layouts_[c];
                    arrays_[c] = owner.mem->request_virt_barray(
                        reinterpret_cast<j_common_ptr>(&owner), JPOOL_IMAGE, FALSE,
                        JDIMENSION(RoundUp(plane.widthInBlocks, plane.hSamp)),
                        JDIMENSION(Rows(plane)), JDIMENSION(Rows(plane)));
                }
                owner.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&owner));
                for (std::size_t c = 0; c < layouts_.size(); ++c) {
                    blocks_[c] = owner.mem->access_virt_barray(
                        reinterpret_cast<j_common_ptr>(&owner), arrays_[c], 0,
                        JDIMENSION(Rows(layouts_[c])), TRUE);
                }
            });
        return allocated ? std::string() : owner_.Error();
    }

    // Keeps every iMCU row taken in `kept`, when they fit its limit.
    void Keep(KeptPlanes& kept) {
        const std::size_t bytes = ImcuRowBytes() * coded_.size();
        if (bytes <= kKeptPlanesLimit) {
            kept.samples.reset(new (std::nothrow) std::uint8_t[bytes]);
            kept.imcuRowBytes = ImcuRowBytes();
            kept.imcuRows = 0;
            kept_ = kept.samples ? &kept : nullptr;
        }
    }

    // One iMCU row of padded planes (RawPlaneWriter's sink): copied, and
    // coded on the threads, and counted in order on another.
    void Take(JSAMPARRAY* planes) {
        Job* job = NextFreeJob();
        job->imcuRow = imcuRows_++;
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
            into += std::size_t(rows) * strides_[c];
        }
        Enqueue(job);
    }

    // Codes again, from the rows an earlier attempt kept, the planes whose
    // quantisation `enc` changes, while the others' coefficients and counts
    // stay: a retry that lowers only the colour's quality (a low-quality
    // source at a large percentage) codes a third of the blocks. After
    // Finish; Finish again after it.
    void Recode(const jpeg_compress_struct& enc, const KeptPlanes& kept) {
        ScanStatistics::ComponentMask changed = 0;
        for (int c = 0; c < enc.num_components; ++c) {
            if (Steps(enc, c) != steps_[std::size_t(c)]) {
                changed |= 1U << c;
            }
        }
        if (!statistics_.Forget(changed) || !sequential_.Forget(changed)) {
            changed = ScanStatistics::kEveryComponent;
            statistics_.Forget(changed);
            sequential_.Forget(changed);
        }
        for (int c = 0; c < enc.num_components; ++c) {
            if (ScanStatistics::Holds(changed, c)) {
                quantisers_[std::size_t(c)] = QuantiserFor(enc, c);
                steps_[std::size_t(c)] = Steps(enc, c);
            }
        }
        components_ = changed;
        std::fill(coded_.begin(), coded_.end(), false);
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

    // Waits until every row taken is coded.
    void Finish() {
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
        }
        changed_.notify_all();
        gatherer_.join();
    }

    jvirt_barray_ptr* arrays() { return arrays_.data(); }

    // Every scan's symbol counts, once every row is coded and Finish returned:
    // of the scans as set, and of one sequential scan.
    const ScanStatistics* statistics() const { return gathered_ ? &statistics_ : nullptr; }
    const ScanStatistics* sequential() const {
        return gathered_ ? progressive_ ? &sequential_ : &statistics_ : nullptr;
    }

private:
    struct Job {
        int imcuRow = 0;
        std::vector<const std::uint8_t*> planes;  // each plane's vSamp * 8 rows
        std::vector<std::uint8_t> own;            // where they are when not kept
    };

    // Codes the rows an earlier attempt kept, where they are.
    void Replay(const KeptPlanes& kept) {
        for (int row = 0; row < kept.imcuRows; ++row) {
            Job* job = NextFreeJob();
            job->imcuRow = imcuRows_++;
            const std::uint8_t* from = kept.samples.get() + std::size_t(row) * kept.imcuRowBytes;
            for (std::size_t c = 0; c < layouts_.size(); ++c) {
                job->planes[c] = from;
                from += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
            }
            Enqueue(job);
        }
    }

    Job* NextFreeJob() {
        if (threads_.empty()) {
            const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, 3U);
            for (unsigned i = 0; i < workers; ++i) {
                threads_.emplace_back([this] { Run(); });
            }
            gatherer_ = std::thread([this] { Gather(); });
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        Job* job = free_.front();
        free_.pop_front();
        return job;
    }

    void Enqueue(Job* job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(job);
        }
        changed_.notify_all();
    }

    TrellisQuantiser QuantiserFor(const jpeg_compress_struct& enc, int c) const {
        const jpeg_component_info& component = enc.comp_info[c];
        return TrellisQuantiser(enc.quant_tbl_ptrs[component.quant_tbl_no]->quantval,
                                *enc.ac_huff_tbl_ptrs[component.ac_tbl_no], lambda_);
    }
    static std::vector<UINT16> Steps(const jpeg_compress_struct& enc, int c) {
        const UINT16* steps = enc.quant_tbl_ptrs[enc.comp_info[c].quant_tbl_no]->quantval;
        return std::vector<UINT16>(steps, steps + DCTSIZE2);
    }
    // One iMCU row of every plane, padded.
    std::size_t ImcuRowBytes() const {
        std::size_t bytes = 0;
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            bytes += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
        }
        return bytes;
    }
    static int RoundUp(int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }
    static int Rows(const PlaneLayout& plane) { return RoundUp(plane.heightInBlocks, plane.vSamp); }

    void Run() {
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
            }
            Code(*job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                coded_[std::size_t(job->imcuRow)] = true;
                free_.push_back(job);
            }
            changed_.notify_all();
        }
    }

    // Counts the rows' symbols in order, each as soon as it is coded.
    void Gather() {
        for (std::size_t row = 0; row < coded_.size(); ++row) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return coded_[row] || !working_; });
                if (!coded_[row]) {
                    return;  // the picture ended early: no counts
                }
            }
            statistics_.Add(blocks_, int(row), components_);
            if (progressive_) {
                sequential_.Add(blocks_, int(row), components_);
            }
        }
        statistics_.Finish();
        sequential_.Finish();
        gathered_ = true;
    }

    void Code(const Job& job) {
        float coefficients[DCTSIZE2];
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            if (!ScanStatistics::Holds(components_, int(c))) {
                continue;
            }
            const PlaneLayout& plane = layouts_[c];
            for (int by = 0; by < plane.vSamp; ++by) {
                const int blockRow = job.imcuRow * plane.vSamp + by;
                if (blockRow >= plane.heightInBlocks) {
                    break;
                }
                const std::uint8_t* rows[DCTSIZE];
                for (int r = 0; r < DCTSIZE; ++r) {
                    rows[r] = job.planes[c] + std::size_t(by * DCTSIZE + r) * strides_[c];
                }
                JBLOCKROW out = blocks_[c][blockRow];
                for (int bx = 0; bx < plane.widthInBlocks; ++bx) {
                    ForwardDct(rows, std::size_t(bx) * DCTSIZE, coefficients);
                    quantisers_[c].Quantise(coefficients, out[bx]);
                }
            }
        }
    }

    Encoder owner_;  // of the arrays
    std::vector<PlaneLayout> layouts_;
    std::vector<TrellisQuantiser> quantisers_;
    std::vector<std::size_t> strides_;  // of each plane's padded rows
    std::vector<jvirt_barray_ptr> arrays_;
    std::vector<JBLOCKARRAY> blocks_;
    ScanStatistics statistics_;
    ScanStatistics sequential_;  // counted only beside a progressive script
    bool progressive_;
    std::vector<bool> coded_;  // per iMCU row
    bool working_ = true;      // while the coding threads run
    // The components coded and counted: all, or those a Recode changes.
    ScanStatistics::ComponentMask components_ = ScanStatistics::kEveryComponent;
    std::vector<std::vector<UINT16>> steps_;  // each component's quantisation
    float lambda_;
    bool gathered_ = false;  // read after the gatherer is joined
    int imcuRows_ = 0;
    KeptPlanes* kept_ = nullptr;
    Job jobs_[6];  // rows enough in hand to keep every thread busy
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> free_, full_;
    bool finished_ = false;
    std::vector<std::thread> threads_;
    std::thread gatherer_;
};

}  // namespace pixcinch::jpeg
