#pragma once

// Setting the encoder up: the quantisation tables (our own luminance and
// colour tables when the encoder holds every coefficient, and the colour's
// own quality) and the progressive scans of a colour picture.

#include <cstdint>
#include <cstdio>

#include "core/jpeg/colour_scripts.h"
#include "core/jpeg/libjpeg_session.h"
#include "core/jpeg/quality_ladder.h"
#include "core/jpeg/shrink_plan.h"

namespace pixcinch::jpeg {

// The example chrominance table of the JPEG standard (Annex K), which
// jpeg_set_quality also scales; set apart here to give the colour its own quality.
inline constexpr unsigned int kStandardChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The luminance table the shrink writes when its own quantiser codes every
// block: the standard's example table (Annex K) a tenth of the way, in
// logarithms, towards a flat 16 (step = 16^0.1 x K^0.9), so its finest
// details are quantised up to a sixth less coarsely. The trellis quantiser
// then decides block by block which of them pay for their bits; with the
// standard table it could only drop them. With the trellis's price of a bit
// from the rounding error, this took the median bytes over mozjpeg's from
// 0.988 to 0.940 at equal SSIM and from 1.046 to 0.971 at equal butteraugli
// (docs/benchmarks.md); flattening further gave fine-detail pictures more
// bytes than their quality was asked to have. Its DC step is 13 rather than
// 16 (4 rather than 5 at quality 85; the trellis never moves the DC). That
// was measured only together with the trellis's frequency weighting and the
// colour's cut below, and on its own it does not pay: the medians over
// mozjpeg's bytes on the quick rows of bench/sweep.sh went from 0.910 and
// 0.912 to 0.912 and 0.913 with it, and 16 again gave 0.881 and 0.921
// against 0.883 and 0.927 on the rows where the whole sweep found the
// change wanting. It stays until a whole sweep measures 16 beside the other
// two (docs/benchmarks.md).
inline constexpr unsigned int kFlatterLuminance[64] = {
    13, 11, 10, 16, 23, 36, 45, 53, 12, 12, 14, 19, 25, 51, 53, 49, 14, 13, 16, 23, 36, 50,
    60, 49, 14, 17, 21, 27, 45, 73, 68, 54, 18, 21, 34, 49, 59, 90, 85, 66, 23, 32, 49, 56,
    69, 86, 93, 77, 44, 56, 67, 73, 85, 99, 98, 84, 62, 77, 79, 82, 92, 83, 85, 83,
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
// at the luma's quality had more bytes than either metric rewards. With the
// trellis's frequency weighting and the finer luma DC above, three below
// took the median bytes over mozjpeg's at equal SSIM from 0.912 to 0.897 on
// the quick rows of bench/sweep.sh, at equal butteraugli from 0.913 to
// 0.917. It costs the cups' saturated edges: at 60 % they went from 0.021
// under vipsthumbnail's butteraugli to 0.034 over it, and a cut of one or
// none moves the miss to their 5 % instead. Five and more let butteraugli
// find the colour of the cups and the forest floor at small sizes
// (docs/benchmarks.md).
inline constexpr int kColourQualityCut = 3;

// Huffman optimisation, progressive coding and the trellis quantiser hold
// every coefficient of the output (about 3 bytes per pixel at 4:2:0); the
// first two take 7-8 % off the bytes, the trellis another 6-10 %. Above this
// the output is written in one streaming pass with the standard tables and
// libjpeg's own quantiser. 56 MB still covers 95 % of a 20-megapixel photo,
// whose shrink then peaks at about 59 MB in all.
inline constexpr long kOptimisedOutputLimit = 56L * 1024 * 1024;
// Progressive scans save another 1.5-3 % over optimised tables alone but
// take ten passes over the coefficients instead of two; above this the
// output is optimised but sequential (20-megapixel photo at 95 %: 0.1 s less
// CPU for 1 % more bytes; at 50 %, 5 megapixels, progressive keeps 0.94 of
// the peer's bytes where sequential gave 0.956).
inline constexpr std::int64_t kProgressivePixels = 8'000'000;

// Sets the compressor up to write the plan's picture into `out` at this
// quality, and starts it unless the coefficients are our own (they start
// it when they are written). False when libjpeg failed.
bool ConfigureEncoder(Encoder& encoder, const jpeg_decompress_struct& in, const ShrinkPlan& plan,
                      Quality quality, std::FILE* out);

}  // namespace pixcinch::jpeg
