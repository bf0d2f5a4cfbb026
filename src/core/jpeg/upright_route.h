#pragma once

// Turning the shrunk rows upright on their way to the encoder.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/jpeg/oriented_buffer.h"

namespace pixcinch::jpeg {

// Upright turning holds the output in memory up to this, on disk beyond.
inline constexpr std::size_t kOrientationMemory = 24 * 1024 * 1024;

// Where the shrunk rows of the stored picture go: the encoder takes upright
// rows. Each plane is sent straight on, mirrored, or into a buffer that turns
// it (which gives its rows back only after the last stored row).
class UprightRoute {
public:
    using Writer = std::function<bool(int plane, const std::uint8_t* row)>;

    // uprightSizes: each plane's width and height in the new, upright picture.
    UprightRoute(Orientation orientation, const std::vector<std::pair<int, int>>& uprightSizes,
                 int channels, Writer writer)
        : orientation_(orientation), channels_(channels), writer_(std::move(writer)) {
        const bool swap = SwapsAxes(orientation);
        std::size_t total = 0;
        for (const auto& [w, h] : uprightSizes) {
            total += std::size_t(w) * std::size_t(h);
        }
        for (const auto& [w, h] : uprightSizes) {
            Plane plane;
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
                const std::size_t budget =
                    std::size_t(double(kOrientationMemory) * double(w) * double(h) / double(total));
                plane.turner = std::make_unique<OrientedBuffer>(
                    plane.storedWidth, plane.storedHeight, channels, orientation, budget);
                plane.row.resize(std::size_t(w) * std::size_t(channels));
                if (!plane.turner->error().empty() && error_.empty()) {
                    error_ = plane.turner->error();
                }
            }
        }
    }

    const std::string& error() const { return error_; }
    int storedWidth(int plane) const { return planes_[std::size_t(plane)].storedWidth; }
    int storedHeight(int plane) const { return planes_[std::size_t(plane)].storedHeight; }
    bool turns() const { return planes_.front().turner != nullptr; }

    // A resampled row of the stored plane.
    bool Push(int index, const std::uint8_t* row) {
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
                std::memcpy(&plane.row[std::size_t(plane.storedWidth - 1 - x) * c],
                            row + std::size_t(x) * c, c);
            }
            row = plane.row.data();
        }
        return writer_(index, row);
    }

    // After the last stored row: the turned planes' upright rows, as the
    // writer wants them (`wants` tells whether a plane's next row is due).
    bool Drain(const std::function<bool(int plane)>& wants) {
        if (!turns()) {
            return true;
        }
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

private:
    struct Plane {
        int storedWidth = 0, storedHeight = 0, uprightWidth = 0;
        std::unique_ptr<OrientedBuffer> turner;
        std::vector<std::uint8_t> row;
    };
    Orientation orientation_;
    int channels_;
    Writer writer_;
    std::vector<Plane> planes_;
    std::string error_;
};

}  // namespace pixcinch::jpeg
