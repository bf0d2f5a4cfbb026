#pragma once

// A JPEG's pixels as the window sees them, for the editor's --pixels and
// --view-session: decoded at the smallest DCT scale that still gives at
// least the size asked for (so a thumbnail of a 12-megapixel photo decodes
// an eighth of its pixels), CMYK made RGB, turned upright. The colours stay
// as stored; `icc` carries the profile for the caller to convert.

#include <string>

#include "core/jpeg/decoded_picture.h"

namespace pixcinch::jpeg {

// The size a width × height picture takes fitted within maxWidth ×
// maxHeight: never enlarged, the limiting side exact, at least 1 × 1.
struct FittedSize {
    int width = 0;
    int height = 0;
};
FittedSize FitWithin(int width, int height, int maxWidth, int maxHeight);

// The whole picture when fitWidth or fitHeight is 0.
DecodedPicture DecodeJpegToSee(const std::string& path, int fitWidth, int fitHeight);

}  // namespace pixcinch::jpeg
