// A picture of another format shrunk while it decodes, as the editor does:
// the same file, byte for byte, as the shrink of the whole decoded picture
// (nearly the same pixels where a lossy WebP's own YCbCr planes are taken
// instead of its RGB), and the same refusal where the decoding fails part
// of the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "core/jpeg/shrink_decoded.h"
#include "editor/picture_files.h"
#include "native/temp_folder.h"
#include "support/images.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

constexpr std::int64_t kAnySize = std::numeric_limits<std::int64_t>::max() / 4;

std::string Fixture(const std::string& name) {
    return std::string(PIXCINCH_TEST_DATA) + "/" + name;
}

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The whole picture, decoded and in sRGB, as before any row was streamed.
jpeg::DecodedPicture DecodedWhole(const std::string& name) {
    const std::string path = Fixture(name);
    jpeg::DecodedPicture picture = EndsWith(name, ".png")    ? codec::DecodePng(path)
                                   : EndsWith(name, ".webp") ? codec::DecodeWebp(path)
                                                             : codec::DecodeHeif(path);
    if (picture.ok())
        (void)codec::ToSrgb(picture);
    return picture;
}

void ExpectSameShrink(const jpeg::ShrinkResult& got, const std::string& gotPath,
                      const jpeg::ShrinkResult& expected, const std::string& expectedPath) {
    EXPECT_EQ(got.problem, expected.problem);
    EXPECT_EQ(got.detail, expected.detail);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    if (expected.ok()) {
        EXPECT_EQ(ReadBytes(gotPath), ReadBytes(expectedPath));
    }
}

// Streamed (sRGB stills, row by row or step by step, many strips for the
// 2000-row ones), not streamed (interlaced, a profile, an animation, HEIF
// with alpha) and damaged part of the way.
TEST(StreamedShrink, WritesWhatTheWholePictureWrites) {
    const char* names[] = {
        "png-webp/plain.png",
        "png-webp/alpha.png",
        "png-webp/grey-alpha.png",
        "png-webp/palette.png",
        "png-webp/rgb16.png",
        "png-webp/large-flat.png",
        "png-webp/interlaced.png",
        "png-webp/p3-red.png",
        "png-webp/animated.png",
        "png-webp/lossy-alpha.webp",
        "png-webp/lossless-alpha.webp",
        "png-webp/large-flat.webp",
        "png-webp/p3-red.webp",
        "png-webp/animated.webp",

        "heif/alpha.heic",

        "heif/display-p3-nclx.heic",
        "png-webp/truncated-in-idat.png",
        "png-webp/bad-crc.png",
        "png-webp/truncated.webp",
        "png-webp/corrupt.webp",
        "heif/truncated.heic",
    };
    TempFolder folder;
    editor::CodecFiles files;
    const std::string streamed = folder / "streamed.jpg", whole = folder / "whole.jpg";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const jpeg::DecodedPicture picture = DecodedWhole(name);
        ExpectSameShrink(files.Shrink(Fixture(name), streamed, 37, 61), streamed,
                         jpeg::ShrinkDecoded(picture, kAnySize, whole, 37, 61), whole);
        const int width = picture.ok() ? (picture.width + 2) / 3 : 5;
        ExpectSameShrink(files.ShrinkToSize(Fixture(name), streamed, width, 3), streamed,
                         jpeg::ShrinkDecodedToSize(picture, kAnySize, whole, width, 3), whole);
    }
}

// A lossy WebP, or a HEIF picture coded as a JPEG is, without transparency
// is shrunk from its own planes: its colour at half resolution, placed on
// the luma as a JPEG's (odd sides hold half a sample past the edge), and a
// WebP's video range made full. Its pixels are those of the shrink from its
// RGB, whose colour the libraries interpolate, but on the saturated edges
// (3.0 to 3.6 on lossy-odd.webp, where colour taken a sample off gives 9 to
// 10.5 and half a sample 6; under 1 on the HEIF fixtures).
TEST(StreamedShrink, FromItsOwnPlanesLooksTheSame) {
    TempFolder folder;
    editor::CodecFiles files;
    const std::string streamed = folder / "streamed.jpg", whole = folder / "whole.jpg";
    const struct {
        const char* name;
        int percent;
        double within;
    } cases[] = {{"png-webp/lossy-odd.webp", 100, 4.5}, {"png-webp/lossy-odd.webp", 77, 4.5},
                 {"png-webp/lossy-odd.webp", 50, 4.5},  {"png-webp/lossy-odd.webp", 23, 4.5},
                 {"png-webp/lossy.webp", 100, 15.0},    {"heif/plain.heic", 100, 2.0},
                 {"heif/plain.heic", 50, 2.0},          {"heif/grid-2x2.heic", 100, 2.0},
                 {"heif/irot-90.heic", 77, 2.0},        {"heif/plain.avif", 100, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.percent));
        const jpeg::DecodedPicture picture = DecodedWhole(c.name);
        ASSERT_TRUE(files.Shrink(Fixture(c.name), streamed, c.percent, c.percent).ok());
        ASSERT_TRUE(jpeg::ShrinkDecoded(picture, kAnySize, whole, c.percent, c.percent).ok());
        const Image a = DecodeJpeg(ReadBytes(streamed)), b = DecodeJpeg(ReadBytes(whole));
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_LT(MeanDifference(a, b), c.within);
    }
}

// A shrink that cannot write stops the decoder, which may be waiting for a
// strip to fill, rather than waiting for it forever; and a request refused
// is refused as before.
TEST(StreamedShrink, EndsWhenTheShrinkStopsEarly) {
    TempFolder folder;
    editor::CodecFiles files;
    const std::string nowhere = folder / "missing/out.jpg";
    for (const char* name : {"png-webp/large-flat.png", "png-webp/large-flat.webp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.Shrink(Fixture(name), nowhere, 50, 50).problem, jpeg::Problem::WriteFailed);
        EXPECT_EQ(files.Shrink(Fixture(name), folder / "out.jpg", 0, 50).problem,
                  jpeg::Problem::BadRequest);
        EXPECT_EQ(files.ShrinkToSize(Fixture(name), folder / "out.jpg", 0, 5).problem,
                  jpeg::Problem::BadRequest);
    }
}

}  // namespace
