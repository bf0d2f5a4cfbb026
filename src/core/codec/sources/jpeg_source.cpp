// Decoding a JPEG for a shrink: planes on a thread of their own, or
// interleaved rows on the caller's.

#include "core/codec/sources/jpeg_source.h"

#include "core/codec/input/codec_results.h"
#include "core/codec/shrink/plane_geometry.h"
#include "core/codec/sources/decode_rows.h"

namespace pixcinch::jpeg {

// Decode is not given the plan, so the two choices it depends on are kept here. Plan must
// therefore run before Decode, and before Start, as decompression begins with the settings then in
// the decoder.
ShrinkResult JpegSource::Plan(const Sizing& sizing, ShrinkPlan& plan) {
    const ShrinkResult planned = PlanShrink(decoder_, file_, sizing, plan);
    planar_ = plan.planar;
    invertCmyk_ = plan.invertCmyk;
    return planned;
}

bool JpegSource::Start() {
    jpeg_decompress_struct& in = decoder_.info();
    if (!Guard(decoder_.errors(), [&] { jpeg_start_decompress(&in); })) {
        // The reason is stored because only a bool goes back; the caller gets it from Failed.
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<Resampler>> JpegSource::Resamplers(const jpeg_compress_struct& enc,
                                                               const ShrinkPlan& plan,
                                                               UprightRoute& route) {
    const jpeg_decompress_struct& in = decoder_.info();
    std::vector<std::unique_ptr<Resampler>> resamplers;
    // Interleaved pixels need a single resampler that handles all channels together and feeds
    // plane 0 of the route. The callbacks hold `route` by reference, so it must outlive the
    // resamplers.
    if (!plan.planar) {
        const auto [across, down] = PlaneAxes(in, enc, plan, 0);
        resamplers.push_back(std::make_unique<Resampler>(
            int(in.output_width), int(in.output_height), plan.storedTargetW, plan.storedTargetH,
            plan.layout.channels, across, down,
            [&route](const std::uint8_t* row) { return route.Push(0, row); }));
        return resamplers;
    }
    // One resampler for each component, in component order, since DecodePlanes picks them by the
    // same index. Each starts from its own plane's size: at full scale, a 1000 × 750 picture with
    // chroma halved both ways has chroma planes of 500 × 375.
    for (int p = 0; p < in.num_components; ++p) {
        const jpeg_component_info& source = in.comp_info[p];
        const auto [across, down] = PlaneAxes(in, enc, plan, p);
        resamplers.push_back(std::make_unique<Resampler>(
            int(source.downsampled_width), int(source.downsampled_height), route.storedWidth(p),
            route.storedHeight(p), 1, across, down,
            [&route, p](const std::uint8_t* row) { return route.Push(p, row); }));
    }
    return resamplers;
}

Decoded JpegSource::Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) {
    const Decoded decoded = planar_ ? DecodePlanes(resamplers) : DecodeRows(*resamplers.front());
    // Only a decoding failure is recorded. After WriteFailed the decoder has nothing to report,
    // and `failed_` stays as it was.
    if (decoded == Decoded::DecodeFailed) {
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, decoder_.Failure());
    }
    return decoded;
}

// Reading to the end marker catches damage after the last row.
bool JpegSource::Finish() {
    DecodeFailure failure;
    if (!decoder_.Finish(failure)) {
        failed_ = DecodeFailureFor<ShrinkResult>(decoder_, file_, failure);
        return false;
    }
    return true;
}

// Decodes on the decoding thread, an iMCU row of planes at a time.
Decoded JpegSource::DecodePlanes(std::vector<std::unique_ptr<Resampler>>& resamplers) {
    jpeg_decompress_struct& in = decoder_.info();
    RawDecodeThread decoding(in, decoder_.errors());
    // Counts the rows passed on for each plane, because raw data comes in whole iMCU rows and the
    // last one may run past the picture. A plane 750 rows high arriving 16 at a time comes in 47
    // calls, 752 rows, and the last 2 are dropped.
    std::vector<int> rowsOut(std::size_t(in.num_components), 0);
    while (RawRows* rows = decoding.Next()) {
        for (std::size_t p = 0; p < rows->components.size(); ++p) {
            const RawRows::Component& plane = rows->components[p];
            for (int r = 0; r < plane.rowsPerCall && rowsOut[p] < plane.height; ++r) {
                ++rowsOut[p];
                if (!resamplers[p]->PushRow(plane.pointers[std::size_t(r)])) {
                    return Decoded::WriteFailed;
                }
            }
        }
        // Handed back only when the rows of every plane have been pushed, as the row pointers
        // belong to this block.
        decoding.Done(rows);
    }
    // Next returns null at the end and after a failure alike, so the thread is asked which it was.
    return decoding.failed() ? Decoded::DecodeFailed : Decoded::Whole;
}

// Decodes here, a few interleaved rows at a time.
Decoded JpegSource::DecodeRows(Resampler& resampler) {
    jpeg_decompress_struct& in = decoder_.info();
    RowBatch batch(in);
    while (in.output_scanline < in.output_height) {
        JDIMENSION got = 0;
        // A read may give fewer rows than the batch can hold, so only `got` rows are passed on.
        if (!Guard(decoder_.errors(), [&] { got = batch.Read(in); })) {
            return Decoded::DecodeFailed;
        }
        for (JDIMENSION r = 0; r < got; ++r) {
            std::uint8_t* row = batch.pointers[r];
            if (invertCmyk_) {
                // Without an Adobe marker CMYK is stored plainly; the writer
                // always adds the marker, which declares it inverted.
                for (std::size_t i = 0; i < batch.rowBytes; ++i) {
                    // All four channels are turned over alike, in the batch's own memory: 30
                    // becomes 225.
                    row[i] = std::uint8_t(255 - row[i]);
                }
            }
            if (!resampler.PushRow(row)) {
                return Decoded::WriteFailed;
            }
        }
    }
    return Decoded::Whole;
}

}  // namespace pixcinch::jpeg
