// Reading and validating for a shrink: the header, the colour layout, the
// sizes and the scale the picture decodes at.

#include "core/codec/shrink/shrink_plan.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/metadata/exif_writer.h"

namespace pixcinch::jpeg {

std::optional<Layout> LayoutFor(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return Layout{JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
        case JCS_YCbCr:
        case JCS_RGB:
            return Layout{JCS_RGB, JCS_RGB, 3};
        case JCS_CMYK:
        case JCS_YCCK:
            // Kept as CMYK: its ICC profile (if any) describes CMYK, and a
            // naive CMYK-to-RGB conversion shifts colours.
            return Layout{JCS_CMYK, JCS_CMYK, 4};
        default:
            return std::nullopt;
    }
}

int Scaled(int size, int percent) {
    return std::max(1, int((std::int64_t(size) * percent + 50) / 100));
}

bool WorksOnPlanes(const jpeg_decompress_struct& in) {
    return (in.jpeg_color_space == JCS_YCbCr && in.num_components == 3) ||
           (in.jpeg_color_space == JCS_GRAYSCALE && in.num_components == 1);
}

int ChooseDctScale(int storedWidth, int storedHeight, int targetWidth, int targetHeight) {
    // libjpeg's scaled size: the stored size times n/8, rounded up.
    auto scaled = [](int size, int n) { return int((std::int64_t(size) * n + 7) / 8); };
    for (int n : {1, 2, 4}) {
        if (scaled(storedWidth, n) >= kResamplerFactor * std::int64_t(targetWidth) &&
            scaled(storedHeight, n) >= kResamplerFactor * std::int64_t(targetHeight)) {
            return n;
        }
    }
    return 8;
}

ShrinkResult PlanSizes(const Sizing& sizing, int storedW, int storedH, ShrinkPlan& plan) {
    const bool swap = SwapsAxes(plan.orientation);
    const int uprightW = swap ? storedH : storedW;
    const int uprightH = swap ? storedW : storedH;
    plan.targetW = sizing.pixels ? sizing.horizontal : Scaled(uprightW, sizing.horizontal);
    plan.targetH = sizing.pixels ? sizing.vertical : Scaled(uprightH, sizing.vertical);
    if (plan.targetW < 1 || plan.targetH < 1 || plan.targetW > uprightW ||
        plan.targetH > uprightH) {
        // A shrink never enlarges: a size past the picture's is a wrong request.
        return Failure<ShrinkResult>(
            Problem::BadRequest, "the new size " + std::to_string(plan.targetW) + " x " +
                                     std::to_string(plan.targetH) +
                                     " is larger than the picture's " + std::to_string(uprightW) +
                                     " x " + std::to_string(uprightH));
    }
    plan.storedTargetW = swap ? plan.targetH : plan.targetW;
    plan.storedTargetH = swap ? plan.targetW : plan.targetH;
    return ShrinkResult{};
}

ShrinkResult PlanShrink(Decoder& decoder, std::FILE* file, const Sizing& sizing, ShrinkPlan& plan) {
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        return DecodeFailureFor<ShrinkResult>(decoder, file, failure);
    }
    jpeg_decompress_struct& in = decoder.info();
    const std::optional<Layout> layout = LayoutFor(in.jpeg_color_space);
    if (!layout) {
        return Failure<ShrinkResult>(Problem::Unsupported, ChannelCountDetail(in.num_components));
    }
    plan.layout = *layout;
    plan.planar = WorksOnPlanes(in);

    // Sizes: the percentages apply to the upright picture; the resampler works
    // on the stored one, so the target is turned back for it.
    plan.orientation = ReadExifOrientation(decoder.exif().data(), decoder.exif().size());
    const int storedW = int(in.image_width), storedH = int(in.image_height);
    if (ShrinkResult sized = PlanSizes(sizing, storedW, storedH, plan); !sized.ok()) {
        return sized;
    }

    // Decode at the DCT scale that still leaves at least a factor of four
    // for the resampler (see ChooseDctScale).
    in.scale_num =
        unsigned(ChooseDctScale(storedW, storedH, plan.storedTargetW, plan.storedTargetH));
    in.scale_denom = 8;
    if (plan.planar) {
        in.raw_data_out = TRUE;
        in.out_color_space = in.jpeg_color_space;
    } else {
        in.out_color_space = layout->decodeTo;
    }
    if (!Guard(decoder.errors(), [&] { jpeg_calc_output_dimensions(&in); })) {
        return DecodeFailureFor<ShrinkResult>(decoder, file, decoder.Failure());
    }
    plan.invertCmyk = layout->channels == 4 && !in.saw_Adobe_marker;
    plan.icc = decoder.IccProfile();
    const codec::NewDetails details = codec::DetailsToWrite(decoder.exif(), sizing.details);
    plan.exif = details.segment;
    plan.kept = details.kept;
    plan.optimise =
        std::int64_t(plan.targetW) * plan.targetH * 3 <= kOptimisedOutputLimit;  // 4:2:0 worst case
    plan.ownCoefficients = plan.planar && plan.optimise;
    return ShrinkResult{};
}

}  // namespace pixcinch::jpeg
