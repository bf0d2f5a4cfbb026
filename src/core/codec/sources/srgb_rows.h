#pragma once

// A JPEG's rows decoded to pixels, brought into sRGB and turned into YCbCr
// on a thread of their own, a block of rows ahead of the resampling on the
// caller's. Converting through a profile costs lcms2 about 10 ns a pixel
// for RGB and 40 for CMYK, several times libjpeg's decode, so each block's
// rows are shared out among a few threads more; a row comes out the same
// whichever thread converted it.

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
    std::vector<std::uint8_t> decoded;  // the decoder's output, rows after rows
    std::vector<std::uint8_t> planes;   // per row: its Y, then Cb, then Cr
    const std::uint8_t* Plane(int row, int p, int width) const {
        return planes.data() + (std::size_t(row) * 3 + std::size_t(p)) * std::size_t(width);
    }
};

class SrgbRowsThread {
public:
    // `in` started; touched by the thread only until it ends.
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
    void Run();
    bool Decode(SrgbBlock& block);
    void Convert(SrgbBlock& block);

    jpeg_decompress_struct& in_;
    ErrorState& errors_;
    const RowToSrgb& toSrgb_;
    int width_;
    std::size_t decodedRowBytes_;
    int blockRows_;
    int helpers_;  // converting threads besides this one's
    std::unique_ptr<SrgbBlock> blocks_[3];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SrgbBlock*> free_, full_;
    bool cancelled_ = false, finished_ = false, failed_ = false;
    std::thread thread_;
};

}  // namespace pixcinch::jpeg
