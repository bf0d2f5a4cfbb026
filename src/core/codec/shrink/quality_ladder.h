#pragma once

// The qualities the shrink writes at, and how a retry steps down them when
// the result comes out larger than the original.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace pixcinch::jpeg {

// Quality for the shrunk photo, whatever the source's: where JPEG artefacts
// stop being visible on photographs at screen size, and what photo tools
// commonly default to. Matching a low-quality source's setting instead
// saved bytes but measurably softened the picture (-0.012 SSIM on a q75
// photo against a Lanczos reference).
// When the result comes out larger than the original (a q75 source at 95 %),
// each retry takes the next rung down this ladder, skipping rungs the
// further it overshot. The colour's quality goes first: the eye and the
// luma-based measures barely see it, while every luma step costs sharpness
// (q84 and q83 lost 0.002 and 0.004 SSIM on the q75 forest photo at 95 %,
// where colour at q50 alone brought q85 under the original's size). Below the
// last rung the picture is visibly spoilt.
struct Quality {
    int luma;
    int colour;
};
inline constexpr Quality kQualityLadder[] = {{85, 85}, {85, 70}, {85, 50}, {83, 50}, {81, 50},
                                             {79, 50}, {76, 50}, {73, 50}, {70, 50}, {65, 50},
                                             {60, 50}, {50, 50}, {40, 40}, {30, 30}, {25, 25}};
inline constexpr std::size_t kRungs = std::size(kQualityLadder);

// The rung after `rung`, whose result came out `size` bytes (-1: unknown)
// where `limit` is the most allowed. The further it overshot, the more
// rungs are skipped. Among the rungs that lower only the colour, the
// counted colour bytes tell which will most likely fit: a retry that is
// sure to fail costs a tenth of the whole shrink (the q75 forest photo at
// 95 %, where the colour must lose half its bytes and 70 would keep 54 %).
// Wrongly skipped, a rung costs only colour the eye barely sees.
std::size_t NextRung(std::size_t rung, long size, std::int64_t colourBytes, long limit);

}  // namespace pixcinch::jpeg
