#pragma once

// A JPEG whose colours are not sRGB as a shrink's source: libjpeg decodes it
// to pixels (RGB, or CMYK as stored) at the DCT scale the plan chooses, each
// row is brought into sRGB and turned into YCbCr planes, and those go
// through the resampler, the luma's choice and the trellis as a decoded
// picture's do (srgb_rows.h). The picture is never held whole: a few blocks
// of rows at a time.

#include <cstdint>
#include <cstdio>
#include <functional>

#include "core/codec/input/input_file.h"
#include "core/codec/sources/picture_source.h"

namespace pixcinch::jpeg {

// Brings `pixels` of the decoder's output (RGB, or four bytes of CMYK each,
// as libjpeg hands them) into sRGB, three bytes each.
using RowToSrgb = std::function<void(const std::uint8_t* decoded, std::uint8_t* srgb, int pixels)>;

class JpegColourSource final : public PictureSource {
public:
    // `toSrgb` outlives the source; the same for every attempt of a shrink.
    JpegColourSource(const InputFile& input, const RowToSrgb& toSrgb)
        : file_(input.Rewound()), decoder_(file_), toSrgb_(toSrgb) {}

    ShrinkResult Plan(const Sizing& sizing, ShrinkPlan& plan) override;
    J_COLOR_SPACE PlaneSpace() const override { return JCS_YCbCr; }
    bool Start() override;
    std::vector<std::unique_ptr<Resampler>> Resamplers(const jpeg_compress_struct& enc,
                                                       const ShrinkPlan& plan,
                                                       UprightRoute& route) override;
    Decoded Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) override;
    bool Finish() override;
    ShrinkResult Failed() override { return failed_; }
    std::string ToleratedWarning() const override { return decoder_.ToleratedWarning(); }

private:
    std::FILE* file_;
    Decoder decoder_;
    const RowToSrgb& toSrgb_;
    ShrinkResult failed_;
};

}  // namespace pixcinch::jpeg
