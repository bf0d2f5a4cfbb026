// The conversion to sRGB with profiles lcms2 builds in memory: a wide-gamut
// screen's (Display P3), a grey one, and profiles that cannot be used.

#include "core/codec/colour.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <vector>

using pixcinch::codec::IsSrgbProfile;
using pixcinch::codec::ToSrgb;
using pixcinch::jpeg::DecodedPicture;

namespace {

std::vector<std::uint8_t> Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

cmsToneCurve* SrgbCurve() {
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, srgb);
}

const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
const cmsCIExyYTRIPLE kSrgbPrimaries = {
    {0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}};

// An RGB profile with one curve for the three channels (freed here).
std::vector<std::uint8_t> RgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries,
                                     cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::vector<std::uint8_t> bytes = Saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// Display P3: its primaries, sRGB's transfer curve, D65.
std::vector<std::uint8_t> DisplayP3() {
    const cmsCIExyYTRIPLE primaries = {
        {0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    return RgbProfile(kD65, primaries, SrgbCurve());
}

// sRGB's curve as a table of 1024 entries, as many cameras' profiles hold it.
cmsToneCurve* TabulatedSrgbCurve() {
    cmsToneCurve* srgb = SrgbCurve();
    std::vector<cmsFloat32Number> table(1024);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = cmsEvalToneCurveFloat(srgb, cmsFloat32Number(i) / 1023.0f);
    cmsFreeToneCurve(srgb);
    return cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(table.size()), table.data());
}

DecodedPicture OnePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::vector<std::uint8_t> icc) {
    DecodedPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.rgb = {r, g, b};
    picture.icc = std::move(icc);
    return picture;
}

TEST(Colour, DisplayP3RedBecomesTheSrgbRedItLooksLike) {
    DecodedPicture picture = OnePixel(201, 60, 40, DisplayP3());
    ASSERT_TRUE(ToSrgb(picture).ok());
    EXPECT_TRUE(picture.icc.empty());
    EXPECT_NEAR(picture.rgb[0], 219, 2);
    EXPECT_NEAR(picture.rgb[1], 41, 2);
    EXPECT_NEAR(picture.rgb[2], 23, 2);
}

// Grey pixels arrive as equal RGB; a linear grey profile's mid-grey is
// sRGB's lighter 188.
TEST(Colour, GreyProfileConvertsGreyPixels) {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    std::vector<std::uint8_t> icc = Saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    DecodedPicture picture = OnePixel(128, 128, 128, icc);
    ASSERT_TRUE(ToSrgb(picture).ok());
    EXPECT_NEAR(picture.rgb[0], 188, 2);
    EXPECT_EQ(picture.rgb[0], picture.rgb[1]);
    EXPECT_EQ(picture.rgb[1], picture.rgb[2]);
}

// A profile that cannot be used is dropped: the pixels stay as they are
// (taken as sRGB) and the failure says so, for the error stream.
TEST(Colour, UnusableProfileLeavesPixelsAsSrgb) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    std::vector<std::uint8_t> unknown = DisplayP3();
    unknown[16] = 0xd2;  // a colour space lcms2 has no name for ("\xd2GB ")
    const std::vector<std::vector<std::uint8_t>> profiles = {
        std::vector<std::uint8_t>(200, 0x5a),  // damaged
        Saved(lab),                            // not for RGB pixels
        unknown,
    };
    for (const auto& icc : profiles) {
        DecodedPicture picture = OnePixel(201, 60, 40, icc);
        const pixcinch::Status status = ToSrgb(picture);
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.reason().rfind("the picture's colours are taken as sRGB: ", 0), 0u)
            << status.reason();
        EXPECT_TRUE(picture.icc.empty());
        EXPECT_EQ(picture.rgb, (std::vector<std::uint8_t>{201, 60, 40}));
    }
}

// sRGB is told by what a profile does to colours, whatever its curve's form;
// a near miss in the shadows (gamma 2.2) or the primaries is no sRGB.
TEST(Colour, SrgbIsToldByWhatTheProfileDoes) {
    const cmsCIExyY d50 = {0.3457, 0.3585, 1.0};
    const struct {
        const char* name;
        std::vector<std::uint8_t> icc;
        bool srgb;
    } cases[] = {
        {"lcms2's sRGB", Saved(cmsCreate_sRGBProfile()), true},
        {"sRGB with a tabulated curve", RgbProfile(kD65, kSrgbPrimaries, TabulatedSrgbCurve()),
         true},
        {"sRGB primaries, gamma 2.2", RgbProfile(kD65, kSrgbPrimaries, cmsBuildGamma(nullptr, 2.2)),
         false},
        {"sRGB primaries, D50 white", RgbProfile(d50, kSrgbPrimaries, SrgbCurve()), false},
        {"Display P3", DisplayP3(), false},
        {"grey", Saved(cmsCreateGrayProfile(cmsD50_xyY(), SrgbCurve())), false},
        {"damaged", std::vector<std::uint8_t>(200, 0x5a), false},
        {"none", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSrgbProfile(c.icc), c.srgb) << c.name;
}

TEST(Colour, PictureWithoutProfileIsLeftAlone) {
    DecodedPicture picture = OnePixel(1, 2, 3, {});
    EXPECT_TRUE(ToSrgb(picture).ok());
    EXPECT_EQ(picture.rgb, (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
