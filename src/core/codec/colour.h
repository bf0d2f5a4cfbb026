#pragma once

// A decoded picture's colours brought into sRGB, the space a JPEG without a
// profile is shown in, so that the shrunk picture looks as the original did.

#include <cstdint>
#include <vector>

#include "core/jpeg/decoded_picture.h"
#include "core/platform/status.h"

namespace pixcinch::codec {

// Converts the pixels from the profile in `picture.icc` to sRGB (perceptual
// intent, which for the matrix profiles of cameras and screens is the
// relative colorimetric one) and clears `icc`. Nothing to do without a
// profile. A profile that cannot be used (damaged, or not for RGB or grey
// pixels) is dropped and the pixels taken as sRGB: the failure names why, for
// the error stream, and the picture is still good to shrink.
Status ToSrgb(jpeg::DecodedPicture& picture);

// Whether an RGB profile is sRGB in effect, judged by what it does, not by
// its name: every colour of a 16-step grid of the cube, taken through it to
// CIELAB (relative colorimetric), must lie within a delta E of 1 of the same
// values taken through sRGB. The sRGB profiles of cameras and systems (a
// parametric curve or a table of 1024 entries, colorants rounded or adapted
// to D50 their own way) lie within 0.05; a gamma 2.2 profile on sRGB's
// primaries lies 6 off in its shadows, Display P3 35. A profile that cannot
// be read, or is not for RGB pixels, is no sRGB.
bool IsSrgbProfile(const std::vector<std::uint8_t>& icc);

}  // namespace pixcinch::codec
