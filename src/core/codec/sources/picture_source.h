#pragma once

// Where a shrink's pixels come from. A JPEG decodes at a reduced DCT size
// straight into its own planes; a picture of another format arrives decoded
// (DecodedPicture) and is turned into YCbCr planes. Either way the planes go
// through the same resampler, quantiser and writer, so every format is
// shrunk, and its size predicted, by one code path.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/resampler.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/shrink/upright_route.h"

namespace pixcinch::jpeg {

enum class Decoded { Whole, DecodeFailed, WriteFailed };

// One attempt's source, made afresh for every attempt of a shrink.
class PictureSource {
public:
    virtual ~PictureSource() = default;

    // Reads what a shrink needs before any pixel and sets the decoding up
    // for the plan: a result whose problem is None when it could.
    virtual ShrinkResult Plan(const Sizing& sizing, ShrinkPlan& plan) = 0;
    // The colour space of the planes, for a planar plan.
    virtual J_COLOR_SPACE PlaneSpace() const = 0;
    // Starts decoding; false when it failed (Failed() says why).
    virtual bool Start() = 0;
    // The resamplers that take the decoded rows, one per decoded plane, each
    // handing its rows to `route` as the picture lies stored.
    virtual std::vector<std::unique_ptr<Resampler>> Resamplers(const jpeg_compress_struct& enc,
                                                               const ShrinkPlan& plan,
                                                               UprightRoute& route) = 0;
    // Decodes every row into the resamplers.
    virtual Decoded Decode(std::vector<std::unique_ptr<Resampler>>& resamplers) = 0;
    // After the last row: false when damage came to light (Failed() says why).
    virtual bool Finish() = 0;
    // Why the last step failed.
    virtual ShrinkResult Failed() = 0;
    // A warning that cost no pixel, for the error stream, or empty.
    virtual std::string ToleratedWarning() const = 0;
};

}  // namespace pixcinch::jpeg
