// WebP pictures through libwebp: lossy or lossless, the first frame of an
// animation (through its animation decoder, on the canvas as the file sets it
// up), transparent areas laid on white, an ICCP profile handed on in `icc`.
// WebP's EXIF chunk may carry an orientation; it is not read, so the stored
// size is the upright one, as most viewers show WebP.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/codec/metadata/photo_details.h"
#include "core/codec/sources/on_white.h"
#include "core/codec/sources/picture_file.h"
#include "core/codec/sources/sources.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

// Enough for the headers of nearly every file; the probe reads on, up to the
// second limit, only when chunks before the picture (a large profile) need
// more.
constexpr std::int64_t kHeadBytes = 64 << 10;
constexpr std::int64_t kLongHeadBytes = 16 << 20;
constexpr std::int64_t kWholeFile = INT64_MAX;

constexpr const char* kCutShort =
    "the WebP picture is damaged: part of its picture data is missing (the file may have been "
    "cut short while it was copied or downloaded)";

struct DemuxDelete {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct AnimDelete {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct IncrementalDelete {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// How much of the file each step of the incremental decoding is given: the
// rows of a few such steps go on to the shrink while the next are decoded.
constexpr std::size_t kStepBytes = 8 << 10;

std::string StatusWords(VP8StatusCode status) {
    return "libwebp: status " + std::to_string(int(status));
}

template <class Result>
Result Failed(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return Refusal<Result>(Problem::Damaged, kCutShort, StatusWords(status));
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return Refusal<Result>(Problem::Unsupported, "this kind of WebP picture cannot be read",
                                   StatusWords(status));
        case VP8_STATUS_OUT_OF_MEMORY:
            return Refusal<Result>(Problem::TooLarge, kOutOfMemory, StatusWords(status));
        default:
            return Refusal<Result>(Problem::Damaged,
                                   "the WebP picture is damaged: its compressed picture data is "
                                   "corrupt",
                                   StatusWords(status));
    }
}

bool IsWebp(const std::vector<std::uint8_t>& head) {
    return head.size() >= 12 && std::equal(head.begin(), head.begin() + 4, "RIFF") &&
           std::equal(head.begin() + 8, head.begin() + 12, "WEBP");
}

// The file's first `limit` bytes (all of them when it is shorter); a failure
// says why not.
template <class Result>
bool ReadFile(const std::string& path, std::int64_t limit, std::vector<std::uint8_t>& bytes,
              Result& failure) {
    PictureFile input = OpenPicture(path);
    if (!input.file) {
        failure = Refusal<Result>(input.problem, input.detail);
        return false;
    }
    if (!ReadHead(input.file.get(), std::min(input.bytes, limit), bytes)) {
        failure = Refusal<Result>(Problem::Unreadable, "the file could not be read to its end");
        return false;
    }
    if (!IsWebp(bytes)) {
        failure = Refusal<Result>(Problem::NotJpeg, "the file is not a WebP picture");
        return false;
    }
    return true;
}

// The profile and the Exif block of an extended file, when it has them.
void TakeProfile(const std::vector<std::uint8_t>& bytes, DecodedPicture& picture) {
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux)
        return;
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk;
    if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        picture.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        const auto tiff = TiffOfExifChunk({chunk.chunk.bytes, chunk.chunk.size});
        picture.exif.assign(tiff.begin(), tiff.end());
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// A still: RGB straight away, or RGBA laid on white.
VP8StatusCode DecodeStill(const std::vector<std::uint8_t>& bytes, bool alpha,
                          DecodedPicture& picture) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return VP8_STATUS_INVALID_PARAM;
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    const int channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> rgba(alpha ? pixels * 4 : 0);
    picture.rgb.resize(pixels * 3);
    // Filtering on a second thread beside the parsing: a fifth off the
    // decoding of an 8-megapixel photo.
    config.options.use_threads = 1;
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = alpha ? rgba.data() : picture.rgb.data();
    config.output.u.RGBA.stride = picture.width * channels;
    config.output.u.RGBA.size = pixels * std::size_t(channels);
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OK && alpha)
        RgbaOnWhite(rgba.data(), picture.rgb.data(), pixels);
    return status;
}

// The new rows of an incremental decoding handed on, RGBA laid on white a
// row at a time; false when they are no longer wanted.
bool HandOnRgb(WebPIDecoder* decoder, bool alpha, int& done, std::vector<std::uint8_t>& row,
               RowsAsDecoded& rows) {
    int last = 0, width = 0, height = 0, stride = 0;
    const std::uint8_t* decoded = WebPIDecGetRGB(decoder, &last, &width, &height, &stride);
    if (!decoded || last <= done)
        return true;
    const std::uint8_t* from = decoded + std::size_t(done) * std::size_t(stride);
    if (!alpha) {
        const bool wanted = rows.Rows(from, std::size_t(stride), done, last - done);
        done = last;
        return wanted;
    }
    for (; done < last; ++done, from += stride) {
        RgbaOnWhite(from, row.data(), std::size_t(width));
        if (!rows.Rows(row.data(), row.size(), done, 1))
            return false;
    }
    return true;
}

