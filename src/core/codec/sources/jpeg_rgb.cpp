// A JPEG decoded whole into 8-bit RGB rows, its ICC profile handed on: what
// the clipboard's picture data is made from. The results this is used on are
// written upright, so the orientation tag is not applied.

#include <cstdint>
#include <new>
#include <string>

#include "core/codec/input/codec_results.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/sources/picture_file.h"
#include "core/codec/sources/sources.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

// Decodes at full size, no scale being set. The file stays the caller's, and a failure at any step
// returns a failed picture in place of the rows read so far.
DecodedPicture DecodeOpened(std::FILE* file) {
    jpeg::Decoder decoder(file);
    jpeg::DecodeFailure failure;
    if (!decoder.ReadHeader(failure))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    jpeg_decompress_struct& in = decoder.info();
    // These three are the spaces libjpeg itself can bring to RGB; grey comes out as three equal
    // values. CMYK and YCCK are refused here, with the channel count in the message, before
    // libjpeg would fail on them.
    if (in.jpeg_color_space != JCS_YCbCr && in.jpeg_color_space != JCS_GRAYSCALE &&
        in.jpeg_color_space != JCS_RGB)
        return jpeg::Failure<DecodedPicture>(Problem::Unsupported,
                                             jpeg::ChannelCountDetail(in.num_components));
    in.out_color_space = JCS_RGB;
    if (!jpeg::Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); }))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    DecodedPicture picture;
    picture.width = int(in.output_width);
    picture.height = int(in.output_height);
    // Rows are packed without padding: 100 × 50 pixels take 300 bytes a row and 15,000 in all.
    const std::size_t stride = std::size_t(picture.width) * 3;
    picture.rgb.resize(stride * std::size_t(picture.height));
    std::uint8_t* const base = picture.rgb.data();
    while (in.output_scanline < in.output_height) {
        // libjpeg advances output_scanline itself, so each read lands one row further on.
        JSAMPROW row = base + stride * in.output_scanline;
        if (!jpeg::Guard(decoder.errors(), [&] { jpeg_read_scanlines(&in, &row, 1); }))
            return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, decoder.Failure());
    }
    if (!decoder.Finish(failure))
        return jpeg::DecodeFailureFor<DecodedPicture>(decoder, file, failure);
    const std::vector<unsigned char> icc = decoder.IccProfile();
    picture.icc.assign(icc.begin(), icc.end());
    // Asked for after Finish, so that the reading up to the end marker is already behind it.
    picture.libraryMessage = decoder.ToleratedWarning();
    return picture;
}

}  // namespace

DecodedPicture DecodeJpeg(const std::string& path) {
    jpeg::InputFile input = jpeg::OpenJpegInput(path);
    if (input.problem != Problem::None)
        return jpeg::Failure<DecodedPicture>(input.problem, input.detail);
    // `input` owns the file and outlives the decode, which borrows only the pointer. The row
    // buffer is allocated inside WithinMemory because its size comes from the file.
    return WithinMemory([&] { return DecodeOpened(input.file.get()); });
}

}  // namespace pixcinch::codec
