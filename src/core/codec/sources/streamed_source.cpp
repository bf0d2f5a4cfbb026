// Shrinking a picture while it is decoded.

#include "core/codec/sources/streamed_source.h"

#include <cstdint>
#include <limits>

#include "core/codec/input/codec_results.h"
#include "core/codec/shrink/plane_geometry.h"
#include "core/codec/shrink/shrink_run.h"
#include "core/codec/sources/decoded_source.h"
#include "core/codec/sources/streamed_shrink.h"

namespace pixcinch::jpeg {
namespace {

// Feeds a picture's rows to the shrink while its decoder is still producing them. Both entry
// points refuse bad numbers first, then meet in Streamed, which opens the output and gives
// RunShrink a factory for the source. That source plans from the decoder's size and Exif, drains
// its strips into one resampler per plane, and reports the decoder's own reason when it failed. It
// holds only a reference to the DecodingThread, which must outlive the run.
constexpr std::int64_t kAnySize = std::numeric_limits<std::int64_t>::max() / 4;

ShrinkResult Streamed(codec::DecodingThread& decoding, const std::string& outputPath,
                      const Sizing& sizing) {
    AtomicFile out(outputPath);
    if (!out.error().empty()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + out.error());
    }
    const Original original{kAnySize, nullptr,
                            [&decoding] { return std::make_unique<StreamedSource>(decoding); }};
    return RunShrink(original, out, sizing, false, 0, 0);
}

}  // namespace

ShrinkResult StreamedSource::Plan(const Sizing& sizing, ShrinkPlan& plan) {
    const int width = decoding_.width(), height = decoding_.height();
    // The cast comes before the multiplication: 70,000 by 70,000 is 4,900,000,000, more than a
    // 32-bit int holds.
    if (width < 1 || height < 1 || std::int64_t(width) * height > kMaxPixels) {
        return Failure<ShrinkResult>(Problem::Damaged, "the picture could not be decoded");
    }
    return PlanDecodedPicture(width, height, {}, decoding_.exif(), sizing, plan);
}

std::vector<std::unique_ptr<Resampler>> StreamedSource::Resamplers(const jpeg_compress_struct& enc,
                                                                   const ShrinkPlan& plan,
                                                                   UprightRoute& route) {
    const int width = decoding_.width(), height = decoding_.height();
    if (!decoding_.halfColour()) {
        return DecodedResamplers(width, height, enc, plan, route);
    }
    std::vector<std::unique_ptr<Resampler>> resamplers;
    for (int p = 0; p < 3; ++p) {
        const auto [across, down] = p == 0 ? WholePlaneAxes(width, height, enc, plan, p)
                                           : HalfPlaneAxes(width, height, enc, plan, p);
        // Halved colour rounds up so that an odd edge keeps its sample: 101 pixels across have 51
        // colour samples.
        const int sourceWidth = p == 0 ? width : (width + 1) / 2;
        const int sourceHeight = p == 0 ? height : (height + 1) / 2;
        // Decode finds each resampler by its plane number, so the order here matters. The callback
        // refers to the route, which must outlive the resamplers.
        resamplers.push_back(std::make_unique<Resampler>(
            sourceWidth, sourceHeight, route.storedWidth(p), route.storedHeight(p), 1, across, down,
            [&route, p](const std::uint8_t* row) { return route.Push(p, row); }));
    }
    return resamplers;
}

Decoded StreamedSource::Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) {
    int row = 0;
    while (const codec::YccStrip* strip = decoding_.Next()) {
        // A strip that does not start where the last one ended stops the run, as a refused row
        // does.
        bool pushed = strip->first == row;
        for (int p = 0; pushed && p < 3; ++p) {
            for (int r = 0; pushed && r < strip->RowsOf(p); ++r) {
                pushed = resamplers[std::size_t(p)]->PushRow(strip->Row(p, r));
            }
        }
        row += strip->rows;
        // Handed back before the early return, so that a failed push gives the strip up too.
        decoding_.Done(strip);
        if (!pushed) {
            return Decoded::WriteFailed;
        }
    }
    // Running out of strips does not prove the picture whole: the rows must add up to the height
    // and the decoder must have ended well.
    if (row != decoding_.height() || !decoding_.Finish().ok()) {
        return Decoded::DecodeFailed;
    }
    return Decoded::Whole;
}

ShrinkResult StreamedSource::Failed() {
    const DecodedPicture& ended = decoding_.Finish();
    // The decoder may end well and the rows still not add up; it then has no reason to pass on.
    if (ended.ok()) {
        return Failure<ShrinkResult>(Problem::Damaged, "the picture could not be decoded");
    }
    ShrinkResult failed = Failure<ShrinkResult>(ended.problem, ended.detail);
    failed.libraryMessage = ended.libraryMessage;
    return failed;
}

ShrinkResult ShrinkStreamed(codec::DecodingThread& decoding, const std::string& outputPath,
                            int horizontalPercent, int verticalPercent, DetailsRule details) {
    if (ShrinkResult refused = PercentagesRefused(horizontalPercent, verticalPercent);
        !refused.ok()) {
        return refused;
    }
    // The leading false marks the numbers as percentages; ShrinkStreamedToSize passes true for
    // pixels.
    return Streamed(decoding, outputPath, {false, horizontalPercent, verticalPercent, details});
}

ShrinkResult ShrinkStreamedToSize(codec::DecodingThread& decoding, const std::string& outputPath,
                                  int width, int height, DetailsRule details) {
    if (ShrinkResult refused = SizeRefused(width, height); !refused.ok()) {
        return refused;
    }
    return Streamed(decoding, outputPath, {true, width, height, details});
}

}  // namespace pixcinch::jpeg
