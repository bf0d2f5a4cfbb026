// Decoding a picture for the window to see, and scaling it to the size asked.

#include "editor/pixels.h"

#include <algorithm>
#include <utility>

#include "core/codec/colour.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/input/exif.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/pixel_answer.h"
#include "editor/measure.h"
#include "editor/picture_files.h"

namespace pixcinch::editor {
namespace {

using jpeg::DecodedPicture;
using jpeg::Orientation;

// Where upright pixel (x, y) lies among the stored ones of a width × height
// picture.
std::pair<int, int> StoredAt(Orientation o, int x, int y, int width, int height) {
    switch (o) {
        case Orientation::FlipHorizontal:
            return {width - 1 - x, y};
        case Orientation::Rotate180:
            return {width - 1 - x, height - 1 - y};
        case Orientation::FlipVertical:
            return {x, height - 1 - y};
        case Orientation::Transpose:
            return {y, x};
        case Orientation::Rotate90:
            return {y, height - 1 - x};
        case Orientation::Transverse:
            return {width - 1 - y, height - 1 - x};
        case Orientation::Rotate270:
            return {width - 1 - y, x};
        case Orientation::Normal:
            break;
    }
    return {x, y};
}

void TurnUpright(DecodedPicture& picture, Orientation o) {
    if (o == Orientation::Normal)
        return;
    const int width = picture.width, height = picture.height;
    const bool swap = jpeg::SwapsAxes(o);
    const int uw = swap ? height : width, uh = swap ? width : height;
    std::vector<std::uint8_t> upright(picture.rgb.size());
    for (int y = 0; y < uh; ++y) {
        std::uint8_t* out = upright.data() + std::size_t(y) * std::size_t(uw) * 3;
        for (int x = 0; x < uw; ++x, out += 3) {
            const auto [sx, sy] = StoredAt(o, x, y, width, height);
            const std::uint8_t* in =
                picture.rgb.data() + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 3;
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    }
    picture.rgb = std::move(upright);
    picture.width = uw;
    picture.height = uh;
}

// The smallest DCT scale, in eighths, whose picture still holds the size asked.
int EighthsFor(int width, int height, int needWidth, int needHeight) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        if ((width * std::int64_t(eighths) + 7) / 8 >= needWidth &&
            (height * std::int64_t(eighths) + 7) / 8 >= needHeight)
            return eighths;
    }
    return 8;
}

// CMYK samples as RGB; an Adobe file stores them inverted.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int pixels, bool inverted) {
    for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
            rgb[c] = std::uint8_t((ink * k + 127) / 255);
        }
    }
}

DecodedPicture DecodeJpeg(const std::string& path, int fitWidth, int fitHeight) {
    jpeg::InputFile input = jpeg::OpenJpegInput(path);
    if (input.problem != jpeg::Problem::None)
        return jpeg::Failure<DecodedPicture>(input.problem, input.detail);
    std::FILE* file = input.file.get();
    jpeg::Decoder decoder(file);
    jpeg::DecodeFailure failure;
    if (!decoder.ReadHeader(failure))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    jpeg_decompress_struct& in = decoder.info();
    const Orientation o = jpeg::ReadExifOrientation(decoder.exif().data(), decoder.exif().size());
    const bool swap = jpeg::SwapsAxes(o);
    if (fitWidth > 0 && fitHeight > 0) {
        const int width = int(in.image_width), height = int(in.image_height);
        const Fitted fitted =
            FitWithin(swap ? height : width, swap ? width : height, fitWidth, fitHeight);
        in.scale_num = unsigned(EighthsFor(width, height, swap ? fitted.height : fitted.width,
                                           swap ? fitted.width : fitted.height));
        in.scale_denom = 8;
    }
    const bool cmyk = in.jpeg_color_space == JCS_CMYK || in.jpeg_color_space == JCS_YCCK;
    in.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!jpeg::Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); }))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    DecodedPicture picture;
    picture.width = int(in.output_width);
    picture.height = int(in.output_height);
    const std::size_t channels = std::size_t(in.output_components);
    const std::size_t rowBytes = std::size_t(picture.width) * channels;
    std::vector<std::uint8_t> samples(rowBytes * std::size_t(picture.height));
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = samples.data() + std::size_t(in.output_scanline) * rowBytes;
        if (!jpeg::Guard(decoder.errors(), [&] { jpeg_read_scanlines(&in, &row, 1); }))
            return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    }
    if (!decoder.Finish(failure))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    if (cmyk) {
        picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
        CmykToRgb(samples.data(), picture.rgb.data(), picture.width * picture.height,
                  in.saw_Adobe_marker);
    } else {
        picture.rgb = std::move(samples);
        const std::vector<unsigned char> icc = decoder.IccProfile();
        picture.icc.assign(icc.begin(), icc.end());
        // A profile that cannot be used leaves the values as they are.
        (void)codec::ToSrgb(picture);
    }
    TurnUpright(picture, o);
    return picture;
}

}  // namespace

