// The decoding thread and the strips its rows go through.

#include "core/codec/sources/decoding_thread.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/codec/sources/decoded_source.h"
#include "core/codec/sources/picture_file.h"

namespace pixcinch::codec {

// Runs a decoder on its own thread and passes its rows to the consumer as strips of full-range
// YCbCr. The decoder calls Begin once, then Rows or Planes, which fill a strip from free_ and
// queue it in full_. The consumer calls Streaming first, then takes strips with Next and returns
// them with Done, and reads the decoder's result from Finish. The mutex guards the queues and
// flags, while filling_ is used by the decoding thread alone. When no strip is free the decoder
// waits, which bounds how far ahead it can run.
DecodingThread::DecodingThread(Decode decode)
    : thread_([this, decode = std::move(decode)] { Run(decode); }) {}

DecodingThread::~DecodingThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Makes Filling return null, so Rows and Planes return false and the decoder learns to
        // stop. The join still waits until the decode function has returned.
        cancelled_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DecodingThread::Run(const Decode& decode) {
    // Nothing may leave a thread but through its result: a picture too large
    // for the editor's address space is refused, not the program ended.
    jpeg::DecodedPicture result = WithinMemory([&] { return decode(this); });
    std::lock_guard<std::mutex> lock(mutex_);
    // The last strip is rarely full, so it is handed over here: a picture of 40 rows gives strips
    // of 16, 16 and 8.
    if (filling_ && filling_->rows > 0)
        full_.push_back(filling_);
    filling_ = nullptr;
    result_ = std::move(result);
    // said_ is set as well, so that Streaming() wakes and returns false when the decoder ended
    // without ever calling Begin.
    said_ = finished_ = true;
    changed_.notify_all();
}

bool DecodingThread::Begin(int width, int height, const std::vector<std::uint8_t>& icc,
                           const std::vector<std::uint8_t>& exif, RowForm form) {
    const bool stream = icc.empty() && width > 0 && height > 0;
    const bool half = form != RowForm::Rgb;
    if (stream) {
        // Made before the caller hears of them; a failed allocation is the
        // decoder's, which tells it as a picture too large.
        const int colourWidth = half ? (width + 1) / 2 : width;
        // Half-size colour rounds its width up, so 101 pixels need 51 samples, and a strip of 16
        // luma rows carries 8 colour rows.
        const int colourRows = half ? kStripRows / 2 : kStripRows;
        for (YccStrip& strip : strips_) {
            strip.widths[0] = width;
            strip.widths[1] = strip.widths[2] = colourWidth;
            strip.planes[0].resize(std::size_t(width) * kStripRows);
            for (int p = 1; p < 3; ++p)
                strip.planes[p].resize(std::size_t(colourWidth) * std::size_t(colourRows));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = width;
    height_ = height;
    exif_ = exif;
    halfColour_ = half;
    videoRange_ = form == RowForm::VideoYcc420;
    // Each strip enters the queue once here; a second Begin would queue the same strips twice.
    if (stream)
        for (YccStrip& strip : strips_)
            free_.push_back(&strip);
    streaming_ = stream;
    // Set under the same lock as the size, details and colour form, so the consumer can read those
    // without locking once Streaming() has returned.
    said_ = true;
    changed_.notify_all();
    return stream;
}

YccStrip* DecodingThread::Filling(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return cancelled_ || !free_.empty(); });
    // Cancelling wins even when a strip is free, so the decoder stops at its next new strip.
    if (cancelled_)
        return nullptr;
    YccStrip* strip = free_.front();
    free_.pop_front();
    strip->rows = strip->colourRows = 0;
    return strip;
}

// The lock is taken only when a new strip is needed, once in 16 rows. The row number is recorded
// only then, so later rows must follow on in order.
YccStrip* DecodingThread::Strip(int first) {
    if (!filling_) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!(filling_ = Filling(lock)))
            return nullptr;
        filling_->first = first;
    }
    return filling_;
}

void DecodingThread::Filled() {
    if (filling_->rows < kStripRows)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once queued, the strip belongs to the consumer, and the decoding thread must drop its
        // pointer before writing another row.
        full_.push_back(filling_);
    }
    filling_ = nullptr;
    changed_.notify_all();
}

