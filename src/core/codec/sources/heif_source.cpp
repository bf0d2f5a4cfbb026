// HEIF pictures: HEIC from phones (HEVC, decoded by libde265), AVIF from the
// web (AV1, decoded by dav1d), both through libheif, whose Debian build links
// those decoders in (see heif_session.h on why none is loaded from a file).
//
// Upright means as the file's transformative properties say: libheif applies
// the clean aperture (clap), the rotation (irot) and the mirror (imir) when it
// decodes, and its handle's size is the size after them. An EXIF Orientation
// tag inside a HEIF file is never applied on top: the format makes those
// properties govern display, and readers ignore the EXIF tag (a phone that
// turns the picture writes irot, and often leaves the EXIF tag saying the
// same turn, which applied twice would turn the picture too far).
//
// Only the primary picture is decoded; thumbnails, depth maps, gain maps and
// other auxiliary pictures are left alone. Deeper pictures (10-bit, HDR) are
// brought to 8 bits by libheif, and transparent areas laid on white here.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/codec/sources/heif_session.h"
#include "core/codec/sources/sources.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

std::string PixelSize(int width, int height) {
    return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

// The size libheif reports is the upright one (after clap and irot), and it
// is refused before any pixel is decoded when it exceeds the program's cap.
template <typename Result>
bool WithinPixelCap(int width, int height, Result& result) {
    if (width <= 0 || height <= 0) {
        result.problem = Problem::Damaged;
        result.detail = "the picture is damaged: it declares no size";
        return false;
    }
    if (std::int64_t(width) * height <= jpeg::kMaxPixels)
        return true;
    result.problem = Problem::TooLarge;
    result.detail = "the picture is too large: it has " + PixelSize(width, height) +
                    ", more than the " + std::to_string(jpeg::kMaxPixels / 1'000'000) +
                    " million this program can handle";
    return false;
}

// One pixel of RGBA laid on white. Premultiplied values already hold
// colour × cover, so only the white's share is added.
std::uint8_t OnWhite(int value, int alpha, bool premultiplied) {
    const int white = 255 * (255 - alpha);
    const int colour = premultiplied ? value * 255 : value * alpha;
    return std::uint8_t((colour + white + 127) / 255);
}

void CopyRows(const heif_image* image, bool withAlpha, bool premultiplied,
              DecodedPicture& picture) {
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    picture.rgb.resize(rowBytes * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* from = plane + std::size_t(y) * std::size_t(stride);
        std::uint8_t* to = picture.rgb.data() + rowBytes * std::size_t(y);
        if (!withAlpha) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        for (int x = 0; x < picture.width; ++x, from += 4, to += 3) {
            to[0] = OnWhite(from[0], from[3], premultiplied);
            to[1] = OnWhite(from[1], from[3], premultiplied);
            to[2] = OnWhite(from[2], from[3], premultiplied);
        }
    }
}

}  // namespace

Measurement ProbeHeif(const std::string& path) {
    Measurement result;
    HeifSession session;
    const HeifFailure opened = session.Open(path);
    if (opened.failed()) {
        opened.Into(result);
        return result;
    }
    result.width = heif_image_handle_get_width(session.primary());
    result.height = heif_image_handle_get_height(session.primary());
    if (!WithinPixelCap(result.width, result.height, result))
        result.width = result.height = 0;
    return result;
}

DecodedPicture DecodeHeif(const std::string& path, RowsAsDecoded* rows) {
    DecodedPicture picture;
    HeifSession session;
    if (const HeifFailure opened = session.Open(path); opened.failed()) {
        opened.Into(picture);
        return picture;
    }
    const heif_image_handle* primary = session.primary();
    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    if (!WithinPixelCap(width, height, picture))
        return picture;

    const bool withAlpha = heif_image_handle_has_alpha_channel(primary) != 0;
    HeifImage image;
    if (const HeifFailure decoded = session.Decode(withAlpha, image); decoded.failed()) {
        decoded.Into(picture);
        return picture;
    }
    // What was decoded is what is handed on: a decoder that disagrees with
    // the header it was given is not trusted to have filled the rest.
    if (heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height) {
        picture.problem = Problem::Damaged;
        picture.detail = "the " + session.kind() +
                         " picture is damaged: its picture data does not have the size it declares";
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.icc = session.ColourProfile();
    // libheif's own rows handed on where they need nothing done to them,
    // which spares a copy of the whole picture.
    if (!withAlpha && rows && rows->Begin(width, height, picture.icc, RowForm::Rgb)) {
        int stride = 0;
        const std::uint8_t* plane =
            heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        if (!rows->Rows(plane, std::size_t(stride), 0, height))
            picture.problem = Problem::WriteFailed;
        return picture;
    }
    CopyRows(image.get(), withAlpha, heif_image_is_premultiplied_alpha(image.get()) != 0, picture);
    image.reset();  // the decoded copy goes before the caller's work starts
    return picture;
}

}  // namespace pixcinch::codec
