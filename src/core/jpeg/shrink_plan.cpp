// The colour layouts and sizes of a shrink, read from the picture's header.

#include "core/jpeg/shrink_plan.h"

#include <algorithm>
#include <cstdint>

namespace pixcinch::jpeg {

std::optional<Layout> LayoutFor(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return Layout{JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
        case JCS_YCbCr:
        case JCS_RGB:
            return Layout{JCS_RGB, JCS_RGB, 3};
        case JCS_CMYK:
        case JCS_YCCK:
            // Kept as CMYK: its ICC profile (if any) describes CMYK, and a
            // naive CMYK-to-RGB conversion shifts colours.
            return Layout{JCS_CMYK, JCS_CMYK, 4};
        default:
            return std::nullopt;
    }
}

int Scaled(int size, int percent) {
    return std::max(1, int((std::int64_t(size) * percent + 50) / 100));
}

bool WorksOnPlanes(const jpeg_decompress_struct& in) {
    return (in.jpeg_color_space == JCS_YCbCr && in.num_components == 3) ||
           (in.jpeg_color_space == JCS_GRAYSCALE && in.num_components == 1);
}

int ChooseDctScale(int storedWidth, int storedHeight, int targetWidth, int targetHeight) {
    // libjpeg's scaled size: the stored size times n/8, rounded up.
    auto scaled = [](int size, int n) { return int((std::int64_t(size) * n + 7) / 8); };
    for (int n : {1, 2, 4}) {
        if (scaled(storedWidth, n) >= 2 * std::int64_t(targetWidth) &&
            scaled(storedHeight, n) >= 2 * std::int64_t(targetHeight)) {
            return n;
        }
    }
    return 8;
}

}  // namespace pixcinch::jpeg
