// The shrink of a picture that arrives decoded: synthetic pictures through
// ShrinkDecoded, read back through libjpeg itself (tests/support).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/jpeg/shrink_decoded.h"
#include "native/temp_folder.h"
#include "support/images.h"

using namespace pixcinch::jpeg;
using namespace pixcinch::testing;

namespace {

// Gradients in all three colours, so that a slid or swapped plane shows; at
// most two levels a pixel, since colour at half resolution cannot follow a
// steeper one on any encoder (libjpeg's own misses a full range over three
// pixels by 20 levels and more).
DecodedPicture Gradient(int width, int height) {
    DecodedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.rgb.data() + (std::size_t(y) * width + x) * 3;
            p[0] = std::uint8_t(40 + 160 * x / std::max(width - 1, 80));
            p[1] = std::uint8_t(40 + 160 * y / std::max(height - 1, 80));
            p[2] = std::uint8_t(255 - (p[0] + p[1]) / 2);
        }
    }
    return picture;
}

Image AsImage(const DecodedPicture& picture) {
    Image image(picture.width, picture.height);
    image.pixels = picture.rgb;
    return image;
}

constexpr std::int64_t kRoomy = 1 << 30;

int Side(int size, int percent) {
    return std::max(1, int((std::int64_t(size) * percent + 50) / 100));
}

struct SizeCase {
    int width, height, across, down;
};

TEST(DecodedShrink, WritesTheScaledSizeInTheRightColours) {
    const SizeCase cases[] = {
        {640, 480, 50, 50}, {333, 201, 37, 61}, {1, 97, 100, 50},  {97, 1, 25, 100},
        {1, 1, 100, 100},   {3, 5, 34, 67},     {1001, 3, 9, 100}, {17, 17, 100, 100},
    };
    TempFolder folder;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.across) + "%x" + std::to_string(c.down) + "%");
        const DecodedPicture picture = Gradient(c.width, c.height);
        const std::string out = folder / "out.jpg";
        const ShrinkResult result = ShrinkDecoded(picture, kRoomy, out, c.across, c.down);
        ASSERT_TRUE(result.ok()) << result.detail;
        const int w = Side(c.width, c.across), h = Side(c.height, c.down);
        EXPECT_EQ(result.width, w);
        EXPECT_EQ(result.height, h);
        const std::string bytes = ReadBytes(out);
        const Image written = DecodeJpeg(bytes);
        ASSERT_EQ(written.width, w);
        ASSERT_EQ(written.height, h);
        EXPECT_LT(MeanDifference(written, Scaled(AsImage(picture), w, h)), 6.0);

        // Upright already: no orientation for a viewer to apply again.
        EXPECT_EQ(bytes.find("Exif"), std::string::npos);
    }
}

// A new picture too large to hold every coefficient (over 56 MB of them)
// streams through libjpeg's raw-data input instead: the same planes, the
// other writer.
TEST(DecodedShrink, StreamsAPictureTooLargeToHoldWhole) {
    const DecodedPicture picture = Gradient(4500, 4500);
    TempFolder folder;
    const std::string out = folder / "out.jpg";
    const ShrinkResult result = ShrinkDecoded(picture, kRoomy, out, 100, 100);
    ASSERT_TRUE(result.ok()) << result.detail;
    const Image written = DecodeJpeg(ReadBytes(out));
    ASSERT_EQ(written.width, 4500);
    ASSERT_EQ(written.height, 4500);
    EXPECT_LT(MeanDifference(written, AsImage(picture)), 3.0);
}

// Saturated blocks: the colour planes stay on the luma, in the right order.
TEST(DecodedShrink, KeepsSaturatedColours) {
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    Image image(5 * 64, 64);
    for (int i = 0; i < 5; ++i) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                image.SetPixel(i * 64 + x, y, colours[i]);
            }
        }
    }
    DecodedPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = image.pixels;
    TempFolder folder;
    const std::string out = folder / "out.jpg";
    ASSERT_TRUE(ShrinkDecodedToSize(picture, kRoomy, out, 5 * 16, 16).ok());
    const Image written = DecodeJpeg(ReadBytes(out));
    ASSERT_EQ(written.width, 80);
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(Distance(written.Pixel(i * 16 + 8, 8), colours[i]), 24) << "block " << i;
    }
}

TEST(DecodedShrink, CarriesTheColourProfile) {
    DecodedPicture picture = Gradient(64, 48);
    const std::string profile = "a colour profile's bytes";
    picture.icc.assign(profile.begin(), profile.end());
    TempFolder folder;
    const std::string out = folder / "out.jpg";
    ASSERT_TRUE(ShrinkDecoded(picture, kRoomy, out, 50, 50).ok());
    const std::string bytes = ReadBytes(out);
    EXPECT_NE(bytes.find("ICC_PROFILE"), std::string::npos);
    EXPECT_NE(bytes.find(profile), std::string::npos);
}

// Nothing is written for a refused picture or request, and an output that
// cannot fit under the original is not left behind.
TEST(DecodedShrink, RefusesWithoutWriting) {
    DecodedPicture failed;
    failed.problem = Problem::Damaged;
    failed.detail = "the picture is damaged";
    DecodedPicture shortRows = Gradient(10, 10);
    shortRows.rgb.resize(shortRows.rgb.size() - 3);
    struct Case {
        const char* name;
        ShrinkResult result;
        Problem problem;
        std::string detail;
    };
    TempFolder folder;
    const std::string out = folder / "out.jpg";
    const DecodedPicture gradient = Gradient(200, 100);
    const Case cases[] = {
        {"decoder's failure", ShrinkDecoded(failed, kRoomy, out, 50, 50), Problem::Damaged,
         "the picture is damaged"},
        {"rows short of the size", ShrinkDecoded(shortRows, kRoomy, out, 50, 50), Problem::Damaged,
         "the picture could not be decoded"},
        {"percentage", ShrinkDecoded(gradient, kRoomy, out, 0, 50), Problem::BadRequest,
         "the percentages must be between 1 and 100"},
        {"larger size", ShrinkDecodedToSize(gradient, kRoomy, out, 201, 100), Problem::BadRequest,
         "the new size 201 x 100 is larger than the picture's 200 x 100"},
        {"outgrows", ShrinkDecoded(gradient, 40, out, 100, 100), Problem::WriteFailed,
         "the picture cannot be made smaller than the original (40 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.problem, c.problem);
        EXPECT_EQ(c.result.detail, c.detail);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
