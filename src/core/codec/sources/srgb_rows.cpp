// Decoding, converting and planing a JPEG's rows ahead of the resampling.

#include "core/codec/sources/srgb_rows.h"

#include <algorithm>

#include "core/codec/sources/decoded_source.h"

namespace pixcinch::jpeg {
namespace {

// About a megabyte of decoded rows a block: enough rows to share out,
// little memory whatever the picture's width.
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr int kMostBlockRows = 128;
// Blocks in flight: one decoding, one or two converting, one resampled.
constexpr int kBlocks = 4;
// lcms2's conversion shared by this many threads at most: four bring a
// 12-megapixel CMYK picture's 0.5 s down to about a quarter.
constexpr int kMostConverters = 4;

}  // namespace

SrgbRowsThread::SrgbRowsThread(jpeg_decompress_struct& in, ErrorState& errors,
                               const RowToSrgb& toSrgb)
    : in_(in),
      errors_(errors),
      toSrgb_(toSrgb),
      width_(int(in.output_width)),
      decodedRowBytes_(std::size_t(in.output_width) * std::size_t(in.output_components)),
      blockRows_(std::clamp(int(kBlockBytes / std::max<std::size_t>(1, decodedRowBytes_)),
                            std::max(1, in.rec_outbuf_height), kMostBlockRows)),
      converters_(std::clamp(int(std::thread::hardware_concurrency()), 1, kMostConverters)) {
    for (int b = 0; b < kBlocks; ++b) {
        auto block = std::make_unique<SrgbBlock>();
        block->decoded.resize(decodedRowBytes_ * std::size_t(blockRows_));
        block->planes.resize(std::size_t(width_) * 3 * std::size_t(blockRows_));
        free_.push_back(block.get());
        blocks_.push_back(std::move(block));
    }
    decoding_ = std::thread([this] { Decode(); });
    for (int t = 0; t < converters_; ++t) {
        convertingThreads_.emplace_back([this] { Convert(); });
    }
}

SrgbRowsThread::~SrgbRowsThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    decoding_.join();
    for (std::thread& thread : convertingThreads_) {
        thread.join();
    }
}

SrgbBlock* SrgbRowsThread::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(
        lock, [this] { return !full_.empty() || failed_ || (decoded_ && converting_.empty()); });
    if (full_.empty() || failed_) {
        return nullptr;
    }
    SrgbBlock* block = full_.front();
    full_.pop_front();
    return block;
}

void SrgbRowsThread::Done(SrgbBlock* block) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(block);
    }
    changed_.notify_all();
}

bool SrgbRowsThread::failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

// The decoding thread: a free block filled, its stripes handed out, the next.
void SrgbRowsThread::Decode() {
    for (;;) {
        SrgbBlock* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !free_.empty() || cancelled_; });
            if (cancelled_) {
                return;
            }
            if (in_.output_scanline >= in_.output_height) {
                decoded_ = true;
                break;
            }
            block = free_.front();
            free_.pop_front();
        }
        const bool ok = DecodeBlock(*block);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ok) {
            failed_ = decoded_ = true;
            break;
        }
        const int stripes = std::clamp(block->rows, 1, converters_);
        block->stripesLeft = stripes;
        for (int s = 0; s < stripes; ++s) {
            stripes_.push_back({block, block->rows * s / stripes, block->rows * (s + 1) / stripes});
        }
        converting_.push_back(block);
        changed_.notify_all();
    }
    changed_.notify_all();
}

// Up to a block's rows from libjpeg, which gives a few at a time.
bool SrgbRowsThread::DecodeBlock(SrgbBlock& block) {
    block.rows = 0;
    while (block.rows < blockRows_ && in_.output_scanline < in_.output_height) {
        JSAMPROW rows[16];
        const int want =
            std::min({blockRows_ - block.rows, 16, std::max(1, in_.rec_outbuf_height)});
        for (int r = 0; r < want; ++r) {
            rows[r] = block.decoded.data() + std::size_t(block.rows + r) * decodedRowBytes_;
        }
        JDIMENSION got = 0;
        if (!Guard(errors_, [&] { got = jpeg_read_scanlines(&in_, rows, JDIMENSION(want)); })) {
            return false;
        }
        block.rows += int(got);
    }
    return true;
}

// A converting thread: stripe after stripe; a block whose last stripe is
// done, and every one before it, goes to the resampling.
void SrgbRowsThread::Convert() {
    std::vector<std::uint8_t> srgb(std::size_t(width_) * 3);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !stripes_.empty() || cancelled_; });
        if (cancelled_) {
            return;
        }
        const Stripe stripe = stripes_.front();
        stripes_.pop_front();
        lock.unlock();
        ConvertRows(*stripe.block, stripe.first, stripe.end, srgb);
        lock.lock();
        --stripe.block->stripesLeft;
        bool ready = false;
        while (!converting_.empty() && converting_.front()->stripesLeft == 0) {
            full_.push_back(converting_.front());
            converting_.pop_front();
            ready = true;
        }
        if (ready) {
            changed_.notify_all();
        }
    }
}

void SrgbRowsThread::ConvertRows(SrgbBlock& block, int first, int end,
                                 std::vector<std::uint8_t>& srgb) {
    for (int r = first; r < end; ++r) {
        toSrgb_(block.decoded.data() + std::size_t(r) * decodedRowBytes_, srgb.data(), width_);
        std::uint8_t* planes = block.planes.data() + std::size_t(r) * 3 * std::size_t(width_);
        RgbRowToYcc(srgb.data(), width_, planes, planes + width_, planes + 2 * width_);
    }
}

}  // namespace pixcinch::jpeg
