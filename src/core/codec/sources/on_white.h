#pragma once

// Transparent areas laid on white, as a picture is seen on a page: each
// channel blended with white by its alpha, rounded to nearest.

#include <cstddef>
#include <cstdint>

namespace pixcinch::codec {

inline std::uint8_t OnWhite(unsigned channel, unsigned alpha) {
    return std::uint8_t((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// `count` RGBA pixels to RGB. `to` may be `from` itself: each pixel is
// written no later than it is read.
inline void RgbaOnWhite(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 3) {
        const unsigned a = from[3];
        const std::uint8_t r = OnWhite(from[0], a), g = OnWhite(from[1], a),
                           b = OnWhite(from[2], a);
        to[0] = r;
        to[1] = g;
        to[2] = b;
    }
}

}  // namespace pixcinch::codec
