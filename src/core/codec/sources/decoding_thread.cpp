// The decoding thread and the strips its rows go through.

#include "core/codec/sources/decoding_thread.h"

#include <utility>

#include "core/codec/sources/decoded_source.h"

namespace pixcinch::codec {

DecodingThread::DecodingThread(Decode decode)
    : thread_([this, decode = std::move(decode)] { Run(decode); }) {}

DecodingThread::~DecodingThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DecodingThread::Run(const Decode& decode) {
    jpeg::DecodedPicture result = decode(this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (filling_ && filling_->rows > 0)
        full_.push_back(filling_);
    filling_ = nullptr;
    result_ = std::move(result);
    said_ = finished_ = true;
    changed_.notify_all();
}

bool DecodingThread::Begin(int width, int height, const std::vector<std::uint8_t>& icc) {
    const bool stream = icc.empty() && width > 0 && height > 0;
    if (stream) {
        // Made before the caller hears of them; a failed allocation is the
        // decoder's, which tells it as a picture too large.
        for (YccStrip& strip : strips_)
            for (auto& plane : strip.planes)
                plane.resize(std::size_t(width) * kStripRows);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = width;
    height_ = height;
    if (stream)
        for (YccStrip& strip : strips_)
            free_.push_back(&strip);
    streaming_ = stream;
    said_ = true;
    changed_.notify_all();
    return stream;
}

YccStrip* DecodingThread::Filling(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return cancelled_ || !free_.empty(); });
    if (cancelled_)
        return nullptr;
    YccStrip* strip = free_.front();
    free_.pop_front();
    strip->rows = 0;
    return strip;
}

bool DecodingThread::Rows(const std::uint8_t* rgb, std::size_t stride, int first, int count) {
    for (int r = 0; r < count; ++r, rgb += stride) {
        if (!filling_) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!(filling_ = Filling(lock)))
                return false;
            filling_->first = first + r;
        }
        YccStrip& strip = *filling_;
        const std::size_t at = std::size_t(strip.rows) * std::size_t(width_);
        jpeg::RgbRowToYcc(rgb, width_, strip.planes[0].data() + at, strip.planes[1].data() + at,
                          strip.planes[2].data() + at);
        if (++strip.rows == kStripRows) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                full_.push_back(filling_);
            }
            filling_ = nullptr;
            changed_.notify_all();
        }
    }
    return true;
}

bool DecodingThread::Streaming() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return said_; });
    return streaming_;
}

const YccStrip* DecodingThread::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return finished_ || !full_.empty(); });
    if (full_.empty())
        return nullptr;
    const YccStrip* strip = full_.front();
    full_.pop_front();
    return strip;
}

void DecodingThread::Done(const YccStrip* strip) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(const_cast<YccStrip*>(strip));
    }
    changed_.notify_all();
}

jpeg::DecodedPicture& DecodingThread::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return finished_; });
    return result_;
}

}  // namespace pixcinch::codec