bool DecodingThread::Rows(const std::uint8_t* rgb, std::size_t stride, int first, int count) {
    for (int r = 0; r < count; ++r, rgb += stride) {
        YccStrip* strip = Strip(first + r);
        if (!strip)
            return false;
        // One offset serves all three planes, which holds only for full-resolution colour, the
        // form Begin sets up for RGB rows.
        const std::size_t at = std::size_t(strip->rows) * std::size_t(width_);
        jpeg::RgbRowToYcc(rgb, width_, strip->planes[0].data() + at, strip->planes[1].data() + at,
                          strip->planes[2].data() + at);
        ++strip->rows;
        ++strip->colourRows;
        Filled();
    }
    return true;
}

namespace {

// Video range to the full range a JPEG's YCbCr has: the same BT.601
// matrix, so each plane's values map on their own.
struct FullRange {
    std::uint8_t luma[256], colour[256];
    FullRange() {
        for (int v = 0; v < 256; ++v) {
            // Luma 16 becomes 0 and 235 becomes 255; values outside that range are clamped rather
            // than wrapped.
            luma[v] = std::uint8_t(std::clamp(std::lround((v - 16) * 255.0 / 219.0), 0L, 255L));
            // Neutral 128 stays 128. At the top, 240 comes to 255.5, which rounds to 256 and needs
            // the clamp to fit in a byte.
            colour[v] =
                std::uint8_t(std::clamp(std::lround((v - 128) * 255.0 / 224.0 + 128), 0L, 255L));
        }
    }
};

// The same values at full range as they are.
struct SameRange {
    // An identity table, so that Planes can run the same loop for both ranges.
    std::uint8_t values[256];
    SameRange() {
        for (int v = 0; v < 256; ++v)
            values[v] = std::uint8_t(v);
    }
};

void Mapped(const std::uint8_t* from, int count, const std::uint8_t* table, std::uint8_t* to) {
    for (int x = 0; x < count; ++x)
        to[x] = table[from[x]];
}

}  // namespace

bool DecodingThread::Planes(const std::uint8_t* y, std::size_t lumaStride, const std::uint8_t* cb,
                            const std::uint8_t* cr, std::size_t colourStride, int first,
                            int count) {
    static const FullRange kFull;
    static const SameRange kSame;
    const std::uint8_t* luma = videoRange_ ? kFull.luma : kSame.values;
    const std::uint8_t* colour = videoRange_ ? kFull.colour : kSame.values;
    const int colourWidth = (width_ + 1) / 2;
    for (int r = 0; r < count; ++r, y += lumaStride) {
        YccStrip* strip = Strip(first + r);
        if (!strip)
            return false;
        Mapped(y, width_, luma,
               strip->planes[0].data() + std::size_t(strip->rows) * std::size_t(width_));
        // Colour is taken on even rows counted from the start of this call, so 5 luma rows use 3
        // colour rows. A call must therefore begin on an even picture row, and only the last may
        // have an odd count, or colour would drift from luma.
        if (r % 2 == 0) {
            const std::size_t at = std::size_t(strip->colourRows) * std::size_t(colourWidth);
            const std::size_t from = std::size_t(r / 2) * colourStride;
            Mapped(cb + from, colourWidth, colour, strip->planes[1].data() + at);
            Mapped(cr + from, colourWidth, colour, strip->planes[2].data() + at);
            ++strip->colourRows;
        }
        ++strip->rows;
        Filled();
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
    // Strips still queued when the decoder ends are given out before null is.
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
        // The cast is valid because the strips are this object's own non-const members. The caller
        // must not read a strip after returning it, as it may be refilled at once.
        free_.push_back(const_cast<YccStrip*>(strip));
    }
    changed_.notify_all();
}

// Drain a streamed picture with Next() and Done() before calling this: with 8 strips of 16 rows, a
// picture taller than 128 rows would leave the decoder waiting for a free strip and this call
// waiting for the decoder. The reference lasts only as long as this object.
jpeg::DecodedPicture& DecodingThread::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return finished_; });
    return result_;
}

}  // namespace pixcinch::codec
