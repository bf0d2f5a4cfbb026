#pragma once

// What the editor shows the window of a picture: decoded, turned upright,
// brought into sRGB and scaled down to a size asked for, as packed RGB rows
// behind the header the window checks (core/editor_protocol/pixel_answer.h).
//
//   pixcinch-editor --pixels MAXW MAXH PICTURE
//
// A JPEG is decoded at the smallest DCT scale that still gives at least the
// size asked for (core/jpeg/jpeg_pixels.h); the rest is an area average.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/jpeg/decoded_picture.h"

namespace pixcinch::editor {

// The picture upright in sRGB, whole or, when fitWidth and fitHeight are
// given, at a size no smaller than what fits within them.
jpeg::DecodedPicture DecodeUpright(const std::string& path, int fitWidth = 0, int fitHeight = 0);

// A region of the picture scaled to outWidth × outHeight: each output pixel
// the mean of the source pixels it covers (the nearest one when enlarged).
// The region must lie inside the picture.
std::vector<std::uint8_t> ScaleRegion(const jpeg::DecodedPicture& picture, int x, int y, int width,
                                      int height, int outWidth, int outHeight);

// Writes the header and rows; false when the stream failed.
bool WritePixels(std::ostream& out, int width, int height, const std::vector<std::uint8_t>& rgb);

// The whole of --pixels: the answer on `out`, the exit code returned.
int AnswerPixels(std::ostream& out, const std::string& picture, int maxWidth, int maxHeight);

}  // namespace pixcinch::editor
