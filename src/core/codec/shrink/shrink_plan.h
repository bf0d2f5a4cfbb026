#pragma once

// Reading and validating: what a shrink takes from the picture's header
// before any pixel (colour layout, orientation, sizes, decode scale).

#include <cstdio>
#include <optional>
#include <vector>

#include "core/codec/input/exif.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/platform/details_rule.h"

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

// What a shrink is asked for: percentages of the upright picture's sides, or
// its new upright size in pixels, never larger than the picture.
struct Sizing {
    bool pixels = false;
    int horizontal = 100;                              // a percentage, or a width in pixels
    int vertical = 100;                                // a percentage, or a height in pixels
    DetailsRule details = DetailsRule::DateAndCamera;  // what of the photo's details it keeps
};

// Pictures whose planes the shrink works on directly (see raw_planes.h):
// YCbCr and grey, the kinds cameras and phones write. RGB- and CMYK-coded
// JPEGs go through libjpeg's interleaved pixels.
bool WorksOnPlanes(const jpeg_decompress_struct& in);

// A shrink's sizes and ways, from the header and the percentages.
struct ShrinkPlan {
    Layout layout;
    bool planar = false;  // see WorksOnPlanes
    Orientation orientation = Orientation::Normal;
    int targetW = 0, targetH = 0;              // the new picture, upright
    int storedTargetW = 0, storedTargetH = 0;  // the same as the source lies stored
    bool invertCmyk = false;                   // CMYK stored plainly, without an Adobe marker
    // Whether the encoder holds every coefficient, and whether they are then
    // our own DCT's and quantiser's (libjpeg only codes them).
    bool optimise = false;
    bool ownCoefficients = false;
    std::vector<unsigned char> icc;  // the colour profile, copied to the new picture
    // The details kept, as the APP1 payload written before the profile, or empty.
    std::vector<unsigned char> exif;
    KeptDetails kept;
};

// The new picture's sizes, upright and as the source lies stored, from the
// stored size and `plan.orientation`; a BadRequest for a size past the
// picture's.
ShrinkResult PlanSizes(const Sizing& sizing, int storedW, int storedH, ShrinkPlan& plan);

// Reads the header and sets `decoder` up to decode at the scale and in the
// colours `plan` needs. A result whose problem is None when it could.
ShrinkResult PlanShrink(Decoder& decoder, std::FILE* file, const Sizing& sizing, ShrinkPlan& plan);

}  // namespace pixcinch::jpeg
