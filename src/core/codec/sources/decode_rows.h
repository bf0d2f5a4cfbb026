#pragma once

// Decoding: interleaved rows a few at a time, or planes an iMCU row at a
// time on a thread of their own.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/codec/input/libjpeg_session.h"

namespace pixcinch::jpeg {

// The decoder's output a few rows at a time, in one small buffer, so that no
// picture is ever held whole.
struct RowBatch {
    explicit RowBatch(const jpeg_decompress_struct& in)
        : count(std::max(1, in.rec_outbuf_height)),
          rowBytes(std::size_t(in.output_width) * std::size_t(in.output_components)),
          rows(rowBytes * std::size_t(count)),
          pointers(std::size_t(count)) {
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            pointers[i] = rows.data() + i * rowBytes;
        }
    }
    // Reads up to `count` rows; how many came.
    JDIMENSION Read(jpeg_decompress_struct& in) {
        return jpeg_read_scanlines(&in, pointers.data(), JDIMENSION(count));
    }

    int count;
    std::size_t rowBytes;
    std::vector<std::uint8_t> rows;
    std::vector<JSAMPROW> pointers;
};

// The decoder's planes, one iMCU row at a time, in buffers wide enough for
// whole MCUs (raw output writes whole blocks).
struct RawRows {
    explicit RawRows(const jpeg_decompress_struct& in);

    struct Component {
        int width = 0, height = 0, rowsPerCall = 0;
        std::size_t stride = 0;
        std::vector<std::uint8_t> samples;
        std::vector<JSAMPROW> pointers;
    };
    int linesPerCall;
    std::vector<Component> components;
    std::vector<JSAMPARRAY> image;
};

// Decoding runs on a second thread, a few iMCU rows ahead of the resampling
// and encoding on the calling one: for a baseline photo the two halves cost
// about the same, so the shrink takes little more than the decode alone. The
// decoder is touched by that thread only until it ends.
class RawDecodeThread {
public:
    RawDecodeThread(jpeg_decompress_struct& in, ErrorState& errors);
    ~RawDecodeThread();
    RawDecodeThread(const RawDecodeThread&) = delete;
    RawDecodeThread& operator=(const RawDecodeThread&) = delete;

    // The next decoded iMCU row, or null once there is none: at the end, or
    // after a decoder failure (failed() tells which).
    RawRows* Next();
    // Hands a row's buffer back for decoding into.
    void Done(RawRows* rows);
    bool failed();

private:
    // The decoding thread: decodes into each free buffer until the picture
    // ends, fails or is cancelled.
    void Run();

    jpeg_decompress_struct& in_;
    ErrorState& errors_;
    std::unique_ptr<RawRows> buffers_[4];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RawRows*> free_, full_;
    bool cancelled_ = false, finished_ = false, failed_ = false;
    std::thread thread_;
};

}  // namespace pixcinch::jpeg