// The same for the planes of a picture without transparency: whole pairs
// of luma rows with the colour row under them, the last row at the end.
bool HandOnPlanes(WebPIDecoder* decoder, int& done, RowsAsDecoded& rows) {
    int last = 0, width = 0, height = 0, stride = 0, colourStride = 0;
    std::uint8_t *cb = nullptr, *cr = nullptr;
    const std::uint8_t* y = WebPIDecGetYUVA(decoder, &last, &cb, &cr, nullptr, &width, &height,
                                            &stride, &colourStride, nullptr);
    if (last < height)
        last -= last % 2;
    if (!y || last <= done)
        return true;
    const std::size_t colour = std::size_t(done / 2) * std::size_t(colourStride);
    const bool wanted =
        rows.Planes(y + std::size_t(done) * std::size_t(stride), std::size_t(stride), cb + colour,
                    cr + colour, std::size_t(colourStride), done, last - done);
    done = last;
    return wanted;
}

// A still decoded step by step, its rows handed on as each step makes
// them whole: as YCbCr planes without transparency (VP8's own, which need
// no conversion to RGB and back), else as RGB. libwebp holds the picture.
VP8StatusCode StreamStill(const std::vector<std::uint8_t>& bytes, bool planes, bool alpha,
                          const DecodedPicture& picture, RowsAsDecoded& rows) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return VP8_STATUS_INVALID_PARAM;
    config.options.use_threads = 1;
    config.output.colorspace = planes ? MODE_YUV : alpha ? MODE_RGBA : MODE_RGB;
    std::vector<std::uint8_t> row(alpha ? std::size_t(picture.width) * 3 : 0);
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    {
        std::unique_ptr<WebPIDecoder, IncrementalDelete> decoder(WebPIDecode(nullptr, 0, &config));
        if (!decoder)
            return VP8_STATUS_OUT_OF_MEMORY;
        int done = 0;
        for (std::size_t given = 0; status == VP8_STATUS_SUSPENDED && given < bytes.size();) {
            given = std::min(bytes.size(), given + kStepBytes);
            status = WebPIUpdate(decoder.get(), bytes.data(), given);
            if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
                break;
            if (!(planes ? HandOnPlanes(decoder.get(), done, rows)
                         : HandOnRgb(decoder.get(), alpha, done, row, rows)))
                status = VP8_STATUS_USER_ABORT;
        }
        if (status == VP8_STATUS_SUSPENDED || (status == VP8_STATUS_OK && done != picture.height))
            status = VP8_STATUS_NOT_ENOUGH_DATA;
    }
    WebPFreeDecBuffer(&config.output);
    return status;
}

// An animation's first frame on its canvas.
VP8StatusCode DecodeFirstFrame(const std::vector<std::uint8_t>& bytes, DecodedPicture& picture) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return VP8_STATUS_INVALID_PARAM;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        return VP8_STATUS_BITSTREAM_ERROR;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || int(info.canvas_width) != picture.width ||
        int(info.canvas_height) != picture.height)
        return VP8_STATUS_BITSTREAM_ERROR;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        return VP8_STATUS_BITSTREAM_ERROR;
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    picture.rgb.resize(pixels * 3);
    RgbaOnWhite(canvas, picture.rgb.data(), pixels);
    return VP8_STATUS_OK;
}

DecodedPicture DecodeWebpFile(const std::string& path, RowsAsDecoded* rows) {
    DecodedPicture picture;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, kWholeFile, bytes, picture))
        return picture;
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
        status != VP8_STATUS_OK)
        return Failed<DecodedPicture>(status);
    if (TooLarge(features.width, features.height))
        return Refusal<DecodedPicture>(Problem::TooLarge,
                                       TooLargeText(features.width, features.height));
    picture.width = features.width;
    picture.height = features.height;
    TakeProfile(bytes, picture);
    // Only a lossy picture's own planes are YCbCr: a lossless one's would be
    // libwebp's conversion of its RGB.
    const bool planes = features.format == 1 && !features.has_alpha;
    const bool streamed = !features.has_animation && rows &&
                          rows->Begin(picture.width, picture.height, picture.icc, picture.exif,
                                      planes ? RowForm::VideoYcc420 : RowForm::Rgb);
    const VP8StatusCode status =
        streamed                 ? StreamStill(bytes, planes, features.has_alpha, picture, *rows)
        : features.has_animation ? DecodeFirstFrame(bytes, picture)
                                 : DecodeStill(bytes, features.has_alpha, picture);
    if (status != VP8_STATUS_OK)
        return Failed<DecodedPicture>(status);
    return picture;
}

}  // namespace

Measurement ProbeWebp(const std::string& path) {
    Measurement failure;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, kHeadBytes, bytes, failure))
        return failure;
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA && bytes.size() == std::size_t(kHeadBytes)) {
        if (!ReadFile(path, kLongHeadBytes, bytes, failure))
            return failure;
        status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    }
    if (status != VP8_STATUS_OK)
        return Failed<Measurement>(status);
    if (TooLarge(features.width, features.height))
        return Refusal<Measurement>(Problem::TooLarge,
                                    TooLargeText(features.width, features.height));
    Measurement m;
    m.width = features.width;
    m.height = features.height;
    return m;
}

DecodedPicture DecodeWebp(const std::string& path, RowsAsDecoded* rows) {
    return WithinMemory([&] { return DecodeWebpFile(path, rows); });
}

}  // namespace pixcinch::codec
