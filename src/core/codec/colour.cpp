// Colour conversion to sRGB through lcms2, in place, row block by row block.

#include "core/codec/colour.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace pixcinch::codec {
namespace {

// lcms2's own words for what it refused, kept per call (its context), not
// in a process-wide handler.
void Collect(cmsContext context, cmsUInt32Number, const char* text) {
    // The context's user data is the string ToSrgb passed to cmsCreateContext. The length is
    // tested before appending, so the text stops growing once it holds 500 bytes, though the last
    // message may carry it past that.
    auto* words = static_cast<std::string*>(cmsGetContextUserData(context));
    if (words && words->size() < 500)
        *words += (words->empty() ? "" : "; ") + std::string(text);
}

// lcms2 hands out opaque handles, so each kind gets a deleter of its own for unique_ptr. The
// context is owned by the outermost function, so it outlives the profiles and transforms made in
// it.
struct ContextFree {
    void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
struct TransformFree {
    void operator()(void* t) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); }
};

// Grey pixels arrive expanded to RGB; a grey profile reads one of the three.
void ConvertGrey(cmsHTRANSFORM transform, jpeg::DecodedPicture& picture) {
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    constexpr std::size_t kBlock = 1 << 16;
    // One byte comes in and three go out for each pixel, so converting in place would overwrite
    // samples not yet read. A block's samples are set aside here first: 100,000 pixels go as
    // 65,536 and then 34,464.
    std::vector<std::uint8_t> grey(std::min(pixels, kBlock));
    for (std::size_t start = 0; start < pixels; start += kBlock) {
        const std::size_t count = std::min(kBlock, pixels - start);
        std::uint8_t* rgb = picture.rgb.data() + start * 3;
        for (std::size_t i = 0; i < count; ++i)
            grey[i] = rgb[i * 3];
        cmsDoTransform(transform, grey.data(), rgb, cmsUInt32Number(count));
    }
}

// Input and output both take three bytes a pixel, so lcms2 can write over what it reads. The
// blocks also keep each count well within cmsUInt32Number.
void ConvertRgb(cmsHTRANSFORM transform, jpeg::DecodedPicture& picture) {
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    constexpr std::size_t kBlock = 1 << 20;
    for (std::size_t start = 0; start < pixels; start += kBlock) {
        std::uint8_t* rgb = picture.rgb.data() + start * 3;
        cmsDoTransform(transform, rgb, rgb, cmsUInt32Number(std::min(kBlock, pixels - start)));
    }
}

// Every failure returns before the first pixel is written, so ToSrgb can keep the picture as it
// was.
Status Convert(cmsContext context, jpeg::DecodedPicture& picture) {
    std::unique_ptr<void, ProfileClose> input(
        cmsOpenProfileFromMemTHR(context, picture.icc.data(), cmsUInt32Number(picture.icc.size())));
    if (!input)
        return Status::Failure("its colour profile is damaged");
    // As a number: the header's four bytes may be any, and a value outside
    // lcms2's list is no valid C++ enumerator.
    const auto space = std::uint32_t(cmsGetColorSpace(input.get()));
    if (space != cmsSigRgbData && space != cmsSigGrayData)
        return Status::Failure("its colour profile is not for RGB or grey pixels");
    std::unique_ptr<void, ProfileClose> srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb)
        return Status::Failure("no sRGB profile could be made");
    const bool grey = space == cmsSigGrayData;
    std::unique_ptr<void, TransformFree> transform(
        cmsCreateTransformTHR(context, input.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(),
                              TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform)
        return Status::Failure("its colour profile cannot be used");
    if (grey)
        ConvertGrey(transform.get(), picture);
    else
        ConvertRgb(transform.get(), picture);
    return Status::Ok();
}

// The grid of 8-bit values the profile is tried on, and how far from
// sRGB's colour each may land: under half the smallest difference an eye
// tells apart side by side (about 2.3).
constexpr int kGridSteps = 16;
constexpr double kMostDeltaE = 1.0;

// Takes RGB triples to CIELAB through the profile, or returns an empty vector if no transform can
// be made. Optimisation is off so that the profile's own curves are evaluated, not a precalculated
// approximation that could blur a small delta E.
std::vector<cmsCIELab> AsLab(cmsContext context, cmsHPROFILE profile,
                             const std::vector<std::uint8_t>& rgb) {
    std::unique_ptr<void, ProfileClose> lab(cmsCreateLab4ProfileTHR(context, nullptr));
    std::unique_ptr<void, TransformFree> transform;
    if (lab)
        transform.reset(cmsCreateTransformTHR(context, profile, TYPE_RGB_8, lab.get(), TYPE_Lab_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    if (!transform)
        return {};
    std::vector<cmsCIELab> colours(rgb.size() / 3);
    cmsDoTransform(transform.get(), rgb.data(), colours.data(), cmsUInt32Number(colours.size()));
    return colours;
}

bool ActsAsSrgb(cmsContext context, const std::vector<std::uint8_t>& icc) {
    std::unique_ptr<void, ProfileClose> input(
        cmsOpenProfileFromMemTHR(context, icc.data(), cmsUInt32Number(icc.size())));
    if (!input || std::uint32_t(cmsGetColorSpace(input.get())) != cmsSigRgbData)
        return false;
    std::unique_ptr<void, ProfileClose> srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb)
        return false;
    // Levels are multiples of 17, from 0 to 255: level 7 gives 7 * 255 / 15 = 119. The 16 * 16 *
    // 16 = 4096 colours fill 12,288 bytes.
    std::vector<std::uint8_t> grid;
    for (int r = 0; r < kGridSteps; ++r)
        for (int g = 0; g < kGridSteps; ++g)
            for (int b = 0; b < kGridSteps; ++b)
                for (int level : {r, g, b})
                    grid.push_back(std::uint8_t(level * 255 / (kGridSteps - 1)));
    const std::vector<cmsCIELab> theirs = AsLab(context, input.get(), grid);
    const std::vector<cmsCIELab> ours = AsLab(context, srgb.get(), grid);
    if (theirs.empty() || theirs.size() != ours.size())
        return false;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        // Written as a negated <= so that a NaN from an odd profile counts as a mismatch; with >
        // it would pass.
        if (!(cmsDeltaE(&theirs[i], &ours[i]) <= kMostDeltaE))
            return false;
    }
    return true;
}

}  // namespace

// No error handler is set on this context, so a refused profile just gives false.
bool IsSrgbProfile(const std::vector<std::uint8_t>& icc) {
    if (icc.empty())
        return false;
    std::unique_ptr<_cmsContext_struct, ContextFree> context(cmsCreateContext(nullptr, nullptr));
    return context && ActsAsSrgb(context.get(), icc);
}

Status ToSrgb(jpeg::DecodedPicture& picture) {
    if (picture.icc.empty())
        return Status::Ok();
    // The context keeps a pointer to words, so words is declared first and destroyed last.
    std::string words;
    std::unique_ptr<_cmsContext_struct, ContextFree> context(cmsCreateContext(nullptr, &words));
    Status result = Status::Failure("no colour context could be made");
    if (context) {
        cmsSetLogErrorHandlerTHR(context.get(), Collect);
        result = Convert(context.get(), picture);
    }
    // Cleared on failure too, so that a second call can't convert the pixels twice or report the
    // same profile again.
    picture.icc.clear();
    if (!result.ok())
        return Status::Failure("the picture's colours are taken as sRGB: " + result.reason() +
                               (words.empty() ? "" : " (lcms2: " + words + ")"));
    return result;
}

}  // namespace pixcinch::codec
