#pragma once

// Pictures for the Qt-free tests: made in memory, written as JPEG and read
// back through libjpeg itself, so fixtures never depend on the codec under
// test.

#include <cstdint>
#include <string>
#include <vector>

namespace pixcinch::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Pixels in rows, 8 bits per channel: 3 channels (RGB) or 1 (grey).
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c = 3)
        : width(w), height(h), channels(c), pixels(std::size_t(w) * std::size_t(h) * c) {}
    std::uint8_t* Row(int y) { return pixels.data() + std::size_t(y) * width * channels; }
    const std::uint8_t* Row(int y) const {
        return pixels.data() + std::size_t(y) * width * channels;
    }
    Rgb Pixel(int x, int y) const;
    void SetPixel(int x, int y, Rgb colour);
};

// A picture with texture in it, so that JPEG sizes behave like a photo's.
Image TexturedImage(int width, int height, std::uint32_t seed = 7);
// The same picture in grey.
Image Grey(const Image& image);

// A baseline JPEG at the given quality, with libjpeg's default sampling.
std::string EncodeJpeg(const Image& image, int quality = 90);
// The picture as stored, orientation tags not applied; CMYK pictures are
// read as Adobe's inverted CMYK. Empty on failure.
Image DecodeJpeg(const std::string& bytes);

// The stored pixels of an upright picture, given the orientation tag to record.
Image StoredFor(const Image& upright, int orientation);
// What a viewer shows for stored pixels with that orientation tag.
Image Upright(const Image& stored, int orientation);

// Shrunk or stretched to a size, each pixel the mean of the area it covers.
Image Scaled(const Image& image, int width, int height);

// Sum of the absolute differences of the three colours.
int Distance(Rgb a, Rgb b);
// Mean absolute difference per channel of two same-sized pictures.
double MeanDifference(const Image& a, const Image& b);

// A small valid PNG picture (2 x 1 pixels).
std::string PngFile();

}  // namespace pixcinch::testing
