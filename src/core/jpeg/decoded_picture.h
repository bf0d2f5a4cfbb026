#pragma once

// What a decoder of a format other than JPEG (PNG, WebP, HEIF) hands the
// shrink: the whole picture upright, in 8-bit RGB, transparent areas laid on
// white. Such pictures carry no DCT to scale in, so their pixels arrive
// decoded, and the shrink turns them into planes like a JPEG's.

#include <cstdint>
#include <string>
#include <vector>

#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

struct DecodedPicture {
    Problem problem = Problem::None;
    std::string detail;          // the reason in the user's words, empty when ok
    std::string libraryMessage;  // the library's own words: for the error stream only
    int width = 0;               // upright
    int height = 0;
    std::vector<std::uint8_t> rgb;  // `height` rows of `width` * 3 bytes, top row first
    // The profile the values are in (ICC), empty when they are sRGB already.
    std::vector<std::uint8_t> icc;
    // The picture's Exif TIFF structure ("II*\0" or "MM\0*" onwards), empty
    // when it has none: the shrink keeps of it only what its rule allows.
    std::vector<std::uint8_t> exif;
    bool ok() const { return problem == Problem::None; }
};

}  // namespace pixcinch::jpeg
