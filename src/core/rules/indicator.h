#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/rgb.h"

namespace pixcinch {

enum class IndicatorColor { Unset, Green, Yellow, Red };

// Three tests in order, each later match replacing the earlier colour, so a
// value above red is Red even when green is set above red.
template <typename T>
IndicatorColor ClassifyValue(T value, T green, T red) {
    IndicatorColor color = IndicatorColor::Unset;
    if (!(value > green))
        color = IndicatorColor::Green;
    if (value > green && !(value > red))
        color = IndicatorColor::Yellow;
    if (value > red)
        color = IndicatorColor::Red;
    return color;
}

// Pixel counts are compared as single-precision reals, byte counts as whole numbers.
inline IndicatorColor ClassifyPixels(float pixels, std::int16_t green, std::int16_t red) {
    return ClassifyValue<float>(pixels, float(green), float(red));
}
inline IndicatorColor ClassifyBytes(std::int64_t bytes, std::int32_t green, std::int32_t red) {
    return ClassifyValue<std::int64_t>(bytes, green, red);
}

// The fill colour; nothing for Unset, which is whatever the system gives
// menus as background.
std::optional<Rgb> FillColor(IndicatorColor color);

// "green", "yellow", "red" or "not measured": for people who cannot tell the
// colours apart and for screen readers.
std::string ColorName(IndicatorColor color);

}  // namespace pixcinch
