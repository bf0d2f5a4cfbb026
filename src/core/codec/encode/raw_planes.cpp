// Handing the encoder the new picture's planes an iMCU row at a time, padded.

#include "core/codec/encode/raw_planes.h"

#include <algorithm>
#include <cstring>

namespace pixcinch::jpeg {
namespace {

// Computes each plane's size from the sampling factors, then queues incoming rows per plane until
// an iMCU row can be passed to a sink. Push copies a row in and WriteReady drains the queues;
// Ready decides when a plane can supply its share, and the slowest plane holds back the others.
// The constructor fixes the sizes and row pointers, so the encoder's dimensions and sampling
// factors must be set before it runs.
int DivideRoundingUp(std::int64_t a, std::int64_t b) {
    return int((a + b - 1) / b);
}

}  // namespace

// Starts at 1, so the result can be used as a divisor even when there are no components.
int LargestSampling(const jpeg_compress_struct& encoder, bool across) {
    int most = 1;
    for (int c = 0; c < encoder.num_components; ++c) {
        const jpeg_component_info& component = encoder.comp_info[c];
        most = std::max(most, across ? component.h_samp_factor : component.v_samp_factor);
    }
    return most;
}

// Sizes are scaled by the component's factor over the largest one and rounded up. For a picture
// 101 wide in 4:2:0, luma has 101 samples in 13 blocks and colour has 51 samples in 7 blocks.
std::vector<PlaneLayout> LayoutPlanes(const jpeg_compress_struct& encoder) {
    const int maxH = LargestSampling(encoder, true), maxV = LargestSampling(encoder, false);
    std::vector<PlaneLayout> layouts;
    for (int c = 0; c < encoder.num_components; ++c) {
        const jpeg_component_info& component = encoder.comp_info[c];
        PlaneLayout plane;
        plane.hSamp = component.h_samp_factor;
        plane.vSamp = component.v_samp_factor;
        const std::int64_t w = std::int64_t(encoder.image_width) * plane.hSamp;
        const std::int64_t h = std::int64_t(encoder.image_height) * plane.vSamp;
        plane.width = DivideRoundingUp(w, maxH);
        plane.height = DivideRoundingUp(h, maxV);
        plane.widthInBlocks = DivideRoundingUp(w, std::int64_t(maxH) * DCTSIZE);
        plane.heightInBlocks = DivideRoundingUp(h, std::int64_t(maxV) * DCTSIZE);
        layouts.push_back(plane);
    }
    return layouts;
}

// The sink keeps a reference, so the encoder must outlive it. The largest vertical factor is read
// at each call, because libjpeg sets it only on starting.
RawPlaneWriter::Sink RawPlaneWriter::RawData(jpeg_compress_struct& encoder) {
    return [&encoder](JSAMPARRAY* planes) {
        jpeg_write_raw_data(&encoder, planes, JDIMENSION(encoder.max_v_samp_factor * DCTSIZE));
    };
}

RawPlaneWriter::RawPlaneWriter(const jpeg_compress_struct& encoder, Sink sink)
    : sink_(std::move(sink)) {
    const std::vector<PlaneLayout> layouts = LayoutPlanes(encoder);
    int maxH = 1, maxV = 1;
    for (const PlaneLayout& layout : layouts) {
        maxH = std::max(maxH, layout.hSamp);
        maxV = std::max(maxV, layout.vSamp);
    }
    const int mcusPerRow = DivideRoundingUp(encoder.image_width, std::int64_t(maxH) * DCTSIZE);
    imcuRows_ = DivideRoundingUp(encoder.image_height, std::int64_t(maxV) * DCTSIZE);
    planes_.resize(layouts.size());
    image_.resize(layouts.size());
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        Plane& plane = planes_[i];
        plane.width = layouts[i].width;
        plane.height = layouts[i].height;
        // Whole MCUs can need more blocks than the samples do: at 101 wide in 4:2:0, 7 MCUs make
        // luma 112 samples wide, 14 blocks instead of 13.
        plane.paddedWidth = mcusPerRow * layouts[i].hSamp * DCTSIZE;
        plane.rowsPerCall = layouts[i].vSamp * DCTSIZE;
        plane.call.resize(std::size_t(plane.paddedWidth) * std::size_t(plane.rowsPerCall));
        plane.pointers.resize(std::size_t(plane.rowsPerCall));
        for (int r = 0; r < plane.rowsPerCall; ++r) {
            plane.pointers[std::size_t(r)] =
                plane.call.data() + std::size_t(r) * std::size_t(plane.paddedWidth);
        }
        // These pointers reach into the plane's own buffers, which are not resized after this, so
        // one set serves every call.
        image_[i] = plane.pointers.data();
    }
}

bool RawPlaneWriter::Wants(int plane) const {
    const Plane& p = planes_[std::size_t(plane)];
    return p.rowsIn < p.height && int(p.waiting.size()) < p.rowsPerCall;
}

bool RawPlaneWriter::Ready(const Plane& plane) const {
    // The last iMCU row is completed by repeating the plane's last row.
    return int(plane.waiting.size()) >= plane.rowsPerCall || plane.rowsIn == plane.height;
}

void RawPlaneWriter::Push(int plane, const std::uint8_t* row) {
    Plane& p = planes_[std::size_t(plane)];
    if (p.rowsIn >= p.height) {
        return;
    }
    // The row is copied, so the caller may reuse its buffer at once.
    p.waiting.emplace_back(row, row + p.width);
    ++p.rowsIn;
    WriteReady();
}

void RawPlaneWriter::WriteReady() {
    // A finished plane stays ready for good, so the count of iMCU rows is what ends this loop
    // after the last one.
    while (imcuRowsOut_ < imcuRows_ && std::all_of(planes_.begin(), planes_.end(),
                                                   [this](const Plane& p) { return Ready(p); })) {
        for (Plane& p : planes_) {
            for (int r = 0; r < p.rowsPerCall; ++r) {
                std::uint8_t* out = p.pointers[std::size_t(r)];
                if (!p.waiting.empty()) {
                    std::memcpy(out, p.waiting.front().data(), std::size_t(p.width));
                    p.waiting.pop_front();
                } else {
                    // Past the plane's last row: repeat it (at r == 0 it is
                    // still in the buffer, as the previous call's last row).
                    const int previous = r > 0 ? r - 1 : p.rowsPerCall - 1;
                    std::memcpy(out, p.pointers[std::size_t(previous)], std::size_t(p.width));
                }
                std::memset(out + p.width, out[p.width - 1], std::size_t(p.paddedWidth - p.width));
            }
        }
        ++imcuRowsOut_;
        // The same buffers are refilled for the next iMCU row, so the sink must use the samples
        // before it returns.
        sink_(image_.data());
    }
}

}  // namespace pixcinch::jpeg
