#pragma once

// A decoded picture (PNG, WebP, HEIF...) as a shrink's source: its upright
// RGB rows turned into full-resolution YCbCr planes, one row at a time on
// the caller's thread, which the resampler then brings to the new size,
// the colour to half of it.

#include <cstdint>

#include "core/codec/sources/picture_source.h"
#include "core/jpeg/decoded_picture.h"

namespace pixcinch::jpeg {

class DecodedSource final : public PictureSource {
public:
    explicit DecodedSource(const DecodedPicture& picture) : picture_(picture) {}

    ShrinkResult Plan(const Sizing& sizing, ShrinkPlan& plan) override;
    J_COLOR_SPACE PlaneSpace() const override { return JCS_YCbCr; }
    bool Start() override { return true; }
    std::vector<std::unique_ptr<Resampler>> Resamplers(const jpeg_compress_struct& enc,
                                                       const ShrinkPlan& plan,
                                                       UprightRoute& route) override;
    Decoded Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) override;
    bool Finish() override { return true; }
    ShrinkResult Failed() override { return ShrinkResult{}; }
    std::string ToleratedWarning() const override { return {}; }

private:
    const DecodedPicture& picture_;
};

// What every decoded picture's source shares, whether its rows are held
// whole or still arriving: its plan from the upright size (the values in
// `icc`, carried into the new picture; of its details in `exif`, the TIFF
// structure, what the rule keeps), and its three full-resolution planes'
// resamplers.
ShrinkResult PlanDecodedPicture(int width, int height, const std::vector<std::uint8_t>& icc,
                                const std::vector<std::uint8_t>& exif, const Sizing& sizing,
                                ShrinkPlan& plan);
std::vector<std::unique_ptr<Resampler>> DecodedResamplers(int width, int height,
                                                          const jpeg_compress_struct& enc,
                                                          const ShrinkPlan& plan,
                                                          UprightRoute& route);

// The requests a decoded picture's shrink refuses before any pixel: a
// failure, or ok.
ShrinkResult PercentagesRefused(int horizontalPercent, int verticalPercent);
ShrinkResult SizeRefused(int width, int height);

// One row of RGB to Y, Cb and Cr as JFIF defines them, in libjpeg's fixed
// point, so a decoded picture's planes are what libjpeg's own conversion
// would have given.
void RgbRowToYcc(const std::uint8_t* rgb, int width, std::uint8_t* y, std::uint8_t* cb,
                 std::uint8_t* cr);

}  // namespace pixcinch::jpeg
