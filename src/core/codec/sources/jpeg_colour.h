#pragma once

// JPEGs sent in sRGB. Many mail programs ignore a colour profile, so a
// picture in another space (a wide-gamut phone's Display P3, Adobe RGB) looks
// dull or garish there, and a CMYK picture from a print job may not show at
// all. Such a JPEG is decoded to pixels, brought into sRGB and shrunk as a
// decoded picture is; the new picture carries no profile, sRGB being what a
// picture without one is taken to be. Every other JPEG (no profile, an sRGB
// one, grey) keeps the codec's own path, byte for byte.

#include <optional>
#include <string>

#include "core/jpeg/jpeg_codec.h"
#include "core/platform/details_rule.h"

namespace pixcinch::codec {

// The shrinks of a JPEG whose colours need converting, as ShrinkJpeg and
// ShrinkJpegToSize; nothing when they do not, or when the request or the
// file is for the codec's own path to judge and refuse. An RGB picture whose
// profile lcms2 cannot use is left to the codec's own path, which sends its
// values and profile as they are; a CMYK picture's is replaced by the press
// profile (press_profile.h), said in `libraryMessage` for the error stream.
std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgb(
    const std::string& inputPath, const std::string& outputPath, int horizontalPercent,
    int verticalPercent, DetailsRule details = DetailsRule::DateAndCamera);
std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgbToSize(
    const std::string& inputPath, const std::string& outputPath, int width, int height,
    DetailsRule details = DetailsRule::DateAndCamera);

}  // namespace pixcinch::codec
