// Sending the resampled rows on upright: straight, mirrored, or through a turning buffer.

#include "core/codec/shrink/upright_route.h"

#include <cstring>

namespace pixcinch::jpeg {

// Passes each plane's resampled rows to the writer in upright order. Normal and mirrored rows
// leave during Push, one out for each one in; the other orientations collect in a turner per
// plane, and nothing reaches the writer until Drain. The constructor can only report a failed
// buffer through error(), so that is checked before the first Push, and Drain follows the last
// stored row.
UprightRoute::UprightRoute(Orientation orientation,
                           const std::vector<std::pair<int, int>>& uprightSizes, int channels,
                           Writer writer)
    : orientation_(orientation), channels_(channels), writer_(std::move(writer)) {
    const bool swap = SwapsAxes(orientation);
    std::size_t total = 0;
    for (const auto& [w, h] : uprightSizes) {
        total += std::size_t(w) * std::size_t(h);
    }
    for (const auto& [w, h] : uprightSizes) {
        Plane plane;
        // An upright 300 x 200 plane that swaps axes is stored 200 wide and 300 high.
        plane.storedWidth = swap ? h : w;
        plane.storedHeight = swap ? w : h;
        plane.uprightWidth = w;
        planes_.push_back(std::move(plane));
    }
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        Plane& plane = planes_[i];
        if (orientation == Orientation::FlipHorizontal) {
            plane.row.resize(std::size_t(plane.storedWidth) * std::size_t(channels));
        } else if (orientation != Orientation::Normal) {
            // The budget shared by the planes in proportion to their size.
            const auto [w, h] = uprightSizes[i];
            // For planes of 4000 x 3000 and twice 2000 x 1500, the first gets 16 MiB of the 24 and
            // the others 4 MiB each.
            const std::size_t budget =
                std::size_t(double(kOrientationMemory) * double(w) * double(h) / double(total));
            plane.turner = std::make_unique<OrientedBuffer>(plane.storedWidth, plane.storedHeight,
                                                            channels, orientation, budget);
            plane.row.resize(std::size_t(w) * std::size_t(channels));
            if (!plane.turner->error().empty() && error_.empty()) {
                error_ = plane.turner->error();
            }
        }
    }
}

bool UprightRoute::Push(int index, const std::uint8_t* row) {
    Plane& plane = planes_[std::size_t(index)];
    if (plane.turner) {
        if (!plane.turner->PushRow(row)) {
            error_ = plane.turner->error();
            return false;
        }
        return true;
    }
    if (orientation_ == Orientation::FlipHorizontal) {
        const std::size_t c = std::size_t(channels_);
        for (int x = 0; x < plane.storedWidth; ++x) {
            // Whole pixels move, so the channels keep their order: in a row 5 wide, pixel 0 lands
            // at 4.
            std::memcpy(&plane.row[std::size_t(plane.storedWidth - 1 - x) * c],
                        row + std::size_t(x) * c, c);
        }
        row = plane.row.data();
    }
    // A refusal by the writer leaves error_ as it was; only the turners set it.
    return writer_(index, row);
}

bool UprightRoute::Drain(const std::function<bool(int plane)>& wants) {
    if (!turns()) {
        return true;
    }
    // A plane may be wanted again once the others have advanced, so the rounds go on until one
    // writes nothing.
    for (bool any = true; any;) {
        any = false;
        for (std::size_t i = 0; i < planes_.size(); ++i) {
            Plane& plane = planes_[i];
            while (wants(int(i))) {
                if (!plane.turner->ReadUprightRow(plane.row.data())) {
                    error_ = plane.turner->error();
                    return false;
                }
                if (!writer_(int(i), plane.row.data())) {
                    return false;
                }
                any = true;
            }
        }
    }
    return true;
}

}  // namespace pixcinch::jpeg
