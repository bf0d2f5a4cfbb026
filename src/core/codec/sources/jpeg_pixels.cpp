// Decoding a JPEG for the window to see: at the smallest DCT scale that
// still holds the size asked for, its colours as stored, turned upright.

#include "core/jpeg/jpeg_pixels.h"

#include <algorithm>
#include <utility>

#include "core/codec/input/codec_results.h"
#include "core/codec/input/exif.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"

namespace pixcinch::jpeg {
namespace {

// Where upright pixel (x, y) lies among the stored ones of a width × height
// picture.
std::pair<int, int> StoredAt(Orientation o, int x, int y, int width, int height) {
    // Each case maps backwards, from the upright place to the stored one, so every upright pixel
    // gets exactly one source. Take a stored picture 4 wide and 3 high under Rotate90: it is seen
    // 3 wide and 4 high, and upright (0, 0) reads stored (0, 2), the bottom left corner.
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

// Needs tightly packed three-byte pixels that match the picture's width and height. A second
// buffer is filled because a pixel's new place may still hold one that has not been moved yet.
void TurnUpright(DecodedPicture& picture, Orientation o) {
    if (o == Orientation::Normal)
        return;
    const int width = picture.width, height = picture.height;
    const bool swap = SwapsAxes(o);
    const int uw = swap ? height : width, uh = swap ? width : height;
    std::vector<std::uint8_t> upright(picture.rgb.size());
    for (int y = 0; y < uh; ++y) {
        std::uint8_t* out = upright.data() + std::size_t(y) * std::size_t(uw) * 3;
        for (int x = 0; x < uw; ++x, out += 3) {
            const auto [sx, sy] = StoredAt(o, x, y, width, height);
            // The offset is worked out in std::size_t, as an int product could overflow on a large
            // picture.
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
    // The sizes are in stored orientation. Adding 7 before dividing rounds up, as libjpeg does for
    // a scaled picture. For 4000 × 3000 with 800 × 600 needed, one eighth gives 500 × 375, too
    // small; two give 1000 × 750, so 2 is returned.
    for (int eighths = 1; eighths < 8; ++eighths) {
        if ((width * std::int64_t(eighths) + 7) / 8 >= needWidth &&
            (height * std::int64_t(eighths) + 7) / 8 >= needHeight)
            return eighths;
    }
    // Full size is also the answer when the picture is smaller than what is needed: this never
    // enlarges.
    return 8;
}

// CMYK samples as RGB; an Adobe file stores them inverted.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int pixels, bool inverted) {
    for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // Both ways of storing are brought to the same sense here: 255 is no ink and 0 is full
        // ink.
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
            // Colour and black multiply, and the 127 rounds to nearest: 200 with a black value of
            // 128 gives 25,600 / 255, so 100. No profile is consulted.
            rgb[c] = std::uint8_t((ink * k + 127) / 255);
        }
    }
}

}  // namespace

// A fit of zero or less on either side means full size. Otherwise the picture returned may be
// larger than the box, since only the DCT scale shrinks it: 4000 × 3000 for a box of 800 × 800
// comes back as 1000 × 750.
DecodedPicture DecodeJpegToSee(const std::string& path, int fitWidth, int fitHeight) {
    InputFile input = OpenJpegInput(path);
    if (input.problem != Problem::None)
        return Failure<DecodedPicture>(input.problem, input.detail);
    std::FILE* file = input.file.get();
    Decoder decoder(file);
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure))
        return DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    jpeg_decompress_struct& in = decoder.info();
    const Orientation o = ReadExifOrientation(decoder.exif().data(), decoder.exif().size());
    const bool swap = SwapsAxes(o);
    // The box is meant for the upright picture, while libjpeg scales the stored one, so the sides
    // are swapped going into FitWithin and swapped back coming out. Stored 4000 × 3000 that is
    // seen as 3000 × 4000 fits 800 × 800 as 600 × 800, which asks for 800 × 600 of the stored
    // picture.
    if (fitWidth > 0 && fitHeight > 0) {
        const int width = int(in.image_width), height = int(in.image_height);
        const FittedSize fitted =
            FitWithin(swap ? height : width, swap ? width : height, fitWidth, fitHeight);
        in.scale_num = unsigned(EighthsFor(width, height, swap ? fitted.height : fitted.width,
                                           swap ? fitted.width : fitted.height));
        in.scale_denom = 8;
    }
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so CmykToRgb does that last step.
    // The output space, like the scale, has to be set after the header is read, which resets it,
    // and before decompression starts.
    const bool cmyk = in.jpeg_color_space == JCS_CMYK || in.jpeg_color_space == JCS_YCCK;
    in.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); }))
        return DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    DecodedPicture picture;
    // The output sizes are taken after the start, when libjpeg has applied the scale to them.
    picture.width = int(in.output_width);
    picture.height = int(in.output_height);
    const std::size_t channels = std::size_t(in.output_components);
    const std::size_t rowBytes = std::size_t(picture.width) * channels;
    std::vector<std::uint8_t> samples(rowBytes * std::size_t(picture.height));
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = samples.data() + std::size_t(in.output_scanline) * rowBytes;
        if (!Guard(decoder.errors(), [&] { jpeg_read_scanlines(&in, &row, 1); }))
            return DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    }
    if (!decoder.Finish(failure))
        return DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    // A CMYK picture hands on no profile: its own would describe ink values, which the RGB pixels
    // no longer are.
    if (cmyk) {
        picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
        CmykToRgb(samples.data(), picture.rgb.data(), picture.width * picture.height,
                  in.saw_Adobe_marker);
    } else {
        picture.rgb = std::move(samples);
        const std::vector<unsigned char> icc = decoder.IccProfile();
        picture.icc.assign(icc.begin(), icc.end());
    }
    // The turn comes last because it moves three-byte pixels, which CMYK samples become only in
    // the branch above.
    TurnUpright(picture, o);
    return picture;
}

// Keeps the proportions and never enlarges. Both limits must be at least 1, or the clamps below
// would have their bounds the wrong way round.
FittedSize FitWithin(int width, int height, int maxWidth, int maxHeight) {
    if (width <= maxWidth && height <= maxHeight)
        return {width, height};
    // The side that limits most sets the scale; the other rounds to nearest.
    if (std::int64_t(width) * maxHeight >= std::int64_t(height) * maxWidth) {
        // Half the divisor is added to round to nearest: 4000 × 3000 into 800 × 800 gives
        // (2,400,000 + 2,000) / 4000 = 600.
        const int h = int((std::int64_t(height) * maxWidth + width / 2) / width);
        // A very flat picture would round to no height at all: 10000 × 3 into 100 × 100 gives 0,
        // raised to 1 here.
        return {maxWidth, std::clamp(h, 1, maxHeight)};
    }
    const int w = int((std::int64_t(width) * maxHeight + height / 2) / height);
    return {std::clamp(w, 1, maxWidth), maxHeight};
}

}  // namespace pixcinch::jpeg
