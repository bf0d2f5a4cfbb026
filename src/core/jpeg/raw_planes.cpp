/*
 * Gathers plane rows, pushed one at a time, into the whole iMCU rows that libjpeg's raw-data input
 * takes. Rows queue per plane until every plane can fill its share; they are then copied, padded
 * and written in one call. Compression must have started before construction, because the plane
 * sizes come from the encoder.
 */
#include "core/jpeg/raw_planes.h"

#include <algorithm>
#include <cstring>

namespace pixcinch::jpeg {

RawPlaneWriter::RawPlaneWriter(jpeg_compress_struct& encoder)
    : encoder_(encoder),
      planes_(std::size_t(encoder.num_components)),
      image_(std::size_t(encoder.num_components)) {
    const int mcuWidth = encoder.max_h_samp_factor * DCTSIZE;
    // A width of 1001 with 16-pixel MCUs rounds up to 63 of them: a plane with factor 2 is padded
    // to 1008 bytes, one with factor 1 to 504.
    const int mcusPerRow =
        int((encoder.image_width + JDIMENSION(mcuWidth) - 1) / JDIMENSION(mcuWidth));
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        const jpeg_component_info& component = encoder.comp_info[i];
        Plane& plane = planes_[i];
        plane.width = int(component.downsampled_width);
        plane.height = int(component.downsampled_height);
        plane.paddedWidth = mcusPerRow * component.h_samp_factor * DCTSIZE;
        plane.rowsPerCall = component.v_samp_factor * DCTSIZE;
        plane.call.resize(std::size_t(plane.paddedWidth) * std::size_t(plane.rowsPerCall));
        plane.pointers.resize(std::size_t(plane.rowsPerCall));
        for (int r = 0; r < plane.rowsPerCall; ++r) {
            plane.pointers[std::size_t(r)] =
                plane.call.data() + std::size_t(r) * std::size_t(plane.paddedWidth);
        }
        image_[i] = plane.pointers.data();
    }
}

// Lets the caller hold back a plane that is ahead, so its queue stays within one iMCU row.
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
    p.waiting.emplace_back(row, row + p.width);
    ++p.rowsIn;
    WriteReady();
}

void RawPlaneWriter::WriteReady() {
    // The last call also passes a full iMCU row: at height 100 and 16 lines, next_scanline goes
    // from 96 to 112 and the loop ends.
    const JDIMENSION linesPerCall = JDIMENSION(encoder_.max_v_samp_factor * DCTSIZE);
    while (
        encoder_.next_scanline < encoder_.image_height &&
        std::all_of(planes_.begin(), planes_.end(), [this](const Plane& p) { return Ready(p); })) {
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
                // Repeating the edge pixel avoids a sharp step inside the last block, which would
                // cost bits and ring into visible pixels.
                std::memset(out + p.width, out[p.width - 1], std::size_t(p.paddedWidth - p.width));
            }
        }
        jpeg_write_raw_data(&encoder_, image_.data(), linesPerCall);
    }
}

}  // namespace pixcinch::jpeg
