#pragma once

// The colour profile a HEIF picture's decoded RGB values are in, as an ICC
// profile for DecodedPicture::icc (the colour conversion to sRGB is the
// shrink's, not the decoder's).

#include <libheif/heif.h>

#include <cstdint>
#include <vector>

namespace pixcinch::codec {

// The file's own ICC profile when it has one. A picture described by nclx
// code points instead (most AVIF, many HEIC) is decoded by libheif with its
// matrix to RGB; its primaries stay, so for primaries other than sRGB's
// (BT.709) or unspecified ones, such as Display P3, an ICC profile is made
// with those primaries, a D65 white and the sRGB tone curve. Empty: sRGB.
std::vector<std::uint8_t> ProfileOf(const heif_image_handle* primary);

}  // namespace pixcinch::codec
