// The decoding thread and the buffers it decodes planes into.

#include "core/codec/sources/decode_rows.h"

#include <algorithm>

namespace pixcinch::jpeg {

// Decodes a JPEG's raw planes on a second thread and passes them to the caller through a fixed set
// of buffers. A buffer goes from free_ to Run(), which fills it with one jpeg_read_raw_data call,
// then through full_ and Next() to the caller, and back to free_ through Done(). One mutex guards
// both queues and the flags, and one condition variable wakes both sides. A caller that keeps its
// buffers without calling Done() leaves Run() waiting for a free one.
RawRows::RawRows(const jpeg_decompress_struct& in)
    : linesPerCall(in.max_v_samp_factor * in.min_DCT_scaled_size) {
    const int mcuWidth = in.max_h_samp_factor * in.min_DCT_scaled_size;
    const int mcus = int((in.output_width + JDIMENSION(mcuWidth) - 1) / JDIMENSION(mcuWidth));
    for (int c = 0; c < in.num_components; ++c) {
        const jpeg_component_info& component = in.comp_info[c];
        Component plane;
        plane.width = int(component.downsampled_width);
        plane.height = int(component.downsampled_height);
        plane.rowsPerCall = component.v_samp_factor * component.DCT_scaled_size;
        // Rows are padded to whole MCUs, since libjpeg writes past the visible width. At 4:2:0 and
        // full scale, a 100-pixel row takes 7 MCUs, so luma needs 7 * 2 * 8 = 112 samples, though
        // its 13 blocks cover only 104.
        plane.stride = std::max<std::size_t>(
            std::size_t(mcus) * std::size_t(component.h_samp_factor) *
                std::size_t(component.DCT_scaled_size),
            std::size_t(component.width_in_blocks) * std::size_t(component.DCT_scaled_size));
        plane.samples.resize(plane.stride * std::size_t(plane.rowsPerCall));
        for (int r = 0; r < plane.rowsPerCall; ++r) {
            plane.pointers.push_back(plane.samples.data() + std::size_t(r) * plane.stride);
        }
        // Moving keeps the vectors' heap storage, so the row pointers into samples stay valid; a
        // copied plane would still point into the old one.
        components.push_back(std::move(plane));
    }
    for (Component& plane : components) {
        image.push_back(plane.pointers.data());
    }
}

RawDecodeThread::RawDecodeThread(jpeg_decompress_struct& in, ErrorState& errors)
    : in_(in), errors_(errors) {
    for (auto& buffer : buffers_) {
        buffer = std::make_unique<RawRows>(in);
        free_.push_back(buffer.get());
    }
    thread_ = std::thread([this] { Run(); });
}

RawDecodeThread::~RawDecodeThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

RawRows* RawDecodeThread::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Rows decoded before the end or a failure are still handed out: null comes only when full_ is
    // empty too.
    changed_.wait(lock, [this] { return !full_.empty() || finished_; });
    if (full_.empty()) {
        return nullptr;
    }
    RawRows* rows = full_.front();
    full_.pop_front();
    return rows;
}

void RawDecodeThread::Done(RawRows* rows) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(rows);
    }
    changed_.notify_all();
}

bool RawDecodeThread::failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void RawDecodeThread::Run() {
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
        // Decoded with the mutex released, so Next() and Done() need not wait for libjpeg.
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

}  // namespace pixcinch::jpeg
