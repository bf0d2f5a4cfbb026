/*
 * Makes and compares the pictures that tests work on: generated textures, JPEG bytes in memory,
 * turned, scaled and grey copies, and a small PNG. Pixel access goes through Pixel and SetPixel
 * where colour matters, which hide whether a picture has one channel or three; turning and scaling
 * copy raw channel bytes instead. The JPEG functions drive libjpeg in its required order of
 * create, configure, start, lines, finish and destroy. An error there ends the process, so callers
 * have no failure to handle.
 */
#include "support/images.h"

#include <cstdio>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace pixcinch::testing {

// Coordinates are not checked and must lie inside the picture. A grey value is repeated in all
// three components.
Rgb Image::Pixel(int x, int y) const {
    const std::uint8_t* at = Row(y) + std::size_t(x) * channels;
    return channels == 1 ? Rgb{at[0], at[0], at[0]} : Rgb{at[0], at[1], at[2]};
}

void Image::SetPixel(int x, int y, Rgb colour) {
    std::uint8_t* at = Row(y) + std::size_t(x) * channels;
    if (channels == 1) {
        // The weights add up to 32, so white stays 255 and a grey input keeps its value. Pure red
        // gives 255 * 11 / 32, which is 87.
        at[0] = std::uint8_t((colour.r * 11 + colour.g * 16 + colour.b * 5) / 32);
        return;
    }
    at[0] = std::uint8_t(colour.r);
    at[1] = std::uint8_t(colour.g);
    at[2] = std::uint8_t(colour.b);
}

// The same size and seed give the same picture everywhere: the standard fixes the sequence of
// mt19937, and the plain remainder avoids distributions, whose results differ between libraries.
Image TexturedImage(int width, int height, std::uint32_t seed) {
    Image image(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Drawn once per pixel and used for both red and blue; green stays a smooth vertical
            // ramp. Sums past 255 wrap and make hard edges: at x 99 of width 100, red is 252 plus
            // noise, so noise 63 gives 59.
            const int noise = int(random() % 64);
            image.SetPixel(
                x, y,
                {(x * 255 / width + noise) % 256, (y * 255 / height) % 256, (x + y + noise) % 256});
        }
    }
    return image;
}

Image Grey(const Image& image) {
    Image grey(image.width, image.height, 1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            grey.SetPixel(x, y, image.Pixel(x, y));
    return grey;
}

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "test pictures: %s\n", what);
    std::abort();
}

// libjpeg requires that error_exit does not return, since it can't continue after a fatal error.
[[noreturn]] void OnLibjpegError(j_common_ptr) {
    Fail("libjpeg failed on a fixture");
}

}  // namespace

std::string EncodeJpeg(const Image& image, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the create call, which can already report errors
    // through it.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = OnLibjpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate the memory and enlarge it as needed.
    // Pointer and size are final only after jpeg_finish_compress, and the memory is then the
    // caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = image.channels;
    info.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Derives its settings from the input colour space, so that must be set first; quality comes
    // afterwards because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression only reads the row. Each write
        // advances next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

Image DecodeJpeg(const std::string& bytes) {
    // libjpeg treats empty input as a fatal error, which would abort the process here.
    if (bytes.empty())
        return {};
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = OnLibjpegError;
    jpeg_create_decompress(&info);
    // The source reads straight from the string without copying it, so the bytes must stay alive
    // until decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // libjpeg can turn YCCK into CMYK but neither into RGB, so four-channel files are taken as
    // CMYK and converted by hand below. The choice needs the header and must be made before
    // decompression starts.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    Image image(int(info.output_width), int(info.output_height));
    std::vector<std::uint8_t> line(std::size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* in = line.data() + std::size_t(x) * info.output_components;
            if (cmyk) {
                // Adobe's CMYK is stored inverted: each value is already 255 - ink.
                const int k = in[3];
                image.SetPixel(x, y, {k * in[0] / 255, k * in[1] / 255, k * in[2] / 255});
            } else {
                image.SetPixel(x, y, {in[0], in[1], in[2]});
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

// Works backwards: for each stored pixel it finds the upright pixel to copy. Orientation 6 with a
// 3 by 2 picture gives a stored one of 2 by 3, whose top left pixel comes from x 2, y 0, the
// upright top right corner. Values outside 2 to 8 give a plain copy.
Image StoredFor(const Image& upright, int orientation) {
    const int w = upright.width, h = upright.height;
    const bool swaps = orientation >= 5 && orientation <= 8;
    Image stored(swaps ? h : w, swaps ? w : h, upright.channels);
    for (int y = 0; y < stored.height; ++y) {
        for (int x = 0; x < stored.width; ++x) {
            int ux = x, uy = y;
            switch (orientation) {
                case 2:
                    ux = w - 1 - x;
                    break;
                case 3:
                    ux = w - 1 - x, uy = h - 1 - y;
                    break;
                case 4:
                    uy = h - 1 - y;
                    break;
                case 5:
                    ux = y, uy = x;
                    break;
                case 6:
                    ux = w - 1 - y, uy = x;
                    break;
                case 7:
                    ux = w - 1 - y, uy = h - 1 - x;
                    break;
                case 8:
                    ux = y, uy = h - 1 - x;
                    break;
                default:
                    break;
            }
            std::copy_n(upright.Row(uy) + std::size_t(ux) * upright.channels, upright.channels,
                        stored.Row(y) + std::size_t(x) * stored.channels);
        }
    }
    return stored;
}

Image Upright(const Image& stored, int orientation) {
    // Every turn is its own inverse except the two quarter turns, which undo each other.
    return StoredFor(stored, orientation == 6 ? 8 : orientation == 8 ? 6 : orientation);
}

Image Scaled(const Image& image, int width, int height) {
    Image scaled(width, height, image.channels);
    for (int y = 0; y < height; ++y) {
        const int y0 = y * image.height / height;
        const int y1 = std::max(y0 + 1, (y + 1) * image.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * image.width / width;
            const int x1 = std::max(x0 + 1, (x + 1) * image.width / width);
            for (int c = 0; c < image.channels; ++c) {
                long sum = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                        sum += image.Row(sy)[std::size_t(sx) * image.channels + c];
                // The average is cut down to a whole number, not rounded.
                scaled.Row(y)[std::size_t(x) * image.channels + c] =
                    std::uint8_t(sum / ((y1 - y0) * (x1 - x0)));
            }
        }
    }
    return scaled;
}

int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Gives the mean per colour component, from 0 for equal pictures to 255 for black against white.
// The loop follows the size of a, so b must be at least as large, and a needs at least one pixel
// for the division.
double MeanDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            sum += Distance(a.Pixel(x, y), b.Pixel(x, y));
    return sum / (3.0 * a.width * a.height);
}

std::string PngFile() {
    // Signature, header, one compressed row pair of pixels, end.
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00"
        "\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78"
        "\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49"
        "\x45\x4e\x44\xae\x42\x60\x82";
    // The explicit length is needed because the data contains zero bytes, at which a plain C
    // string would end; the subtraction drops the terminator the literal adds.
    return std::string(bytes, sizeof bytes - 1);
}

}  // namespace pixcinch::testing
