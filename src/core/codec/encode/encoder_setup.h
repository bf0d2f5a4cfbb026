#pragma once

// Setting the encoder up: the quantisation tables (our own luminance and
// colour tables when the encoder holds every coefficient, and the colour's
// own quality) and the progressive scans of a colour picture.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/codec/encode/colour_scripts.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/quality_ladder.h"
#include "core/codec/shrink/shrink_plan.h"

namespace pixcinch::jpeg {

// The example chrominance table of the JPEG standard (Annex K), which
// jpeg_set_quality also scales; set apart here to give the colour its own quality.
inline constexpr unsigned int kStandardChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The example luminance table of the JPEG standard (Annex K), which
// jpeg_set_quality also scales: what the luma's quality is judged against
// (luma_quality.h).
inline constexpr unsigned int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

// The luminance table the shrink writes when its own quantiser codes every
// block: the standard's example table a quarter of the way, in logarithms,
// towards a flat 16 (step = 16^0.25 x K^0.75, the DC 13), at a quality
// chosen for each picture (luma_quality.h). Its finest details are
// quantised up to 40 % less coarsely than the standard's, and the trellis
// quantiser decides block by block which of them pay for their bits; with
// the standard table it could only drop them. At one quality for every
// picture a table this flat spent bytes on fine detail that nobody asked
// for, and a lower quality cost smooth photographs what the eye sees, so
// the table was a tenth of the way. With the quality chosen for each
// picture, the median bytes over mozjpeg's in bench/sweep.sh went from
// 0.900 to 0.862 at equal SSIM and from 0.913 to 0.881 at equal
// butteraugli with the table three tenths of the way (docs/benchmarks.md).
// A quarter of the way, with the colour one quality below instead of three
// (kColourQualityCut), holds every vipsthumbnail goal on all 160 rows of
// the sweep where three tenths missed eight: the zone plate's bytes at
// 50-80 % and the cups' butteraugli at 60 %. The DC step of 13 rather than
// 16 was kept from the table before, where it was measured.
inline constexpr unsigned int kFlatterLuminance[64] = {
    13, 12, 11, 16, 22, 32, 38, 44, 13, 13, 14, 18, 23, 42, 43, 40, 14, 14, 16, 22, 32, 41,
    48, 41, 14, 17, 20, 25, 38, 57, 53, 44, 17, 20, 30, 41, 47, 67, 65, 52, 22, 29, 40, 45,
    54, 65, 69, 59, 37, 45, 52, 57, 65, 73, 73, 64, 49, 59, 61, 62, 69, 63, 65, 63,
};

// The colour table the shrink writes when its own quantiser codes every
// block: the standard's example (above) with its cliff from 47-66 to 99
// moved one diagonal further out, to the frequencies of a colour edge two
// to three samples wide. At 99 (a step of 30 at quality 85) those were
// always dropped, and the saturated red edges of the 4:2:2 test photo (the
// cups) held butteraugli's worst tiles; at 66 the trellis keeps them where
// they pay. The cups at 35 % went from 0.04 over vipsthumbnail's butteraugli
// to 0.06 under it, and 19 of their 20 percentages rate better; no row of
// the sweep grew by more than 0.6 % (docs/benchmarks.md).
inline constexpr unsigned int kColourTable[64] = {
    17, 18, 24, 47, 66, 66, 99, 99, 18, 21, 26, 66, 66, 99, 99, 99, 24, 26, 56, 66, 99, 99,
    99, 99, 47, 66, 66, 99, 99, 99, 99, 99, 66, 66, 99, 99, 99, 99, 99, 99, 66, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// How many qualities below the colour's own the colour table is scaled.
// With the trellis pricing its blocks, and its cliff moved out, the colour
// at the luma's quality had more bytes than luma SSIM rewards, and three
// below took the median bytes over mozjpeg's at equal SSIM from 0.912 to
// 0.897 on the quick rows of bench/sweep.sh. Butteraugli, which sees the
// colour, disagreed on the pictures whose colour carries their edges: once
// the luma's quality was chosen per picture, three below left the cups at
// 35, 45 and 60 %, the phone photo at 85 % and the 20-megapixel photo at
// 75 % over 0.95 of mozjpeg's bytes at equal butteraugli, and the cups at
// 60 % 0.02 over vipsthumbnail's butteraugli. One below passes all of them
// for 0.4 % more bytes in all; none at all (the colour at its own quality)
// took the forest floor at 95 %, the q75 forest photo at 80 % and two
// photographs at 10 % over 0.95 of vipsthumbnail's bytes
// (docs/benchmarks.md).
inline constexpr int kColourQualityCut = 1;

// Huffman optimisation, progressive coding and the trellis quantiser hold
// every coefficient of the output (about 3 bytes per pixel at 4:2:0); the
// first two take 7-8 % off the bytes, the trellis another 6-10 %. Above this
// the output is written in one streaming pass with the standard tables and
// libjpeg's own quantiser. 56 MB still covers 95 % of a 20-megapixel photo,
// whose shrink then peaks at about 59 MB in all.
inline constexpr long kOptimisedOutputLimit = 56L * 1024 * 1024;
// Progressive scans save another 1.5-3 % over optimised tables alone but
// take ten passes over the coefficients instead of two, and the luma's
// refinement scans wait longer than the whole sequential scan; above this
// the output is optimised but sequential. Up to 12 megapixels that wait
// keeps every row of bench/sweep.sh within 0.95 of vipsthumbnail's time on
// two cores (the 12-megapixel phone photo at 95 %); the 20-megapixel photo
// at 95 % would reach 0.99 and 63.8 MB there, for 2 % of bytes.
inline constexpr std::int64_t kProgressivePixels = 12'000'000;

// Writes the kept details' APP1 payload as a segment, when there is one:
// after the SOI and JFIF header libjpeg has written, before the profile.
void WriteDetails(jpeg_compress_struct& enc, const std::vector<unsigned char>& exif);

// Sets the compressor up to write the plan's picture into `out` at this
// quality, and starts it unless the coefficients are our own (they start
// it when they are written). `planeSpace`: the colour space of the source's
// planes, for a planar plan. False when libjpeg failed.
bool ConfigureEncoder(Encoder& encoder, J_COLOR_SPACE planeSpace, const ShrinkPlan& plan,
                      Quality quality, std::FILE* out);

}  // namespace pixcinch::jpeg
