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
#include <memory>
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

struct NclxRelease {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// Whether values coded as `nclx` says (or as libheif takes a picture that
// says nothing: its RGB from such planes is BT.601 at full range) are a
// JPEG's YCbCr already.
bool JpegCoding(heif_error error, heif_color_profile_nclx* read) {
    const std::unique_ptr<heif_color_profile_nclx, NclxRelease> nclx(read);
    if (error.code != heif_error_Ok || !nclx)
        return true;
    const auto matrix = nclx->matrix_coefficients;
    return nclx->full_range_flag && (matrix == heif_matrix_coefficients_ITU_R_BT_601_6 ||
                                     matrix == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G);
}

bool Plane(const heif_image* image, heif_channel channel, int width, int height) {
    return heif_image_has_channel(image, channel) &&
           heif_image_get_bits_per_pixel_range(image, channel) == 8 &&
           heif_image_get_width(image, channel) >= width &&
           heif_image_get_height(image, channel) >= height;
}

// 8-bit YCbCr 4:2:0 whose planes cover the picture (the colour's rounded
// up), so that nothing past them is read.
bool Planar420(const heif_image* image, int width, int height) {
    return heif_image_get_colorspace(image) == heif_colorspace_YCbCr &&
           heif_image_get_chroma_format(image) == heif_chroma_420 &&
           heif_image_get_width(image, heif_channel_Y) == width &&
           heif_image_get_height(image, heif_channel_Y) == height &&
           Plane(image, heif_channel_Y, width, height) &&
           Plane(image, heif_channel_Cb, (width + 1) / 2, (height + 1) / 2) &&
           Plane(image, heif_channel_Cr, (width + 1) / 2, (height + 1) / 2);
}

// A picture a shrink takes as it is coded: 8-bit 4:2:0 in a JPEG's own
// YCbCr, without transparency or a colour profile, its planes handed on
// whole (libheif's RGB of them costs as much to decode, and then the
// conversion back and the colour resampled from full resolution). False,
// with nothing decided, for any other picture, which goes through RGB.
bool HandedOnAsPlanes(const HeifSession& session, int width, int height, RowsAsDecoded* rows,
                      DecodedPicture& picture) {
    const heif_image_handle* primary = session.primary();
    heif_color_profile_nclx* fileCoding = nullptr;
    if (!rows || heif_image_handle_has_alpha_channel(primary) ||
        heif_image_handle_get_luma_bits_per_pixel(primary) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(primary) != 8 ||
        !session.ColourProfile().empty() ||
        !JpegCoding(heif_image_handle_get_nclx_color_profile(primary, &fileCoding), fileCoding))
        return false;
    HeifImage image;
    if (const HeifFailure decoded = session.DecodePlanar(image); decoded.failed()) {
        decoded.Into(picture);
        return true;
    }
    heif_color_profile_nclx* coding = nullptr;
    if (!Planar420(image.get(), width, height) ||
        !JpegCoding(heif_image_get_nclx_color_profile(image.get(), &coding), coding))
        return false;
    int yStride = 0, cbStride = 0, crStride = 0;
    const std::uint8_t* y = heif_image_get_plane_readonly(image.get(), heif_channel_Y, &yStride);
    const std::uint8_t* cb = heif_image_get_plane_readonly(image.get(), heif_channel_Cb, &cbStride);
    const std::uint8_t* cr = heif_image_get_plane_readonly(image.get(), heif_channel_Cr, &crStride);
    if (cbStride != crStride ||
        !rows->Begin(width, height, {}, session.ExifBlock(), RowForm::FullYcc420))
        return false;
    picture.width = width;
    picture.height = height;
    if (!rows->Planes(y, std::size_t(yStride), cb, cr, std::size_t(cbStride), 0, height))
        picture.problem = Problem::WriteFailed;
    return true;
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
    if (HandedOnAsPlanes(session, width, height, rows, picture))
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
    picture.exif = session.ExifBlock();
    // libheif's own rows handed on where they need nothing done to them,
    // which spares a copy of the whole picture.
    if (!withAlpha && rows && rows->Begin(width, height, picture.icc, picture.exif, RowForm::Rgb)) {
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
