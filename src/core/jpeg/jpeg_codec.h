#pragma once

// The one place that reads and writes JPEG pixels. Plain C++ (no Qt), so the
// main program's size report and the separate editor program share it.
//
// Every reader here refuses a picture whose pixels the decoder had to make up
// (a truncation, corrupt coded data), even where libjpeg itself only warns;
// warnings that cost no pixel (stray bytes where a segment, a scan or a
// restart interval is complete) are let through, as other decoders do.

#include <cstdint>
#include <string>

#include "core/platform/details_rule.h"

namespace pixcinch::jpeg {

// Why a picture could not be measured, opened or written. The main program
// turns these into the message the user sees, so each names one cause.
enum class Problem {
    None,
    Missing,      // nothing at the path
    Unreadable,   // exists, but cannot be read (permissions, a directory, I/O error)
    Empty,        // zero bytes
    NotJpeg,      // content is not JPEG, whatever the name says (PNG, GIF, text...)
    Unsupported,  // a JPEG kind the decoder does not handle (12-bit, lossless, arithmetic...)
    Damaged,      // a decoder error, or a warning that costs pixels
    TooLarge,     // declares more pixels than kMaxPixels; refused from the header
    WriteFailed,  // the result could not be written
    BadRequest,   // a percentage out of range
};

// Pictures above this are refused before any pixel is decoded (decompression
// bombs declare huge sizes in a few bytes).
inline constexpr std::int64_t kMaxPixels = 300'000'000;

struct Measurement {
    Problem problem = Problem::None;
    std::string detail;  // the reason in the user's words, empty when problem == None
    // As the picture is seen: the header's size, with the sides swapped when
    // the EXIF orientation turns the picture a quarter (orientations 5 to 8).
    int width = 0;
    int height = 0;
    // libjpeg's own words for a failure or a tolerated warning: for the error
    // stream, never for the user's window.
    std::string libraryMessage;
    bool ok() const { return problem == Problem::None; }
};

// Header only: size and kind, no pixel decoded. Cheap; for the editor's Open.
Measurement ProbeJpeg(const std::string& path);

// Proves the picture decodes (every coded byte is read, at reduced DCT size)
// and reports the header's width and height. For the size report.
Measurement MeasureJpeg(const std::string& path);

struct ShrinkResult {
    Problem problem = Problem::None;
    std::string detail;
    int width = 0;  // of the written picture
    int height = 0;
    std::string libraryMessage;  // as in Measurement
    KeptDetails kept;            // what the new picture holds of the original's details
    bool ok() const { return problem == Problem::None; }
};

// Scales the picture at inputPath by the two percentages (each 1 to 100;
// new size = percentage of the upright picture's size, rounded to nearest, at
// least 1 pixel) and writes a JPEG to outputPath: atomically (temporary file in
// the same directory, then rename) and never through a symbolic link at
// outputPath. Written at quality 85 whatever the source's quality, lower only
// where that is what it takes for the new file not to be larger than the
// original. Of the original's details it keeps what `details` allows, in
// an Exif block of its own, and the colour profile.
ShrinkResult ShrinkJpeg(const std::string& inputPath, const std::string& outputPath,
                        int horizontalPercent, int verticalPercent,
                        DetailsRule details = DetailsRule::DateAndCamera);

// The same to a new upright size in pixels, at most the picture's own on each
// side (a larger one is a BadRequest: a shrink never enlarges). At the
// picture's own size it is re-encoded only when that makes the file smaller,
// and otherwise copied: its coded data byte for byte, its details
// replaced as a re-encoded picture's are.
ShrinkResult ShrinkJpegToSize(const std::string& inputPath, const std::string& outputPath,
                              int width, int height,
                              DetailsRule details = DetailsRule::DateAndCamera);

// The DCT scale n (of n/8) to decode at for a shrink to the target size: the
// smallest of 1, 2, 4 and 8 that leaves the resampler at least this factor
// on both axes. libjpeg's reduced inverse DCTs keep each block's lowest
// coefficients and drop the rest block by block, which is no low-pass
// filter: detail near their cut-off folds back, and the block edges of the
// reduced picture carry what was dropped. A decode at the target size (or
// 1.2-1.7 times it) lost 0.004 to 0.25 SSIM against a Lanczos resize of the
// full picture on a zone plate and on foliage. A factor of two was thought
// enough, but it left the zone plate at 25 % a butteraugli of 4.3 against
// the full resize (vipsthumbnail's: 4.3 too); a factor of four gives 0.78
// and 0.048 more SSIM, moves the photographs at 5-25 % by -0.001 to +0.004
// SSIM, and costs those rows 3-10 % more time in the codec, where they take
// half of vipsthumbnail's or less (docs/benchmarks.md). The odd scales
// (3/8, 5/8...) alias more at the same factor, and 1/2, 1/4, 1/8 are the
// ones libjpeg-turbo runs in SIMD.
inline constexpr int kResamplerFactor = 4;
int ChooseDctScale(int storedWidth, int storedHeight, int targetWidth, int targetHeight);

}  // namespace pixcinch::jpeg
