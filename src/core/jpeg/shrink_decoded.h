#pragma once

// The shrink of a picture that arrives decoded (PNG, WebP, HEIF): the same
// resampler, quantiser and quality ladder as a JPEG's, and always a JPEG
// written, upright, with no orientation tag, and of the picture's
// details only what the rule keeps. `originalBytes` is the size of
// the file the picture was decoded from, which the new one must not
// outgrow. A picture of another format is never copied as it is, not even
// at its own size: the result is a JPEG.

#include <cstdint>
#include <string>

#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

// As ShrinkJpeg: percentages of the upright picture's sides.
ShrinkResult ShrinkDecoded(const DecodedPicture& picture, std::int64_t originalBytes,
                           const std::string& outputPath, int horizontalPercent,
                           int verticalPercent, DetailsRule details = DetailsRule::DateAndCamera);

// As ShrinkJpegToSize: a new upright size, at most the picture's own.
ShrinkResult ShrinkDecodedToSize(const DecodedPicture& picture, std::int64_t originalBytes,
                                 const std::string& outputPath, int width, int height,
                                 DetailsRule details = DetailsRule::DateAndCamera);

}  // namespace pixcinch::jpeg
