// Decoding a JPEG to pixels, bringing them into sRGB and into planes.

#include "core/codec/sources/jpeg_colour_source.h"

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/shrink/plane_geometry.h"
#include "core/codec/sources/decode_rows.h"
#include "core/codec/sources/decoded_source.h"

namespace pixcinch::jpeg {

ShrinkResult JpegColourSource::Plan(const Sizing& sizing, ShrinkPlan& plan) {
    DecodeFailure failure;
    if (!decoder_.ReadHeader(failure)) {
        return DecodeFailureFor<ShrinkResult>(decoder_, file_, failure);
    }
    jpeg_decompress_struct& in = decoder_.info();
    const bool cmyk = in.num_components == 4;
    if (!LayoutFor(in.jpeg_color_space) || (!cmyk && in.num_components != 3)) {
        return Failure<ShrinkResult>(Problem::Unsupported, ChannelCountDetail(in.num_components));
    }
    plan.layout = Layout{JCS_RGB, JCS_YCbCr, 3};
    plan.planar = true;
    plan.orientation = ReadExifOrientation(decoder_.exif().data(), decoder_.exif().size());
    const int storedW = int(in.image_width), storedH = int(in.image_height);
    if (ShrinkResult sized = PlanSizes(sizing, storedW, storedH, plan); !sized.ok()) {
        return sized;
    }
    in.scale_num =
        unsigned(ChooseDctScale(storedW, storedH, plan.storedTargetW, plan.storedTargetH));
    in.scale_denom = 8;
    // YCCK comes out as CMYK, inverted or not as it was stored.
    in.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!Guard(decoder_.errors(), [&] { jpeg_calc_output_dimensions(&in); })) {
        return DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
    }
    // The values are sRGB now, which a picture without a profile is taken
    // to be: the new picture carries none.
    plan.icc.clear();
    plan.optimise = std::int64_t(plan.targetW) * plan.targetH * 3 <= kOptimisedOutputLimit;
    plan.ownCoefficients = plan.optimise;
    return ShrinkResult{};
}

bool JpegColourSource::Start() {
    jpeg_decompress_struct& in = decoder_.info();
    if (!Guard(decoder_.errors(), [&] { jpeg_start_decompress(&in); })) {
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<Resampler>> JpegColourSource::Resamplers(
    const jpeg_compress_struct& enc, const ShrinkPlan& plan, UprightRoute& route) {
    const jpeg_decompress_struct& in = decoder_.info();
    // libjpeg's own extent of the scaled picture, before it is rounded up.
    const double scale = double(in.scale_num) / in.scale_denom;
    std::vector<std::unique_ptr<Resampler>> resamplers;
    for (int p = 0; p < 3; ++p) {
        const auto [across, down] =
            StoredWholePlaneAxes(in.image_width * scale, in.image_height * scale, enc, plan, p);
        resamplers.push_back(std::make_unique<Resampler>(
            int(in.output_width), int(in.output_height), route.storedWidth(p),
            route.storedHeight(p), 1, across, down,
            [&route, p](const std::uint8_t* row) { return route.Push(p, row); }));
    }
    return resamplers;
}

Decoded JpegColourSource::Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) {
    jpeg_decompress_struct& in = decoder_.info();
    const int width = int(in.output_width);
    RowBatch batch(in);
    std::vector<std::uint8_t> srgb(std::size_t(width) * 3), planes(std::size_t(width) * 3);
    std::uint8_t* rows[3] = {planes.data(), planes.data() + width, planes.data() + 2 * width};
    while (in.output_scanline < in.output_height) {
        JDIMENSION got = 0;
        if (!Guard(decoder_.errors(), [&] { got = batch.Read(in); })) {
            failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
            return Decoded::DecodeFailed;
        }
        for (JDIMENSION r = 0; r < got; ++r) {
            toSrgb_(batch.pointers[r], srgb.data(), width);
            RgbRowToYcc(srgb.data(), width, rows[0], rows[1], rows[2]);
            for (std::size_t p = 0; p < 3; ++p) {
                if (!resamplers[p]->PushRow(rows[p])) {
                    return Decoded::WriteFailed;
                }
            }
        }
    }
    return Decoded::Whole;
}

// Reading to the end marker catches damage after the last row.
bool JpegColourSource::Finish() {
    DecodeFailure failure;
    if (!decoder_.Finish(failure)) {
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, failure);
        return false;
    }
    return true;
}

}  // namespace pixcinch::jpeg
