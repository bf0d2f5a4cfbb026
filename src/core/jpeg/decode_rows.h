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

#include "core/jpeg/libjpeg_session.h"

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
    explicit RawRows(const jpeg_decompress_struct& in)
        : linesPerCall(in.max_v_samp_factor * in.min_DCT_scaled_size) {
        const int mcuWidth = in.max_h_samp_factor * in.min_DCT_scaled_size;
        const int mcus = int((in.output_width + JDIMENSION(mcuWidth) - 1) / JDIMENSION(mcuWidth));
        for (int c = 0; c < in.num_components; ++c) {
            const jpeg_component_info& component = in.comp_info[c];
            Component plane;
            plane.width = int(component.downsampled_width);
            plane.height = int(component.downsampled_height);
            plane.rowsPerCall = component.v_samp_factor * component.DCT_scaled_size;
            plane.stride = std::max<std::size_t>(
                std::size_t(mcus) * std::size_t(component.h_samp_factor) *
                    std::size_t(component.DCT_scaled_size),
                std::size_t(component.width_in_blocks) * std::size_t(component.DCT_scaled_size));
            plane.samples.resize(plane.stride * std::size_t(plane.rowsPerCall));
            for (int r = 0; r < plane.rowsPerCall; ++r) {
                plane.pointers.push_back(plane.samples.data() + std::size_t(r) * plane.stride);
            }
            components.push_back(std::move(plane));
        }
        for (Component& plane : components) {
            image.push_back(plane.pointers.data());
        }
    }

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
    RawDecodeThread(jpeg_decompress_struct& in, ErrorState& errors) : in_(in), errors_(errors) {
        for (auto& buffer : buffers_) {
            buffer = std::make_unique<RawRows>(in);
            free_.push_back(buffer.get());
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~RawDecodeThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RawDecodeThread(const RawDecodeThread&) = delete;
    RawDecodeThread& operator=(const RawDecodeThread&) = delete;

    // The next decoded iMCU row, or null once there is none: at the end, or
    // after a decoder failure (failed() tells which).
    RawRows* Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !full_.empty() || finished_; });
        if (full_.empty()) {
            return nullptr;
        }
        RawRows* rows = full_.front();
        full_.pop_front();
        return rows;
    }
    // Hands a row's buffer back for decoding into.
    void Done(RawRows* rows) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(rows);
        }
        changed_.notify_all();
    }
    bool failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

private:
    void Run() {
        for (;;) {
            RawRows* rows = nullptr;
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
                rows = free_.front();
                free_.pop_front();
            }
            const bool ok = Guard(errors_, [&] {
                jpeg_read_raw_data(&in_, rows->image.data(), JDIMENSION(rows->linesPerCall));
            });
            std::lock_guard<std::mutex> lock(mutex_);
            if (!ok) {
                failed_ = finished_ = true;
                break;
            }
            full_.push_back(rows);
            changed_.notify_all();
        }
        changed_.notify_all();
    }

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
