#pragma once

// Where the resampler puts each plane's new samples on the decoded ones, so
// that the colour planes stay on the luma whatever the sizes' parity, the
// decode scale and the picture's turn.

#include <utility>

#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/resampler.h"
#include "core/codec/shrink/shrink_plan.h"

namespace pixcinch::jpeg {

// The axes, across and then down as the source lies stored, on which plane
// `p` of the decoder (`in`, started) is resampled onto plane `p` of the
// encoder (`enc`, set up; its planes upright). Interleaved pixels (a plan
// not planar) are one plane, the whole picture.
std::pair<Axis, Axis> PlaneAxes(const jpeg_decompress_struct& in, const jpeg_compress_struct& enc,
                                const ShrinkPlan& plan, int p);

// The same for a source whose planes all cover the whole upright picture
// (`width` x `height` samples each): a decoded picture's YCbCr.
std::pair<Axis, Axis> WholePlaneAxes(int width, int height, const jpeg_compress_struct& enc,
                                     const ShrinkPlan& plan, int p);

// The same for whole planes as the source lies stored, turned upright by
// `plan.orientation`: `across` x `down` of their samples, a fraction where a
// DCT scale leaves part of one (a JPEG decoded to pixels for its colours).
std::pair<Axis, Axis> StoredWholePlaneAxes(double across, double down,
                                           const jpeg_compress_struct& enc, const ShrinkPlan& plan,
                                           int p);
// The same for a plane at half the resolution of a `width` x `height`
// picture both ways, its samples centred on the four they cover as a
// JPEG's are: a WebP's colour.
std::pair<Axis, Axis> HalfPlaneAxes(int width, int height, const jpeg_compress_struct& enc,
                                    const ShrinkPlan& plan, int p);

}  // namespace pixcinch::jpeg
