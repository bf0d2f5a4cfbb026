#pragma once

// A picture still being decoded (decoding_thread.h) as a shrink's source:
// its YCbCr strips pushed into the resamplers as they arrive, so the shrink
// ends soon after the decoder does. A picture of another format is a JPEG
// whatever its size, so there is one attempt and the rows are read once.
// The shrink's entry points are in streamed_shrink.h.

#include <string>

#include "core/codec/sources/decoding_thread.h"
#include "core/codec/sources/picture_source.h"

namespace pixcinch::jpeg {

class StreamedSource final : public PictureSource {
public:
    explicit StreamedSource(codec::DecodingThread& decoding) : decoding_(decoding) {}

    ShrinkResult Plan(const Sizing& sizing, ShrinkPlan& plan) override;
    J_COLOR_SPACE PlaneSpace() const override { return JCS_YCbCr; }
    bool Start() override { return true; }
    std::vector<std::unique_ptr<Resampler>> Resamplers(const jpeg_compress_struct& enc,
                                                       const ShrinkPlan& plan,
                                                       UprightRoute& route) override;
    Decoded Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) override;
    bool Finish() override { return true; }
    ShrinkResult Failed() override;
    std::string ToleratedWarning() const override { return {}; }

private:
    codec::DecodingThread& decoding_;
};

}  // namespace pixcinch::jpeg
