#pragma once

// A JPEG as a shrink's source: libjpeg's decoder at the DCT scale the plan
// chooses, its planes as they are stored (YCbCr and grey) or its
// interleaved pixels (RGB- and CMYK-coded pictures).

#include <cstdio>

#include "core/codec/input/input_file.h"
#include "core/codec/sources/picture_source.h"

namespace pixcinch::jpeg {

class JpegSource final : public PictureSource {
public:
    explicit JpegSource(const InputFile& input) : file_(input.Rewound()), decoder_(file_) {}

    ShrinkResult Plan(const Sizing& sizing, ShrinkPlan& plan) override;
    J_COLOR_SPACE PlaneSpace() const override { return decoder_.info().jpeg_color_space; }
    bool Start() override;
    std::vector<std::unique_ptr<Resampler>> Resamplers(const jpeg_compress_struct& enc,
                                                       const ShrinkPlan& plan,
                                                       UprightRoute& route) override;
    Decoded Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) override;
    bool Finish() override;
    ShrinkResult Failed() override { return failed_; }
    std::string ToleratedWarning() const override { return decoder_.ToleratedWarning(); }

private:
    Decoded DecodePlanes(std::vector<std::unique_ptr<Resampler>>& resamplers);
    Decoded DecodeRows(Resampler& resampler);

    std::FILE* file_;
    Decoder decoder_;
    bool planar_ = false;
    bool invertCmyk_ = false;
    ShrinkResult failed_;
};

}  // namespace pixcinch::jpeg
