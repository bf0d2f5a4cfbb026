// Measuring: a picture's size from its header, and proof that every coded
// byte decodes.

#include <cstdio>
#include <string>
#include <utility>

#include "core/codec/input/codec_results.h"
#include "core/codec/input/exif.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/sources/decode_rows.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {
namespace {

// The size a viewer shows: turned a quarter for orientations 5 to 8.
Measurement AsSeen(const Decoder& decoder) {
    Measurement m;
    m.libraryMessage = decoder.ToleratedWarning();
    m.width = int(decoder.info().image_width);
    m.height = int(decoder.info().image_height);
    if (SwapsAxes(ReadExifOrientation(decoder.exif().data(), decoder.exif().size()))) {
        std::swap(m.width, m.height);
    }
    return m;
}

}  // namespace

Measurement ProbeJpeg(const std::string& path) {
    InputFile input = OpenJpegInput(path);
    if (input.problem != Problem::None) {
        return Failure<Measurement>(input.problem, input.detail);
    }
    Decoder decoder(input.file.get());
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        return DecodeFailureFor<Measurement>(decoder, input.file.get(), failure);
    }
    if (!LayoutFor(decoder.info().jpeg_color_space)) {
        return Failure<Measurement>(Problem::Unsupported,
                                    ChannelCountDetail(decoder.info().num_components));
    }
    return AsSeen(decoder);
}

Measurement MeasureJpeg(const std::string& path) {
    InputFile input = OpenJpegInput(path);
    if (input.problem != Problem::None) {
        return Failure<Measurement>(input.problem, input.detail);
    }
    std::FILE* file = input.file.get();
    Decoder decoder(file);
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        return DecodeFailureFor<Measurement>(decoder, file, failure);
    }
    jpeg_decompress_struct& in = decoder.info();
    if (!LayoutFor(in.jpeg_color_space)) {
        return Failure<Measurement>(Problem::Unsupported, ChannelCountDetail(in.num_components));
    }
    // The cheapest full decode: every coded byte is still entropy-decoded (that
    // is where damage shows), but at 1/8 each block's inverse DCT is a single
    // value, and a grey output skips the colour planes' IDCT and conversion.
    in.scale_num = 1;
    in.scale_denom = 8;
    in.dct_method = JDCT_IFAST;
    in.do_fancy_upsampling = FALSE;
    if (in.jpeg_color_space == JCS_YCbCr || in.jpeg_color_space == JCS_GRAYSCALE) {
        in.out_color_space = JCS_GRAYSCALE;
    }
    if (!Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); })) {
        return DecodeFailureFor<Measurement>(decoder, file, decoder.Failure());
    }
    RowBatch batch(in);
    while (in.output_scanline < in.output_height) {
        if (!Guard(decoder.errors(), [&] { batch.Read(in); })) {
            return DecodeFailureFor<Measurement>(decoder, file, decoder.Failure());
        }
    }
    if (!decoder.Finish(failure)) {
        return DecodeFailureFor<Measurement>(decoder, file, failure);
    }
    return AsSeen(decoder);
}

}  // namespace pixcinch::jpeg
