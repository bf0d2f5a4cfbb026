#pragma once

// A decoded picture's colours brought into sRGB, the space a JPEG without a
// profile is shown in, so that the shrunk picture looks as the original did.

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

}  // namespace pixcinch::codec
