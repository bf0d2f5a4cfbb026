#pragma once

#include <cstdint>

namespace pixcinch {

// A colour as red, green and blue, 0 to 255 each.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

}  // namespace pixcinch
