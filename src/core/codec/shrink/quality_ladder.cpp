// The retry ladder's step: which rung to try after one that came out too large.

#include "core/codec/shrink/quality_ladder.h"

#include <algorithm>

namespace pixcinch::jpeg {
namespace {

// The colour's bytes at the colour qualities of the first rungs, as a share
// of its bytes at 85: the medians over the fixtures at 30, 60 and 95 %
// (0.47-0.66 at 70, 0.33-0.54 at 50).
double TypicalColourBytes(int colourQuality) {
    return colourQuality >= 85 ? 1.0 : colourQuality >= 70 ? 0.55 : 0.38;
}

}  // namespace

std::size_t NextRung(std::size_t rung, long size, std::int64_t colourBytes, long limit) {
    const double overshoot = size < 0 ? 2.0 : double(size) / double(limit);
    std::size_t next = std::min(kRungs - 1, rung + (overshoot > 1.3 ? 3 : overshoot > 1.1 ? 2 : 1));
    const Quality from = kQualityLadder[rung];
    auto likely = [&](std::size_t candidate) {
        const double colour = double(colourBytes) *
                              TypicalColourBytes(kQualityLadder[candidate].colour) /
                              TypicalColourBytes(from.colour);
        return double(size) - double(colourBytes) + colour <= double(limit);
    };
    while (colourBytes > 0 && size > 0 && next + 1 < kRungs &&
           kQualityLadder[next + 1].luma == from.luma && !likely(next)) {
        ++next;
    }
    return next;
}

}  // namespace pixcinch::jpeg
