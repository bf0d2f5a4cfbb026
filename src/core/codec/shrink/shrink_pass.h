#pragma once

// One attempt at a shrink: decode, resample, transform and quantise, write.

#include <cstdint>
#include <optional>

#include "core/codec/encode/coefficient_planes.h"
#include "core/codec/shrink/atomic_file.h"
#include "core/codec/shrink/quality_ladder.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/sources/picture_source.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

struct Attempt {
    ShrinkResult result;
    // When the counts showed the picture would come out larger than the
    // original and nothing was written: at least how large.
    std::int64_t outgrew = 0;
    // The colour planes' share of the counted size, where counted.
    std::int64_t colourBytes = 0;
    // The luma's quality, as asked or as chosen.
    int lumaQuality = 0;
    // The details the plan chose to keep, as their APP1 payload (or empty),
    // for a copy that takes the place of the new encoding.
    std::vector<unsigned char> exif;
};

// One decode-scale-encode pass into `out`. `coefficients` and `kept` carry
// what the attempts before made. With `chooseLuma`, the luma's quality is
// chosen from the picture (luma_quality.h) where our own quantiser codes
// it, and `quality.luma` is only for libjpeg's encoder.
// `originalBytes`: the size the new picture must not outgrow.
Attempt ShrinkOnce(PictureSource& source, std::int64_t originalBytes, AtomicFile& out,
                   const Sizing& sizing, Quality quality, bool chooseLuma, KeptPlanes& kept,
                   std::optional<CoefficientPlanes>& coefficients);

}  // namespace pixcinch::jpeg