DecodedPicture DecodeUpright(const std::string& path, int fitWidth, int fitHeight) {
    DecodedPicture picture;
    if (DecodeOtherFormat(path, picture))
        return picture;
    return DecodeJpeg(path, fitWidth, fitHeight);
}

Fitted FitWithin(int width, int height, int maxWidth, int maxHeight) {
    if (width <= maxWidth && height <= maxHeight)
        return {width, height};
    // The side that limits most sets the scale; the other rounds to nearest.
    if (std::int64_t(width) * maxHeight >= std::int64_t(height) * maxWidth) {
        const int h = int((std::int64_t(height) * maxWidth + width / 2) / width);
        return {maxWidth, std::clamp(h, 1, maxHeight)};
    }
    const int w = int((std::int64_t(width) * maxHeight + height / 2) / height);
    return {std::clamp(w, 1, maxWidth), maxHeight};
}

std::vector<std::uint8_t> ScaleRegion(const DecodedPicture& picture, int x, int y, int width,
                                      int height, int outWidth, int outHeight) {
    // Each output column's first and last-but-one source column.
    std::vector<int> columns(std::size_t(outWidth) + 1);
    for (int ox = 0; ox <= outWidth; ++ox)
        columns[std::size_t(ox)] = x + int(std::int64_t(ox) * width / outWidth);
    std::vector<std::uint8_t> out(std::size_t(outWidth) * std::size_t(outHeight) * 3);
    std::vector<std::uint32_t> sums(std::size_t(outWidth) * 3);
    const std::size_t stride = std::size_t(picture.width) * 3;
    for (int oy = 0; oy < outHeight; ++oy) {
        const int top = y + int(std::int64_t(oy) * height / outHeight);
        const int bottom = std::max(top + 1, y + int(std::int64_t(oy + 1) * height / outHeight));
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = top; sy < bottom; ++sy) {
            const std::uint8_t* row = picture.rgb.data() + std::size_t(sy) * stride;
            for (int ox = 0; ox < outWidth; ++ox) {
                const int left = columns[std::size_t(ox)];
                const int right = std::max(left + 1, columns[std::size_t(ox) + 1]);
                std::uint32_t r = 0, g = 0, b = 0;
                for (const std::uint8_t* p = row + std::size_t(left) * 3;
                     p < row + std::size_t(right) * 3; p += 3)
                    r += p[0], g += p[1], b += p[2];
                std::uint32_t* sum = sums.data() + std::size_t(ox) * 3;
                sum[0] += r, sum[1] += g, sum[2] += b;
            }
        }
        std::uint8_t* target = out.data() + std::size_t(oy) * std::size_t(outWidth) * 3;
        for (int ox = 0; ox < outWidth; ++ox) {
            const int left = columns[std::size_t(ox)];
            const std::uint32_t count =
                std::uint32_t(std::max(left + 1, columns[std::size_t(ox) + 1]) - left) *
                std::uint32_t(bottom - top);
            for (int c = 0; c < 3; ++c)
                target[ox * 3 + c] =
                    std::uint8_t((sums[std::size_t(ox) * 3 + std::size_t(c)] + count / 2) / count);
        }
    }
    return out;
}

bool WritePixels(std::ostream& out, int width, int height, const std::vector<std::uint8_t>& rgb) {
    const std::string header = editor_protocol::PixelHeader(width, height);
    out.write(header.data(), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    out.flush();
    return bool(out);
}

int AnswerPixels(std::ostream& out, const std::string& path, int maxWidth, int maxHeight) {
    const DecodedPicture picture = DecodeUpright(path, maxWidth, maxHeight);
    if (!picture.ok()) {
        out << "error: " << AnswerText(picture.detail, editor_protocol::kMaxReasonBytes)
            << std::endl;
        return 1;
    }
    const Fitted fitted = FitWithin(picture.width, picture.height, maxWidth, maxHeight);
    return WritePixels(out, fitted.width, fitted.height,
                       ScaleRegion(picture, 0, 0, picture.width, picture.height, fitted.width,
                                   fitted.height))
               ? 0
               : 1;
}

}  // namespace pixcinch::editor
