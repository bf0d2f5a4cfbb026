#pragma once

// A PNG, WebP or HEIF picture decoded on a thread of its own while the
// caller's thread shrinks it: the decoder's RGB rows turned into YCbCr on
// that thread, a strip of rows at a time, through a few strips that are
// handed back and forth, so that the decoder, the resampler and the coders
// all work at once and the decoder waits when it is too far ahead.
//
// A picture with a colour profile is not streamed: its rows arrive whole,
// to be converted to sRGB first (colour.h), as without this.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/codec/sources/rows_as_decoded.h"
#include "core/jpeg/decoded_picture.h"

namespace pixcinch::codec {

// A few rows of the three planes: full resolution, or the colour at half
// (then half as many rows of it, each half as wide, rounded up).
struct YccStrip {
    int first = 0;  // the picture's row of the strip's first
    int rows = 0;   // of luma
    int colourRows = 0;
    int widths[3] = {};
    std::vector<std::uint8_t> planes[3];
    int RowsOf(int plane) const { return plane == 0 ? rows : colourRows; }
    const std::uint8_t* Row(int plane, int row) const {
        return planes[plane].data() + std::size_t(row) * std::size_t(widths[plane]);
    }
};

class DecodingThread final : private RowsAsDecoded {
public:
    using Decode = std::function<jpeg::DecodedPicture(RowsAsDecoded*)>;

    // Starts `decode` on its own thread; it is handed this to tell its rows.
    explicit DecodingThread(Decode decode);
    // Tells the decoder its rows are no longer wanted, and waits for it.
    ~DecodingThread() override;
    DecodingThread(const DecodingThread&) = delete;
    DecodingThread& operator=(const DecodingThread&) = delete;

    // Waits until the decoder has said: true when its rows come through
    // Next(); false when they do not (it failed first, or the picture is
    // whole in Finish(), as with a colour profile).
    bool Streaming();
    // The upright size, once Streaming() said true, and whether the colour
    // planes come at half resolution.
    int width() const { return width_; }
    int height() const { return height_; }
    bool halfColour() const { return halfColour_; }
    const std::vector<std::uint8_t>& exif() const { return exif_; }

    // The next strip in order, or null once there is none: at the end, or
    // when the decoder stopped short (Finish() then says why).
    const YccStrip* Next();
    // Hands a strip back to be filled again.
    void Done(const YccStrip* strip);

    // Waits for the decoder to end and gives what it returned: the failure,
    // or the picture (whole where it was not streamed).
    jpeg::DecodedPicture& Finish();

private:
    bool Begin(int width, int height, const std::vector<std::uint8_t>& icc,
               const std::vector<std::uint8_t>& exif, RowForm form) override;
    bool Rows(const std::uint8_t* rgb, std::size_t stride, int first, int count) override;
    bool Planes(const std::uint8_t* y, std::size_t lumaStride, const std::uint8_t* cb,
                const std::uint8_t* cr, std::size_t colourStride, int first, int count) override;
    // The strip being filled, a new one when there is none; null when the
    // rows are no longer wanted.
    YccStrip* Strip(int first);
    // The strip handed over when it is full.
    void Filled();
    // The decoding thread: the decoder, then the last strip and the end.
    void Run(const Decode& decode);
    // A strip to fill, waited for; null when the rows are no longer wanted.
    YccStrip* Filling(std::unique_lock<std::mutex>& lock);

    static constexpr int kStrips = 8;
    static constexpr int kStripRows = 16;

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> exif_;
    bool halfColour_ = false, videoRange_ = false;
    YccStrip strips_[kStrips];
    YccStrip* filling_ = nullptr;  // the decoding thread's alone between locks
    jpeg::DecodedPicture result_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<YccStrip*> free_, full_;
    bool said_ = false, streaming_ = false, finished_ = false, cancelled_ = false;
    std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace pixcinch::codec
