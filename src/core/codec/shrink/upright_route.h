#pragma once

// Turning the shrunk rows upright on their way to the encoder.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/shrink/oriented_buffer.h"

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
                 int channels, Writer writer);

    const std::string& error() const { return error_; }
    int storedWidth(int plane) const { return planes_[std::size_t(plane)].storedWidth; }
    int storedHeight(int plane) const { return planes_[std::size_t(plane)].storedHeight; }
    bool turns() const { return planes_.front().turner != nullptr; }

    // A resampled row of the stored plane.
    bool Push(int index, const std::uint8_t* row);

    // After the last stored row: the turned planes' upright rows, as the
    // writer wants them (`wants` tells whether a plane's next row is due).
    bool Drain(const std::function<bool(int plane)>& wants);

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
