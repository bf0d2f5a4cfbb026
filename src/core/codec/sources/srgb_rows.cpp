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
// lcms2's conversion shared by this many threads at most: four bring a
// 12-megapixel CMYK picture's 0.5 s down to about a quarter.
constexpr int kMostConverters = 4;

int ConvertersFor(unsigned cores) {
    return std::clamp(int(cores), 1, kMostConverters);
}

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
      helpers_(ConvertersFor(std::thread::hardware_concurrency()) - 1) {
    for (auto& block : blocks_) {
        block = std::make_unique<SrgbBlock>();
        block->decoded.resize(decodedRowBytes_ * std::size_t(blockRows_));
        block->planes.resize(std::size_t(width_) * 3 * std::size_t(blockRows_));
        free_.push_back(block.get());
    }
    thread_ = std::thread([this] { Run(); });
}

SrgbRowsThread::~SrgbRowsThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

SrgbBlock* SrgbRowsThread::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !full_.empty() || finished_; });
    if (full_.empty()) {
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

void SrgbRowsThread::Run() {
    for (;;) {
        SrgbBlock* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !free_.empty() || cancelled_; });
            if (cancelled_) {
                return;
            }
            if (in_.output_scanline >= in_.output_height) {
                finished_ = true;
                break;
            }
            block = free_.front();
            free_.pop_front();
        }
        const bool ok = Decode(*block);
        if (ok) {
            Convert(*block);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ok) {
            failed_ = finished_ = true;
            break;
        }
        full_.push_back(block);
        changed_.notify_all();
    }
    changed_.notify_all();
}

// Up to a block's rows from libjpeg, which gives a few at a time.
bool SrgbRowsThread::Decode(SrgbBlock& block) {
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

// The block's rows in stripes, one a thread, this one's the last.
void SrgbRowsThread::Convert(SrgbBlock& block) {
    auto stripe = [this, &block](int first, int end) {
        std::vector<std::uint8_t> srgb(std::size_t(width_) * 3);
        for (int r = first; r < end; ++r) {
            toSrgb_(block.decoded.data() + std::size_t(r) * decodedRowBytes_, srgb.data(), width_);
            std::uint8_t* planes = block.planes.data() + std::size_t(r) * 3 * std::size_t(width_);
            RgbRowToYcc(srgb.data(), width_, planes, planes + width_, planes + 2 * width_);
        }
    };
    const int threads = std::clamp(block.rows, 1, helpers_ + 1);
    std::vector<std::thread> helpers;
    for (int t = 0; t + 1 < threads; ++t) {
        helpers.emplace_back(stripe, block.rows * t / threads, block.rows * (t + 1) / threads);
    }
    stripe(block.rows * (threads - 1) / threads, block.rows);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace pixcinch::jpeg
