#pragma once

// A JPEG's rows decoded to pixels, brought into sRGB and turned into YCbCr
// ahead of the resampling on the caller's thread. Converting through a
// profile costs lcms2 about 10 ns a pixel for RGB and 40 for CMYK, several
// times libjpeg's decode, so one thread decodes block after block of rows
// while a few others convert them, each a stripe of every block; the blocks
// come out in order, and a row comes out the same whichever thread
// converted it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/codec/input/libjpeg_session.h"
#include "core/codec/sources/jpeg_colour_source.h"

namespace pixcinch::jpeg {

// Rows of the three planes, Y, Cb and Cr, each `width` samples.
struct SrgbBlock {
    int rows = 0;
    int stripesLeft = 0;                // still being converted
    std::vector<std::uint8_t> decoded;  // the decoder's output, rows after rows
    std::vector<std::uint8_t> planes;   // per row: its Y, then Cb, then Cr
    const std::uint8_t* Plane(int row, int p, int width) const {
        return planes.data() + (std::size_t(row) * 3 + std::size_t(p)) * std::size_t(width);
    }
};

class SrgbRowsThread {
public:
    // `in` started; touched by the decoding thread only until it ends.
    SrgbRowsThread(jpeg_decompress_struct& in, ErrorState& errors, const RowToSrgb& toSrgb);
    ~SrgbRowsThread();
    SrgbRowsThread(const SrgbRowsThread&) = delete;
    SrgbRowsThread& operator=(const SrgbRowsThread&) = delete;

    // The next block, or null once there is none: at the end, or after a
    // decoder failure (failed() tells which).
    SrgbBlock* Next();
    // Hands a block back to be filled again.
    void Done(SrgbBlock* block);
    bool failed();

private:
    struct Stripe {
        SrgbBlock* block;
        int first, end;
    };
    void Decode();
    bool DecodeBlock(SrgbBlock& block);
    void Convert();
    void ConvertRows(SrgbBlock& block, int first, int end, std::vector<std::uint8_t>& srgb);

    jpeg_decompress_struct& in_;
    ErrorState& errors_;
    const RowToSrgb& toSrgb_;
    int width_;
    std::size_t decodedRowBytes_;
    int blockRows_;
    int converters_;
    std::vector<std::unique_ptr<SrgbBlock>> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SrgbBlock*> free_, converting_, full_;  // converting_: in the picture's order
    std::deque<Stripe> stripes_;
    bool cancelled_ = false, decoded_ = false, failed_ = false;
    std::thread decoding_;
    std::vector<std::thread> convertingThreads_;
};

}  // namespace pixcinch::jpeg
