// Built where lcms2 is missing (a cross-build without it): no JPEG's colours
// can be converted, so every JPEG keeps the codec's own path.

#include "core/codec/sources/jpeg_colour.h"

namespace pixcinch::codec {

std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgb(const std::string&, const std::string&, int,
                                                   int) {
    return std::nullopt;
}

std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgbToSize(const std::string&, const std::string&,
                                                         int, int) {
    return std::nullopt;
}

}  // namespace pixcinch::codec
