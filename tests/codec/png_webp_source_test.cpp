// The PNG and WebP decoders on the fixtures of tests/data/png-webp (made by
// make-fixtures.sh there): sizes, colours at a few pixels, transparency on
// white, the first frame of an animation, profiles, and the message of each
// damaged or oversized file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "support/table.h"

using namespace pixcinch::codec;
using pixcinch::jpeg::Problem;
using pixcinch::testing::ForEachRow;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(PIXCINCH_FIXTURES) + "/" + name;
}

bool IsWebp(const std::string& name) {
    return name.size() > 5 && name.substr(name.size() - 5) == ".webp";
}

Measurement Probe(const std::string& name) {
    return IsWebp(name) ? ProbeWebp(Fixture(name)) : ProbePng(Fixture(name));
}

DecodedPicture Decode(const std::string& name) {
    return IsWebp(name) ? DecodeWebp(Fixture(name)) : DecodePng(Fixture(name));
}

struct Pixel {
    int x, y;
    int r, g, b;
};

struct Picture {
    const char* name;  // the fixture
    int width, height;
    std::vector<Pixel> pixels;
    int tolerance;  // per channel: 0 for lossless pictures
    bool profiled;  // carries an ICC profile
};

// Half-transparent red (alpha 127) on white is (255, 128, 128): 255 * 128
// / 255 for green and blue, rounded. A transparent pixel is white whatever
// its colour.
const std::vector<Picture> kPictures = {
    {"alpha.png", 8, 4, {{0, 0, 255, 128, 128}, {7, 3, 255, 255, 255}}, 0, false},
    // 16-bit samples 50 %, 25 %, 75 % scaled to 8 bits.
    {"rgb16.png", 4, 4, {{2, 2, 128, 64, 191}}, 0, false},
    {"palette.png", 6, 2, {{0, 0, 255, 0, 0}, {3, 1, 0, 0, 255}, {5, 1, 255, 255, 255}}, 0, false},
    // Black at alpha 64 on white: (255 * 191 + 127) / 255.
    {"grey-alpha.png", 4, 4, {{1, 1, 191, 191, 191}}, 0, false},
    {"animated.png", 4, 4, {{0, 0, 255, 0, 0}}, 0, false},
    // The IDAT still before the frames (green) is the picture read.
    {"animated-still-first.png", 4, 4, {{3, 3, 0, 255, 0}}, 0, false},
    {"p3-red.png", 4, 4, {{0, 0, 201, 60, 40}}, 0, true},
    {"interlaced.png", 64, 48, {}, 0, false},
    {"lossy.webp",
     8,
     8,
     {{0, 0, 255, 0, 0}, {7, 0, 0, 255, 0}, {0, 7, 0, 0, 255}, {7, 7, 255, 255, 255}},
     12,
     false},
    {"lossless-alpha.webp", 8, 4, {{0, 0, 255, 128, 128}, {7, 3, 255, 255, 255}}, 0, false},
    {"lossy-alpha.webp", 8, 4, {{0, 0, 255, 128, 128}, {7, 3, 255, 255, 255}}, 12, false},
    {"animated.webp", 4, 4, {{0, 0, 255, 0, 0}, {3, 3, 255, 0, 0}}, 0, false},
    {"p3-red.webp", 4, 4, {{0, 0, 201, 60, 40}}, 8, true},
};

TEST(PngWebpSource, DecodesSizesColoursAndProfiles) {
    ForEachRow(
        kPictures, +[](const Picture& row) {
            const Measurement probe = Probe(row.name);
            ASSERT_TRUE(probe.ok()) << probe.detail;
            EXPECT_EQ(probe.width, row.width);
            EXPECT_EQ(probe.height, row.height);
            const DecodedPicture picture = Decode(row.name);
            ASSERT_TRUE(picture.ok()) << picture.detail << " / " << picture.libraryMessage;
            ASSERT_EQ(picture.width, row.width);
            ASSERT_EQ(picture.height, row.height);
            ASSERT_EQ(picture.rgb.size(), std::size_t(row.width) * row.height * 3);
            EXPECT_EQ(!picture.icc.empty(), row.profiled);
            for (const Pixel& p : row.pixels) {
                SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y));
                const std::uint8_t* at = &picture.rgb[(std::size_t(p.y) * row.width + p.x) * 3];
                EXPECT_NEAR(at[0], p.r, row.tolerance);
                EXPECT_NEAR(at[1], p.g, row.tolerance);
                EXPECT_NEAR(at[2], p.b, row.tolerance);
            }
        });
}

