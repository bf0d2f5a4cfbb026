#pragma once

// What a shrink takes from the picture's header before any pixel: the colour
// layout it decodes to and encodes from, and the sizes.

#include <optional>

#include "core/jpeg/libjpeg_session.h"

namespace pixcinch::jpeg {

// Output colour layout for the picture's own colour space.
struct Layout {
    J_COLOR_SPACE decodeTo = JCS_RGB;
    J_COLOR_SPACE encodeFrom = JCS_RGB;
    int channels = 3;
};

std::optional<Layout> LayoutFor(J_COLOR_SPACE space);

// A percentage of a side, rounded to nearest, at least 1 pixel.
int Scaled(int size, int percent);

// Pictures whose planes the shrink works on directly (see raw_planes.h):
// YCbCr and grey, the kinds cameras and phones write. RGB- and CMYK-coded
// JPEGs go through libjpeg's interleaved pixels.
bool WorksOnPlanes(const jpeg_decompress_struct& in);

}  // namespace pixcinch::jpeg
