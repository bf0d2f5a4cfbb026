// Matching each plane's new samples to its decoded ones by the picture's own
// extents. A plane's samples cover the picture with part of a sample to
// spare wherever its side does not divide evenly: half-resolution colour on
// an odd side, or a decode scale whose product is not whole. Matching the
// sample counts instead slid the colour off the luma, by up to a pixel
// towards the far edge; on a saturated edge that is a coloured fringe.

#include "core/codec/shrink/plane_geometry.h"

#include <cmath>

#include "core/codec/encode/raw_planes.h"

namespace pixcinch::jpeg {
namespace {

// The decoder's DCT output size for a component along one side.
int ScaledSize(const jpeg_component_info& component, bool across) {
#if JPEG_LIB_VERSION >= 70
    return across ? component.DCT_h_scaled_size : component.DCT_v_scaled_size;
#else
    (void)across;
    return component.DCT_scaled_size;
#endif
}

// How far a decoded plane reaches along one side, in its own samples.
double SourceExtent(const jpeg_decompress_struct& in, int p, bool across) {
    const jpeg_component_info& component = in.comp_info[p];
    const double side = across ? in.image_width : in.image_height;
    const int sampling = across ? component.h_samp_factor : component.v_samp_factor;
    const int most = across ? in.max_h_samp_factor : in.max_v_samp_factor;
    return side * sampling * ScaledSize(component, across) / (double(most) * DCTSIZE);
}

// How far an upright plane of the new picture reaches, in its own samples.
double UprightTargetExtent(const jpeg_compress_struct& enc, const ShrinkPlan& plan, int p,
                           bool across) {
    const jpeg_component_info& component = enc.comp_info[p];
    const double side = across ? plan.targetW : plan.targetH;
    const int sampling = across ? component.h_samp_factor : component.v_samp_factor;
    return side * sampling / LargestSampling(enc, across);
}

// The new plane holds ceil(extent) samples, the spare part of the last one
// past the picture's far edge as it is upright. Where the stored side runs
// backwards upright, that spare part comes first as the source lies.
Axis Placed(double source, double target, bool backwards) {
    const double spare = std::ceil(target) - target;
    return {source / target, backwards ? -spare : 0.0};
}

}  // namespace

std::pair<Axis, Axis> PlaneAxes(const jpeg_decompress_struct& in, const jpeg_compress_struct& enc,
                                const ShrinkPlan& plan, int p) {
    if (!plan.planar) {
        // libjpeg's own output_width, before it is rounded up.
        const double scale = double(in.scale_num) / in.scale_denom;
        return {Axis{in.image_width * scale / plan.storedTargetW, 0.0},
                Axis{in.image_height * scale / plan.storedTargetH, 0.0}};
    }
    const bool swap = SwapsAxes(plan.orientation);
    const double uprightAcross = UprightTargetExtent(enc, plan, p, true);
    const double uprightDown = UprightTargetExtent(enc, plan, p, false);
    return {Placed(SourceExtent(in, p, true), swap ? uprightDown : uprightAcross,
                   StoredAcrossRunsBackwards(plan.orientation)),
            Placed(SourceExtent(in, p, false), swap ? uprightAcross : uprightDown,
                   StoredDownRunsBackwards(plan.orientation))};
}

std::pair<Axis, Axis> WholePlaneAxes(int width, int height, const jpeg_compress_struct& enc,
                                     const ShrinkPlan& plan, int p) {
    return {Placed(width, UprightTargetExtent(enc, plan, p, true), false),
            Placed(height, UprightTargetExtent(enc, plan, p, false), false)};
}

std::pair<Axis, Axis> StoredWholePlaneAxes(double across, double down,
                                           const jpeg_compress_struct& enc, const ShrinkPlan& plan,
                                           int p) {
    const bool swap = SwapsAxes(plan.orientation);
    const double uprightAcross = UprightTargetExtent(enc, plan, p, true);
    const double uprightDown = UprightTargetExtent(enc, plan, p, false);
    return {Placed(across, swap ? uprightDown : uprightAcross,
                   StoredAcrossRunsBackwards(plan.orientation)),
            Placed(down, swap ? uprightAcross : uprightDown,
                   StoredDownRunsBackwards(plan.orientation))};
}

std::pair<Axis, Axis> HalfPlaneAxes(int width, int height, const jpeg_compress_struct& enc,
                                    const ShrinkPlan& plan, int p) {
    return {Placed(width / 2.0, UprightTargetExtent(enc, plan, p, true), false),
            Placed(height / 2.0, UprightTargetExtent(enc, plan, p, false), false)};
}

}  // namespace pixcinch::jpeg