// Adam7's passes land every pixel where the plain file has it, alpha and all.
TEST(PngWebpSource, InterlacedPictureMatchesItsPlainTwin) {
    const DecodedPicture plain = Decode("plain.png");
    const DecodedPicture interlaced = Decode("interlaced.png");
    ASSERT_TRUE(plain.ok() && interlaced.ok()) << plain.detail << interlaced.detail;
    EXPECT_TRUE(plain.rgb == interlaced.rgb);
    // Its alpha runs from 255 on the left to 0 on the right: colour to white.
    const std::size_t rightmost = (64 - 1) * 3;
    EXPECT_EQ(plain.rgb[rightmost] & plain.rgb[rightmost + 1] & plain.rgb[rightmost + 2], 255);
    EXPECT_NE(plain.rgb[0] & plain.rgb[1] & plain.rgb[2], 255);
}

// The profile turns the P3 red into the more saturated sRGB one.
TEST(PngWebpSource, ProfiledPictureComesOutInSrgb) {
    for (const char* name : {"p3-red.png", "p3-red.webp"}) {
        SCOPED_TRACE(name);
        DecodedPicture picture = Decode(name);
        ASSERT_TRUE(picture.ok());
        ASSERT_TRUE(ToSrgb(picture).ok());
        EXPECT_TRUE(picture.icc.empty());
        EXPECT_NEAR(picture.rgb[0], 219, 4);
        EXPECT_NEAR(picture.rgb[1], 41, 6);
        EXPECT_NEAR(picture.rgb[2], 23, 6);
    }
}

struct Refused {
    const char* name;
    const char* file;
    bool probeToo;  // the header alone shows it
    Problem problem;
    const char* detail;
};

const std::vector<Refused> kRefused = {
    {"cut in the pixel data", "truncated-in-idat.png", false, Problem::Damaged,
     "the PNG picture is damaged: part of its picture data is missing (the file may have been "
     "cut short while it was copied or downloaded)"},
    {"a pixel chunk's CRC", "bad-crc.png", false, Problem::Damaged,
     "the PNG picture is damaged: its data does not check out"},
    {"wider than 65,535", "too-wide.png", true, Problem::TooLarge,
     "the picture is too large: this program opens pictures at most 65,535 pixels wide and high"},
    {"over the pixel cap", "too-many-pixels.png", true, Problem::TooLarge,
     "the picture is too large: it has 20000 × 20000 pixels, more than the 300 million this "
     "program can handle"},
    {"cut WebP", "truncated.webp", false, Problem::Damaged,
     "the WebP picture is damaged: part of its picture data is missing (the file may have been "
     "cut short while it was copied or downloaded)"},
    {"broken WebP frame", "corrupt.webp", true, Problem::Damaged,
     "the WebP picture is damaged: its compressed picture data is corrupt"},
    {"missing", "no-such-file.png", true, Problem::Missing, "the file does not exist"},
};

TEST(PngWebpSource, RefusesDamagedAndOversizedPicturesInWords) {
    ForEachRow(
        kRefused, +[](const Refused& row) {
            const DecodedPicture picture = Decode(row.file);
            EXPECT_EQ(picture.problem, row.problem);
            EXPECT_EQ(picture.detail, row.detail);
            EXPECT_TRUE(picture.rgb.empty() || !picture.ok());
            const Measurement probe = Probe(row.file);
            if (row.probeToo) {
                EXPECT_EQ(probe.problem, row.problem);
                EXPECT_EQ(probe.detail, row.detail);
            } else {
                EXPECT_TRUE(probe.ok()) << probe.detail;
            }
        });
}

// Each decoder is handed only its own format.
TEST(PngWebpSource, OtherFormatsAreNotTakenForItsOwn) {
    EXPECT_EQ(DecodePng(Fixture("lossy.webp")).detail, "the file is not a PNG picture");
    EXPECT_EQ(ProbeWebp(Fixture("alpha.png")).detail, "the file is not a WebP picture");
    EXPECT_EQ(DecodeWebp(Fixture("alpha.png")).problem, Problem::NotJpeg);
}

}  // namespace
