// Shrinking a decoded picture: its planes, and the shrink's entry points for it.

#include "core/codec/sources/decoded_source.h"

#include <memory>
#include <vector>

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/metadata/exif_writer.h"
#include "core/codec/shrink/plane_geometry.h"
#include "core/codec/shrink/shrink_run.h"
#include "core/jpeg/shrink_decoded.h"

namespace pixcinch::jpeg {
namespace {

// Shrinks a picture already decoded to RGB. The two public entry points check the requested
// numbers, then ShrinkDecodedPicture checks the picture, opens the output and gives RunShrink a
// factory for a DecodedSource. That source plans the new picture, builds one resampler for each
// YCbCr plane, and in Decode converts one RGB row at a time and pushes it into all three. The
// resamplers send their finished rows to the UprightRoute. The source only refers to the caller's
// pixels, so the picture must outlive the run.
constexpr int kFixedBits = 16;
// Half of the fixed-point unit, added before the shift so that luma rounds to the nearest value
// instead of down.
constexpr std::int32_t kHalf = 1 << (kFixedBits - 1);
// Moves the signed colour differences up to be centred on 128, which also keeps the sums from
// going negative before the shift.
constexpr std::int32_t kCentre = 128 << kFixedBits;

// A picture whose rows do not match its size is refused, not read past.
ShrinkResult Judged(const DecodedPicture& picture) {
    if (!picture.ok()) {
        ShrinkResult failed = Failure<ShrinkResult>(picture.problem, picture.detail);
        failed.libraryMessage = picture.libraryMessage;
        return failed;
    }
    const std::int64_t pixels = std::int64_t(picture.width) * picture.height;
    // The sizes are tested first, so a negative product is never cast to an unsigned size. The
    // byte count must match exactly: a 4 x 2 picture holds 24 bytes, no more and no fewer.
    if (picture.width < 1 || picture.height < 1 || pixels > kMaxPixels ||
        picture.rgb.size() != std::size_t(pixels) * 3) {
        return Failure<ShrinkResult>(Problem::Damaged, "the picture could not be decoded");
    }
    return ShrinkResult{};
}

ShrinkResult ShrinkDecodedPicture(const DecodedPicture& picture, std::int64_t originalBytes,
                                  const std::string& outputPath, const Sizing& sizing) {
    // Judged before the output is opened, so a bad picture is refused without touching the output
    // path.
    if (ShrinkResult judged = Judged(picture); !judged.ok()) {
        return judged;
    }
    AtomicFile out(outputPath);
    if (!out.error().empty()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + out.error());
    }
    const Original original{originalBytes, nullptr,
                            [&picture] { return std::make_unique<DecodedSource>(picture); }};
    return RunShrink(original, out, sizing, false, 0, 0);
}

}  // namespace

void RgbRowToYcc(const std::uint8_t* rgb, int width, std::uint8_t* y, std::uint8_t* cb,
                 std::uint8_t* cr) {
    for (int x = 0; x < width; ++x, rgb += 3) {
        const std::int32_t r = rgb[0], g = rgb[1], b = rgb[2];
        // The three weights add up to 65536, so a grey pixel keeps its value and white gives
        // exactly 255.
        y[x] = std::uint8_t((19595 * r + 38470 * g + 7471 * b + kHalf) >> kFixedBits);
        // These weights add up to zero, so grey gives 128. The - 1 matters at the top: pure blue
        // comes to 16777215, which shifts down to 255, while one more would give 256 and wrap to 0
        // in the byte. Pure red does the same for Cr below.
        cb[x] =
            std::uint8_t((-11059 * r - 21709 * g + 32768 * b + kCentre + kHalf - 1) >> kFixedBits);
        cr[x] =
            std::uint8_t((32768 * r - 27439 * g - 5329 * b + kCentre + kHalf - 1) >> kFixedBits);
    }
}

// Fills the plan from the size and metadata alone, without needing pixels, so it also serves a
// picture whose rows are still to come. On a failure the plan is left partly filled and must not
// be used.
ShrinkResult PlanDecodedPicture(int width, int height, const std::vector<std::uint8_t>& icc,
                                const std::vector<std::uint8_t>& exif, const Sizing& sizing,
                                ShrinkPlan& plan) {
    plan.layout = Layout{JCS_RGB, JCS_YCbCr, 3};
    plan.planar = true;
    plan.orientation = Orientation::Normal;  // decoders hand the picture upright
    if (ShrinkResult sized = PlanSizes(sizing, width, height, plan); !sized.ok()) {
        return sized;
    }
    // The values are in this profile; the new picture carries it, as a
    // JPEG's own profile is carried.
    plan.icc = icc;
    const codec::NewDetails details = codec::DetailsToWrite(exif, sizing.details);
    plan.exif = details.segment;
    plan.kept = details.kept;
    // Counts three samples a pixel of the new picture, not the old one: a 1000 x 800 target counts
    // as 2,400,000. The product is widened to 64 bits first so that large targets do not overflow.
    plan.optimise = std::int64_t(plan.targetW) * plan.targetH * 3 <= kOptimisedOutputLimit;
    plan.ownCoefficients = plan.optimise;
    return ShrinkResult{};
}

