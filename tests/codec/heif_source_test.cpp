// The HEIF decoder on the fixtures of tests/data/heif (see SOURCES.md there):
// upright sizes from the probe and the decode, the colours where each
// quadrant should land, transparency on white, and each refusal's cause.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/codec/sources/sources.h"

namespace {

using pixcinch::codec::DecodeHeif;
using pixcinch::codec::ProbeHeif;
using pixcinch::jpeg::DecodedPicture;
using pixcinch::jpeg::Problem;

std::string Fixture(const char* name) {
    return std::string(PIXCINCH_HEIF_DATA) + "/" + name;
}

using Rgb = std::array<int, 3>;
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kWhite{255, 255, 255}, kLightBlue{127, 127, 255};

Rgb At(const DecodedPicture& picture, int x, int y) {
    const std::size_t at = (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Lossy coding moves flat colours a little; a wrong turn moves them all the way.
void ExpectNear(const Rgb& got, const Rgb& want, const std::string& where) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 24) << where << " channel " << c;
}

struct Upright {
    const char* file;
    int width, height;
    // The colours at the middle of each quadrant of the upright picture:
    // top left, top right, bottom left, bottom right.
    Rgb topLeft, topRight, bottomLeft, bottomRight;
};

class HeifUpright : public ::testing::TestWithParam<Upright> {};

TEST_P(HeifUpright, ProbeAndDecodeAgreeOnTheUprightPicture) {
    const Upright& want = GetParam();
    const auto probed = ProbeHeif(Fixture(want.file));
    ASSERT_TRUE(probed.ok()) << probed.detail << " / " << probed.libraryMessage;
    EXPECT_EQ(probed.width, want.width);
    EXPECT_EQ(probed.height, want.height);

    const DecodedPicture picture = DecodeHeif(Fixture(want.file));
    ASSERT_TRUE(picture.ok()) << picture.detail << " / " << picture.libraryMessage;
    ASSERT_EQ(picture.width, want.width);
    ASSERT_EQ(picture.height, want.height);
    ASSERT_EQ(picture.rgb.size(), std::size_t(want.width) * want.height * 3);
    EXPECT_TRUE(picture.icc.empty());  // made in sRGB, no profile
    const int w = want.width, h = want.height;
    ExpectNear(At(picture, w / 4, h / 4), want.topLeft, "top left");
    ExpectNear(At(picture, w * 3 / 4, h / 4), want.topRight, "top right");
    ExpectNear(At(picture, w / 4, h * 3 / 4), want.bottomLeft, "bottom left");
    ExpectNear(At(picture, w * 3 / 4, h * 3 / 4), want.bottomRight, "bottom right");
}

// irot 1 is a quarter turn anticlockwise: the right side comes to the top;
// imir 0 trades top and bottom (see make-fixtures.py); clap keeps the middle.
// The EXIF orientation 6 in a file without irot is not applied (see
// heif_source.cpp): the picture is shown as stored. A collection shows its
// primary picture, the first.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, HeifUpright,
    ::testing::Values(Upright{"plain.heic", 96, 64, kRed, kGreen, kBlue, kYellow},
                      Upright{"irot-90.heic", 64, 96, kGreen, kYellow, kRed, kBlue},
                      Upright{"exif-orientation-6.heic", 96, 64, kRed, kGreen, kBlue, kYellow},
                      Upright{"imir-0.heic", 96, 64, kBlue, kYellow, kRed, kGreen},
                      Upright{"clap-48x32.heic", 48, 32, kRed, kGreen, kBlue, kYellow},
                      Upright{"collection.heic", 96, 64, kRed, kGreen, kBlue, kYellow},
                      Upright{"grid-2x2.heic", 128, 128, kRed, kGreen, kBlue, kYellow},
                      Upright{"10-bit.heic", 96, 64, kRed, kGreen, kBlue, kYellow},
                      Upright{"plain.avif", 96, 64, kRed, kGreen, kBlue, kYellow},
                      Upright{"alpha.heic", 96, 64, kRed, kGreen, kLightBlue, kWhite},
                      Upright{"alpha.avif", 96, 64, kRed, kGreen, kLightBlue, kWhite}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

struct Refused {
    const char* file;
    Problem problem;
    const char* detail;
    bool probeRefuses;  // the header alone shows it
};

class HeifRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(HeifRefused, NamesTheCauseAndKeepsLibheifsWordsApart) {
    const Refused& want = GetParam();
    const DecodedPicture picture = DecodeHeif(Fixture(want.file));
    EXPECT_EQ(picture.problem, want.problem);
    EXPECT_EQ(picture.detail, want.detail);
    EXPECT_TRUE(picture.rgb.empty());
    const auto probed = ProbeHeif(Fixture(want.file));
    if (want.probeRefuses) {
        EXPECT_EQ(probed.problem, want.problem);
        EXPECT_EQ(probed.detail, want.detail);
        EXPECT_EQ(probed.width, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HeifRefused,
    ::testing::Values(
        Refused{"truncated.heic", Problem::Damaged,
                "the HEIC picture is damaged: part of its picture data is missing", true},
        Refused{"ispe-20000x20000.heic", Problem::TooLarge,
                "the picture is too large: it has 20000 × 20000 pixels, more than the 300 "
                "million this program can handle",
                true},
        Refused{"ispe-40000x100.heic", Problem::TooLarge,
                "the picture is too large: it declares a side of more than 32768 pixels", true},
        // The header's size is what the rows are read by: a decoder that
        // gives fewer pixels must not be read past.
        Refused{"ispe-200x100-coded-96x64.heic", Problem::Damaged,
                "the HEIC picture is damaged: its picture data does not have the size it "
                "declares",
                false},
        Refused{"unknown-codec.heic", Problem::Unsupported,
                "this HEIC file holds no picture Pixcinch can show", false},
        Refused{"sequence.avif", Problem::Unsupported,
                "the file is an image sequence, which Pixcinch cannot open", true},
        Refused{"missing.heic", Problem::Missing, "the file does not exist", true},
        Refused{"make-fixtures.py", Problem::NotJpeg,
                "the file is not a HEIF picture; it seems to be a text file", true}));

// Values in Display P3, told by nclx code points only, come with a profile
// of those primaries (for the colour conversion); sRGB ones with none.
TEST(HeifColour, NclxPrimariesOtherThanSrgbsGetAnIccProfile) {
    const DecodedPicture picture = DecodeHeif(Fixture("display-p3-nclx.heic"));
    ASSERT_TRUE(picture.ok()) << picture.detail;
    ASSERT_GT(picture.icc.size(), 128u);
    EXPECT_EQ(std::string(picture.icc.begin() + 36, picture.icc.begin() + 40), "acsp");
    EXPECT_EQ(std::string(picture.icc.begin() + 16, picture.icc.begin() + 20), "RGB ");
    // The values stay as stored: the profile says what they mean.
    ExpectNear(At(picture, 24, 16), kRed, "top left");
}

// libheif refuses a primaries code no standard names, yet hands back the
// profile it made: the picture is still good, its values taken as sRGB.
TEST(HeifColour, UnknownNclxPrimariesAreTakenAsSrgb) {
    const DecodedPicture picture = DecodeHeif(Fixture("nclx-unknown-primaries.heic"));
    ASSERT_TRUE(picture.ok()) << picture.detail;
    EXPECT_TRUE(picture.icc.empty());
    ExpectNear(At(picture, 24, 16), kRed, "top left");
}

TEST(HeifRefused, LibheifsOwnWordsGoToTheErrorStreamOnly) {
    const DecodedPicture picture = DecodeHeif(Fixture("truncated.heic"));
    EXPECT_FALSE(picture.libraryMessage.empty());
    EXPECT_EQ(picture.detail.find(picture.libraryMessage), std::string::npos);
}

}  // namespace
