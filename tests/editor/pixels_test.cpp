// What the editor shows the window of a picture: every orientation turned
// upright, sizes fitted and never enlarged, and regions scaled by area.

#include "editor/pixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/jpeg/jpeg_pixels.h"
#include "support/images.h"

namespace fs = std::filesystem;
namespace jpeg = pixcinch::jpeg;
namespace editor = pixcinch::editor;
namespace images = pixcinch::testing;
using pixcinch::testing::Image;

namespace {

// An Exif segment holding only the orientation, after the JPEG's start marker.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff += char(orientation);
    tiff += std::string("\0\0\0\0\0\0\0", 7);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + payload +
           jpeg.substr(2);
}

Image FromDecoded(const jpeg::DecodedPicture& picture) {
    Image image(picture.width, picture.height);
    image.pixels = picture.rgb;
    return image;
}

class Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("pixcinch-pixels-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path folder;
};

TEST_F(Pixels, EveryOrientationIsTurnedUpright) {
    // Wide enough that a quarter turn shows in the sizes, textured so a wrong
    // turn or mirror shows in the pixels; compared with libjpeg's own decode
    // of the same file, turned by the tests' own code.
    const Image upright = images::TexturedImage(96, 64);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string stored = images::EncodeJpeg(images::StoredFor(upright, orientation), 95);
        const std::string jpeg = WithOrientation(stored, orientation);
        const jpeg::DecodedPicture whole = editor::DecodeUpright(Write("turned.jpg", jpeg));
        ASSERT_TRUE(whole.ok()) << whole.detail;
        ASSERT_EQ(whole.width, 96);
        ASSERT_EQ(whole.height, 64);
        EXPECT_LT(images::MeanDifference(FromDecoded(whole),
                                         images::Upright(images::DecodeJpeg(stored), orientation)),
                  0.5);
    }
}

// A JPEG is decoded at the smallest DCT scale that still holds the fitted
// size, so a thumbnail costs a fraction of the picture.
TEST_F(Pixels, AJpegDecodesAtTheSmallestScaleThatHoldsTheSize) {
    const std::string path =
        Write("photo.jpg", images::EncodeJpeg(images::TexturedImage(800, 600)));
    const struct {
        int fitWidth, fitHeight, width, height;
    } rows[] = {
        {64, 64, 100, 75}, {400, 300, 400, 300}, {401, 301, 500, 375}, {2000, 2000, 800, 600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.fitWidth) + "x" + std::to_string(row.fitHeight));
        const jpeg::DecodedPicture picture =
            editor::DecodeUpright(path, row.fitWidth, row.fitHeight);
        ASSERT_TRUE(picture.ok());
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
    }
}

TEST(FitWithin, FitsTheLimitingSideAndNeverEnlarges) {
    const struct {
        int width, height, maxWidth, maxHeight, fittedWidth, fittedHeight;
    } rows[] = {
        {4000, 3000, 400, 300, 400, 300},
        {3000, 4000, 400, 300, 225, 300},
        {4000, 3000, 64, 64, 64, 48},
        {8, 4, 400, 300, 8, 4},
        {65535, 1, 64, 64, 64, 1},
        {1, 65535, 64, 64, 1, 64},
        {1920, 1080, 1920, 1080, 1920, 1080},
    };
    for (const auto& row : rows) {
        const jpeg::FittedSize fitted =
            jpeg::FitWithin(row.width, row.height, row.maxWidth, row.maxHeight);
        EXPECT_EQ(fitted.width, row.fittedWidth) << row.width << "x" << row.height;
        EXPECT_EQ(fitted.height, row.fittedHeight) << row.width << "x" << row.height;
    }
}

TEST(ScaleRegion, EachPixelIsTheMeanOfItsAreaOrTheNearestWhenEnlarged) {
    // 4 x 2: the left half 0 and 100 in alternate columns, the right half 200.
    jpeg::DecodedPicture picture;
    picture.width = 4;
    picture.height = 2;
    const int values[] = {0, 100, 200, 200};
    for (int y = 0; y < 2; ++y)
        for (int v : values)
            picture.rgb.insert(picture.rgb.end(), 3, std::uint8_t(v));
    const auto halves = editor::ScaleRegion(picture, 0, 0, 4, 2, 2, 1);
    EXPECT_EQ(std::vector<int>(halves.begin(), halves.end()),
              (std::vector<int>{50, 50, 50, 200, 200, 200}));
    // One pixel of the region shown at 2 x 2: four copies of it.
    const auto enlarged = editor::ScaleRegion(picture, 1, 1, 1, 1, 2, 2);
    EXPECT_EQ(std::vector<int>(enlarged.begin(), enlarged.end()), std::vector<int>(12, 100));
}

}  // namespace
