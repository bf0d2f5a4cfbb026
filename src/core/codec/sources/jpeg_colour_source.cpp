// Decoding a JPEG to pixels, bringing them into sRGB and into planes.

#include "core/codec/sources/jpeg_colour_source.h"

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/metadata/exif_writer.h"
#include "core/codec/shrink/plane_geometry.h"
#include "core/codec/sources/srgb_rows.h"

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
    const codec::NewDetails details = codec::DetailsToWrite(decoder_.exif(), sizing.details);
    plan.exif = details.segment;
    plan.kept = details.kept;
    // The scale a JPEG's own shrink decodes at: the same factor left to the
    // resampler, and a small picture's pixels are all that are converted.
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
    SrgbRowsThread converting(in, decoder_.errors(), toSrgb_);
    while (SrgbBlock* block = converting.Next()) {
        for (int r = 0; r < block->rows; ++r) {
            for (int p = 0; p < 3; ++p) {
                if (!resamplers[std::size_t(p)]->PushRow(block->Plane(r, p, width))) {
                    return Decoded::WriteFailed;
                }
            }
        }
        converting.Done(block);
    }
    if (converting.failed()) {
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
        return Decoded::DecodeFailed;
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
