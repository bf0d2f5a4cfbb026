// The ICC profile of a HEIF picture: copied from the file, or made with lcms2
// from its nclx primaries.
//
// Only the primaries are described: the values a 10-bit HDR picture brings
// (PQ or HLG transfer) are cut to 8 bits by libheif without tone mapping,
// and the sRGB curve is the nearest any profile here could say of them.

#include "core/codec/sources/heif_colour.h"

#include <lcms2.h>

#include <memory>

namespace pixcinch::codec {
namespace {

struct NclxRelease {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

struct ProfileRelease {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};

struct CurveRelease {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

std::vector<std::uint8_t> FileProfile(const heif_image_handle* primary) {
    std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(primary));
    if (icc.empty() ||
        heif_image_handle_get_raw_color_profile(primary, icc.data()).code != heif_error_Ok)
        return {};
    return icc;
}

// sRGB's own curve (IEC 61966-2-1), as lcms2's parametric type 4.
std::unique_ptr<cmsToneCurve, CurveRelease> SrgbCurve() {
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return std::unique_ptr<cmsToneCurve, CurveRelease>(
        cmsBuildParametricToneCurve(nullptr, 4, parameters));
}

std::vector<std::uint8_t> ProfileFromPrimaries(const heif_color_profile_nclx& nclx) {
    const cmsCIExyY white = {nclx.color_primary_white_x, nclx.color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {nclx.color_primary_red_x, nclx.color_primary_red_y, 1.0},
        {nclx.color_primary_green_x, nclx.color_primary_green_y, 1.0},
        {nclx.color_primary_blue_x, nclx.color_primary_blue_y, 1.0},
    };
    const auto curve = SrgbCurve();
    if (!curve)
        return {};
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    std::unique_ptr<void, ProfileRelease> profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return {};
    std::vector<std::uint8_t> icc(size);
    if (!cmsSaveProfileToMem(profile.get(), icc.data(), &size))
        return {};
    icc.resize(size);
    return icc;
}

}  // namespace

std::vector<std::uint8_t> ProfileOf(const heif_image_handle* primary) {
    switch (heif_image_handle_get_color_profile_type(primary)) {
        case heif_color_profile_type_rICC:
        case heif_color_profile_type_prof:
            return FileProfile(primary);
        case heif_color_profile_type_nclx:
            break;
        default:
            return {};
    }
    // Owned before the error is looked at: libheif 1.15 hands back the
    // profile it made even when it refuses the primaries' code.
    heif_color_profile_nclx* read = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(primary, &read);
    const std::unique_ptr<heif_color_profile_nclx, NclxRelease> nclx(read);
    if (error.code != heif_error_Ok || !nclx)
        return {};
    switch (nclx->color_primaries) {
        case heif_color_primaries_ITU_R_BT_709_5:
        case heif_color_primaries_unspecified:
            return {};
        default:
            return ProfileFromPrimaries(*nclx);
    }
}

}  // namespace pixcinch::codec
