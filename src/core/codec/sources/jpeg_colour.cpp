// Which JPEGs need their colours converted, the conversion through lcms2,
// and their shrink.

#include "core/codec/sources/jpeg_colour.h"

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/colour.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/atomic_file.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/shrink/shrink_run.h"
#include "core/codec/sources/jpeg_colour_source.h"
#include "core/codec/sources/press_profile.h"

namespace pixcinch::codec {
namespace {

using jpeg::RowToSrgb;

struct ContextFree {
    void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
struct TransformFree {
    void operator()(void* t) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); }
};
using Context = std::unique_ptr<_cmsContext_struct, ContextFree>;
using Profile = std::unique_ptr<void, ProfileClose>;
using Transform = std::unique_ptr<void, TransformFree>;

// One picture's way into sRGB, made once for every attempt of its shrink.
struct Conversion {
    Context context;
    Transform transform;
    std::string note;  // a profile that could not be used, for the error stream
    RowToSrgb row;
};

Profile Opened(cmsContext context, const std::uint8_t* bytes, std::size_t size,
               cmsUInt32Number space) {
    Profile profile(cmsOpenProfileFromMemTHR(context, bytes, cmsUInt32Number(size)));
    // As a number: the header's four bytes may be any.
    if (profile && std::uint32_t(cmsGetColorSpace(profile.get())) != space)
        profile.reset();
    return profile;
}

// lcms2 runs a transform on one pixel format; the rows come in it.
bool Connect(Conversion& conversion, cmsHPROFILE input, cmsUInt32Number format,
             cmsUInt32Number flags) {
    Profile srgb(cmsCreate_sRGBProfileTHR(conversion.context.get()));
    if (!srgb)
        return false;
    conversion.transform.reset(cmsCreateTransformTHR(
        conversion.context.get(), input, format, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, flags));
    if (!conversion.transform)
        return false;
    cmsHTRANSFORM transform = conversion.transform.get();
    conversion.row = [transform](const std::uint8_t* decoded, std::uint8_t* srgb, int pixels) {
        cmsDoTransform(transform, decoded, srgb, cmsUInt32Number(pixels));
    };
    return true;
}

// A CMYK or YCCK picture: through its own CMYK profile, else the press
// profile. Adobe's programs store CMYK inverted (0 is full ink) and say so
// with their marker; libjpeg hands the values back as stored. Black point
// compensation maps the press's deepest black, a dark grey in sRGB, onto
// sRGB's black, as the programs that separated the picture show it.
bool ConnectCmyk(Conversion& conversion, const std::vector<std::uint8_t>& icc, bool inverted) {
    cmsContext context = conversion.context.get();
    const cmsUInt32Number format = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (!icc.empty()) {
        Profile own = Opened(context, icc.data(), icc.size(), cmsSigCmykData);
        if (own && Connect(conversion, own.get(), format, flags))
            return true;
        conversion.note =
            "its CMYK colour profile cannot be used: read through the press profile instead";
    }
    const std::span<const std::uint8_t> press = PressProfile();
    Profile profile = Opened(context, press.data(), press.size(), cmsSigCmykData);
    return profile && Connect(conversion, profile.get(), format, flags);
}

// An RGB picture whose profile is not sRGB in effect (IsSrgbProfile).
bool ConnectRgb(Conversion& conversion, const std::vector<std::uint8_t>& icc) {
    Profile own = Opened(conversion.context.get(), icc.data(), icc.size(), cmsSigRgbData);
    return own && Connect(conversion, own.get(), TYPE_RGB_8, 0);
}

// The conversion a JPEG needs, from its header; none for a picture the
// codec's own path takes (its colours sRGB already, grey, or a header the
// codec refuses and says why).
std::unique_ptr<Conversion> ConversionFor(const jpeg::InputFile& input, std::string& note) {
    jpeg::Decoder decoder(input.Rewound());
    jpeg::DecodeFailure failure;
    if (!decoder.ReadHeader(failure))
        return nullptr;
    const jpeg_decompress_struct& in = decoder.info();
    const bool cmyk = in.num_components == 4 &&
                      (in.jpeg_color_space == JCS_CMYK || in.jpeg_color_space == JCS_YCCK);
    const bool rgb = in.num_components == 3 &&
                     (in.jpeg_color_space == JCS_YCbCr || in.jpeg_color_space == JCS_RGB);
    const std::vector<std::uint8_t> icc = decoder.IccProfile();
    if (!cmyk && (!rgb || icc.empty() || IsSrgbProfile(icc)))
        return nullptr;
    auto conversion = std::make_unique<Conversion>();
    conversion->context.reset(cmsCreateContext(nullptr, nullptr));
    const bool connected =
        conversion->context &&
        (cmyk ? ConnectCmyk(*conversion, icc, in.saw_Adobe_marker) : ConnectRgb(*conversion, icc));
    note = conversion->note;
    return connected ? std::move(conversion) : nullptr;
}

bool Judged(const jpeg::Sizing& sizing) {
    if (sizing.pixels)
        return sizing.horizontal >= 1 && sizing.vertical >= 1;
    return sizing.horizontal >= 1 && sizing.horizontal <= 100 && sizing.vertical >= 1 &&
           sizing.vertical <= 100;
}

jpeg::ShrinkResult Shrink(const jpeg::InputFile& input, const Conversion& conversion,
                          const std::string& outputPath, const jpeg::Sizing& sizing) {
    jpeg::AtomicFile out(outputPath);
    if (!out.error().empty()) {
        return jpeg::Failure<jpeg::ShrinkResult>(
            jpeg::Problem::WriteFailed, "the new picture could not be written: " + out.error());
    }
    // No copy of the picture's own bytes or coefficients: those are the
    // colours that would not show.
    const RowToSrgb& row = conversion.row;
    const jpeg::Original original{input.bytes, nullptr, [&input, &row] {
                                      return std::make_unique<jpeg::JpegColourSource>(input, row);
                                  }};
    return jpeg::RunShrink(original, out, sizing, false, 0, 0);
}

// As every JPEG, the new picture is no larger than the original: the quality
// ladder goes down until it fits. The original's bytes are never copied, so
// a picture no quality makes smaller (which needs an original smaller than
// the shrink's own lowest quality writes, its profile left out) is refused
// with the ladder's words.
std::optional<jpeg::ShrinkResult> ShrinkInSrgb(const std::string& inputPath,
                                               const std::string& outputPath,
                                               const jpeg::Sizing& sizing) {
    if (!Judged(sizing))
        return std::nullopt;
    jpeg::InputFile input = jpeg::OpenJpegInput(inputPath);
    if (input.problem != jpeg::Problem::None)
        return std::nullopt;
    std::string note;
    const std::unique_ptr<Conversion> conversion = ConversionFor(input, note);
    if (!conversion)
        return std::nullopt;
    jpeg::ShrinkResult result = Shrink(input, *conversion, outputPath, sizing);
    if (!note.empty())
        result.libraryMessage += (result.libraryMessage.empty() ? "" : "; ") + note;
    return result;
}

}  // namespace

std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgb(const std::string& inputPath,
                                                   const std::string& outputPath,
                                                   int horizontalPercent, int verticalPercent,
                                                   DetailsRule details) {
    return ShrinkInSrgb(inputPath, outputPath,
                        {false, horizontalPercent, verticalPercent, details});
}

std::optional<jpeg::ShrinkResult> ShrinkJpegInSrgbToSize(const std::string& inputPath,
                                                         const std::string& outputPath, int width,
                                                         int height, DetailsRule details) {
    return ShrinkInSrgb(inputPath, outputPath, {true, width, height, details});
}

}  // namespace pixcinch::codec