// All three resamplers take the full width and height, because the RGB conversion does not
// subsample; any colour reduction happens in the resampling, through the plane's own axes and
// stored size. Each callback keeps a reference to the route, which must outlive the resamplers,
// and its own copy of the plane number.
std::vector<std::unique_ptr<Resampler>> DecodedResamplers(int width, int height,
                                                          const jpeg_compress_struct& enc,
                                                          const ShrinkPlan& plan,
                                                          UprightRoute& route) {
    std::vector<std::unique_ptr<Resampler>> resamplers;
    for (int p = 0; p < 3; ++p) {
        const auto [across, down] = WholePlaneAxes(width, height, enc, plan, p);
        resamplers.push_back(std::make_unique<Resampler>(
            width, height, route.storedWidth(p), route.storedHeight(p), 1, across, down,
            [&route, p](const std::uint8_t* row) { return route.Push(p, row); }));
    }
    return resamplers;
}

// Both limits are inclusive, so 100 passes and keeps that side's full scale.
ShrinkResult PercentagesRefused(int horizontalPercent, int verticalPercent) {
    if (horizontalPercent < 1 || horizontalPercent > 100 || verticalPercent < 1 ||
        verticalPercent > 100) {
        return Failure<ShrinkResult>(Problem::BadRequest,
                                     "the percentages must be between 1 and 100");
    }
    return ShrinkResult{};
}

// Only the lower bound is tested here; the picture's own size is not known to this check.
ShrinkResult SizeRefused(int width, int height) {
    if (width < 1 || height < 1) {
        return Failure<ShrinkResult>(Problem::BadRequest, "the new size must be at least 1 x 1");
    }
    return ShrinkResult{};
}

// The picture is judged here too, so a source built without ShrinkDecodedPicture gets the same
// check. Decode relies on it when it steps through rgb without bounds tests.
ShrinkResult DecodedSource::Plan(const Sizing& sizing, ShrinkPlan& plan) {
    if (ShrinkResult judged = Judged(picture_); !judged.ok()) {
        return judged;
    }
    return PlanDecodedPicture(picture_.width, picture_.height, picture_.icc, picture_.exif, sizing,
                              plan);
}

std::vector<std::unique_ptr<Resampler>> DecodedSource::Resamplers(const jpeg_compress_struct& enc,
                                                                  const ShrinkPlan& plan,
                                                                  UprightRoute& route) {
    return DecodedResamplers(picture_.width, picture_.height, enc, plan, route);
}

Decoded DecodedSource::Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) {
    const std::size_t width = std::size_t(picture_.width);
    // One row of scratch space shared by the three planes: for a width of 4 it is 12 bytes, with Y
    // at 0, Cb at 4 and Cr at 8. The next picture row overwrites it.
    std::vector<std::uint8_t> planes(width * 3);
    std::uint8_t* rows[3] = {planes.data(), planes.data() + width, planes.data() + 2 * width};
    for (int r = 0; r < picture_.height; ++r) {
        RgbRowToYcc(picture_.rgb.data() + std::size_t(r) * width * 3, picture_.width, rows[0],
                    rows[1], rows[2]);
        for (int p = 0; p < 3; ++p) {
            // A refused row ends the decode at once and is reported as a failed write, since the
            // pixels are already in memory and no decoder can fail here.
            if (!resamplers[std::size_t(p)]->PushRow(rows[p])) {
                return Decoded::WriteFailed;
            }
        }
    }
    return Decoded::Whole;
}

ShrinkResult ShrinkDecoded(const DecodedPicture& picture, std::int64_t originalBytes,
                           const std::string& outputPath, int horizontalPercent,
                           int verticalPercent, DetailsRule details) {
    if (ShrinkResult refused = PercentagesRefused(horizontalPercent, verticalPercent);
        !refused.ok()) {
        return refused;
    }
    // The leading false marks the two numbers as percentages; ShrinkDecodedToSize passes true to
    // mark them as pixels.
    return ShrinkDecodedPicture(picture, originalBytes, outputPath,
                                {false, horizontalPercent, verticalPercent, details});
}

ShrinkResult ShrinkDecodedToSize(const DecodedPicture& picture, std::int64_t originalBytes,
                                 const std::string& outputPath, int width, int height,
                                 DetailsRule details) {
    if (ShrinkResult refused = SizeRefused(width, height); !refused.ok()) {
        return refused;
    }
    return ShrinkDecodedPicture(picture, originalBytes, outputPath, {true, width, height, details});
}

}  // namespace pixcinch::jpeg
