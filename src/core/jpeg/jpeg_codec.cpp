#include "core/jpeg/jpeg_codec.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/jpeg/atomic_file.h"
#include "core/jpeg/exif.h"
#include "core/jpeg/input_file.h"
#include "core/jpeg/libjpeg_session.h"
#include "core/jpeg/oriented_buffer.h"
#include "core/jpeg/resampler.h"

namespace pixcinch::jpeg {
namespace {

// The decoder's output a few rows at a time, in one small buffer, so that no
// picture is ever held whole.
struct RowBatch {
    explicit RowBatch(const jpeg_decompress_struct& in)
        : count(std::max(1, in.rec_outbuf_height)),
          rowBytes(std::size_t(in.output_width) * std::size_t(in.output_components)),
          rows(rowBytes * std::size_t(count)),
          pointers(std::size_t(count)) {
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            pointers[i] = rows.data() + i * rowBytes;
        }
    }
    // Reads up to `count` rows; how many came.
    JDIMENSION Read(jpeg_decompress_struct& in) {
        return jpeg_read_scanlines(&in, pointers.data(), JDIMENSION(count));
    }

    int count;
    std::size_t rowBytes;
    std::vector<std::uint8_t> rows;
    std::vector<JSAMPROW> pointers;
};

// Quality for the shrunk photo, whatever the source's: where JPEG artefacts
// stop being visible on photographs at screen size, and what photo tools
// commonly default to. Matching a low-quality source's setting instead
// saved bytes but measurably softened the picture (-0.012 SSIM on a q75
// photo against a Lanczos reference).
constexpr int kDefaultQuality = 85;
// Each retry when the result came out larger than the original steps down by
// this much, to this floor; below it the picture is visibly spoilt.
constexpr int kQualityStep = 10;
constexpr int kLowestQuality = 25;

// Huffman optimisation and progressive coding make the encoder hold every
// coefficient of the output (about 3 bytes per pixel at 4:2:0). Above this
// the output is written in one streaming pass with the standard tables.
constexpr long kOptimisedOutputLimit = 40L * 1024 * 1024;
// Upright turning holds the output in memory up to this, on disk beyond.
constexpr std::size_t kOrientationMemory = 24 * 1024 * 1024;

template <class Result>
Result Failure(Problem problem, std::string detail) {
    Result r;
    r.problem = problem;
    r.detail = std::move(detail);
    return r;
}

// A decoder failure, unless the file itself stopped being readable (an I/O
// error reads to libjpeg as a premature end).
template <class Result>
Result DecodeFailureFor(const Decoder& /*decoder*/, std::FILE* file, const DecodeFailure& f) {
    Result r = std::ferror(file)
                   ? Failure<Result>(Problem::Unreadable, "the file could not be read to its end")
                   : Failure<Result>(f.problem, f.detail);
    r.libraryMessage = f.libraryMessage;
    return r;
}

// Output colour layout for the picture's own colour space.
struct Layout {
    J_COLOR_SPACE decodeTo = JCS_RGB;
    J_COLOR_SPACE encodeFrom = JCS_RGB;
    int channels = 3;
};

std::optional<Layout> LayoutFor(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return Layout{JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
        case JCS_YCbCr:
        case JCS_RGB:
            return Layout{JCS_RGB, JCS_RGB, 3};
        case JCS_CMYK:
        case JCS_YCCK:
            // Kept as CMYK: its ICC profile (if any) describes CMYK, and a
            // naive CMYK-to-RGB conversion shifts colours.
            return Layout{JCS_CMYK, JCS_CMYK, 4};
        default:
            return std::nullopt;
    }
}

int Scaled(int size, int percent) {
    return std::max(1, int((std::int64_t(size) * percent + 50) / 100));
}

struct Encoder {
    jpeg_compress_struct info{};
    ErrorState errors;
    bool created = false;

    Encoder() {
        InstallErrorHandlers(errors);
        info.err = &errors.pub;
        created = Guard(errors, [&] { jpeg_create_compress(&info); });
        if (created) {
            info.mem->max_memory_to_use = kLibjpegMemoryLimit;
        }
    }
    ~Encoder() {
        if (created) {
            jpeg_destroy_compress(&info);
        }
    }
    std::string Error() const { return DescribeEncodeError(errors); }
    ShrinkResult Failed() const {
        ShrinkResult r = Failure<ShrinkResult>(Problem::WriteFailed, Error());
        r.libraryMessage = errors.message;
        return r;
    }
};

struct Attempt {
    ShrinkResult result;
    int quality = 0;  // the quality used
};

// One decode-scale-encode pass into `out`. quality 0 means the default.
Attempt ShrinkOnce(InputFile& input, AtomicFile& out, int horizontalPercent, int verticalPercent,
                   int quality) {
    Attempt attempt;
    std::FILE* file = input.Rewound();

    Decoder decoder(file);
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
        return attempt;
    }
    jpeg_decompress_struct& in = decoder.info();
    const std::optional<Layout> layout = LayoutFor(in.jpeg_color_space);
    if (!layout) {
        attempt.result = Failure<ShrinkResult>(Problem::Unsupported,
                                               "unsupported kind of JPEG: unusual colour layout");
        return attempt;
    }

    // Sizes: the percentages apply to the upright picture; the resampler works
    // on the stored one, so the target is turned back for it.
    const Orientation orientation =
        ReadExifOrientation(decoder.exif().data(), decoder.exif().size());
    const bool swap = SwapsAxes(orientation);
    const int storedW = int(in.image_width), storedH = int(in.image_height);
    const int uprightW = swap ? storedH : storedW;
    const int uprightH = swap ? storedW : storedH;
    const int targetW = Scaled(uprightW, horizontalPercent);
    const int targetH = Scaled(uprightH, verticalPercent);
    const int storedTargetW = swap ? targetH : targetW;
    const int storedTargetH = swap ? targetW : targetH;

    // Decode at the DCT scale that still leaves at least a factor of two for
    // the resampler (see ChooseDctScale).
    in.out_color_space = layout->decodeTo;
    in.scale_num = unsigned(ChooseDctScale(storedW, storedH, storedTargetW, storedTargetH));
    in.scale_denom = 8;
    if (!Guard(decoder.errors(), [&] { jpeg_calc_output_dimensions(&in); })) {
        attempt.result =
            DecodeFailureFor<ShrinkResult>(decoder, file, ClassifyDecodeError(decoder.errors()));
        return attempt;
    }
    if (quality == 0) {
        quality = kDefaultQuality;
    }
    attempt.quality = quality;
    const bool invertCmyk = layout->channels == 4 && !in.saw_Adobe_marker;
    const std::vector<unsigned char> icc = decoder.IccProfile();

    if (!Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); })) {
        attempt.result =
            DecodeFailureFor<ShrinkResult>(decoder, file, ClassifyDecodeError(decoder.errors()));
        return attempt;
    }

    Encoder encoder;
    jpeg_compress_struct& enc = encoder.info;
    const bool optimise =
        std::int64_t(targetW) * targetH * 3 <= kOptimisedOutputLimit;  // 4:2:0 worst case
    const bool configured = encoder.created && Guard(encoder.errors, [&] {
                                jpeg_stdio_dest(&enc, out.stream());
                                enc.image_width = JDIMENSION(targetW);
                                enc.image_height = JDIMENSION(targetH);
                                enc.input_components = layout->channels;
                                enc.in_color_space = layout->encodeFrom;
                                jpeg_set_defaults(&enc);
                                jpeg_set_quality(&enc, quality, TRUE);
                                if (layout->channels == 3) {
                                    // 4:2:0: the eye cannot tell at photo sizes, and it halves the
                                    // colour data of a 4:4:4 source.
                                    enc.comp_info[0].h_samp_factor = 2;
                                    enc.comp_info[0].v_samp_factor = 2;
                                }
                                enc.optimize_coding = optimise ? TRUE : FALSE;
                                if (optimise) {
                                    jpeg_simple_progression(&enc);
                                }
                                jpeg_start_compress(&enc, TRUE);
                                if (!icc.empty()) {
                                    jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
                                }
                            });
    if (!configured) {
        attempt.result = encoder.Failed();
        return attempt;
    }

    bool writeFailed = false;
    auto writeRow = [&](const std::uint8_t* row) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
        if (!Guard(encoder.errors, [&] { jpeg_write_scanlines(&enc, rows, 1); })) {
            writeFailed = true;
        }
        return !writeFailed;
    };

    // Where the scaled rows go: straight to the encoder when no turning is
    // needed, else into the buffer that turns them.
    std::optional<OrientedBuffer> turner;
    std::vector<std::uint8_t> flipped;
    Resampler::RowSink sink;
    const int c = layout->channels;
    if (orientation == Orientation::Normal) {
        sink = writeRow;
    } else if (orientation == Orientation::FlipHorizontal) {
        flipped.resize(std::size_t(storedTargetW) * c);
        sink = [&](const std::uint8_t* row) {
            for (int x = 0; x < storedTargetW; ++x) {
                std::memcpy(&flipped[std::size_t(storedTargetW - 1 - x) * c],
                            row + std::size_t(x) * c, std::size_t(c));
            }
            return writeRow(flipped.data());
        };
    } else {
        turner.emplace(storedTargetW, storedTargetH, c, orientation, kOrientationMemory);
        if (!turner->error().empty()) {
            attempt.result = Failure<ShrinkResult>(Problem::WriteFailed, turner->error());
            return attempt;
        }
        sink = [&](const std::uint8_t* row) { return turner->PushRow(row); };
    }
    Resampler resampler(int(in.output_width), int(in.output_height), storedTargetW, storedTargetH,
                        c, sink);

    // Decode: a few rows at a time into one small buffer.
    RowBatch batch(in);
    const std::size_t rowBytes = batch.rowBytes;
    std::vector<JSAMPROW>& rowPointers = batch.pointers;
    while (in.output_scanline < in.output_height) {
        JDIMENSION got = 0;
        if (!Guard(decoder.errors(), [&] { got = batch.Read(in); })) {
            attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file,
                                                            ClassifyDecodeError(decoder.errors()));
            return attempt;
        }
        for (JDIMENSION r = 0; r < got; ++r) {
            std::uint8_t* row = rowPointers[r];
            if (invertCmyk) {
                // Without an Adobe marker CMYK is stored plainly; the writer
                // always adds the marker, which declares it inverted.
                for (std::size_t i = 0; i < rowBytes; ++i) {
                    row[i] = std::uint8_t(255 - row[i]);
                }
            }
            if (!resampler.PushRow(row)) {
                attempt.result = Failure<ShrinkResult>(
                    Problem::WriteFailed,
                    writeFailed ? encoder.Error() : (turner ? turner->error() : "write failed"));
                return attempt;
            }
        }
    }
    // Reading to the end marker catches damage after the last row.
    if (!decoder.Finish(failure)) {
        attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
        return attempt;
    }
    if (turner) {
        std::vector<std::uint8_t> upright(std::size_t(targetW) * c);
        for (int y = 0; y < targetH; ++y) {
            if (!turner->ReadUprightRow(upright.data())) {
                attempt.result = Failure<ShrinkResult>(Problem::WriteFailed, turner->error());
                return attempt;
            }
            if (!writeRow(upright.data())) {
                attempt.result = encoder.Failed();
                return attempt;
            }
        }
    }
    if (!Guard(encoder.errors, [&] { jpeg_finish_compress(&enc); })) {
        attempt.result = encoder.Failed();
        return attempt;
    }
    attempt.result.libraryMessage = decoder.ToleratedWarning();
    attempt.result.width = targetW;
    attempt.result.height = targetH;
    return attempt;
}

// Copies the picture's coefficients unchanged into a new file with
// optimised Huffman tables and no metadata but the ICC profile. No pixel
// changes, so at 100 % x 100 % this is the last way to a smaller file when
// re-encoding cannot beat the source (a low-quality source full of noise).
// Returns false (result untouched) when the picture needs turning upright.
bool CopyCoefficients(InputFile& input, AtomicFile& out, ShrinkResult& result) {
    std::FILE* file = input.Rewound();
    Decoder decoder(file);
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
        return true;
    }
    if (ReadExifOrientation(decoder.exif().data(), decoder.exif().size()) != Orientation::Normal) {
        return false;
    }
    jpeg_decompress_struct& in = decoder.info();
    jvirt_barray_ptr* coefficients = nullptr;
    if (!Guard(decoder.errors(), [&] { coefficients = jpeg_read_coefficients(&in); })) {
        result =
            DecodeFailureFor<ShrinkResult>(decoder, file, ClassifyDecodeError(decoder.errors()));
        return true;
    }
    const std::vector<unsigned char> icc = decoder.IccProfile();
    Encoder encoder;
    jpeg_compress_struct& enc = encoder.info;
    const bool written = encoder.created && Guard(encoder.errors, [&] {
                             jpeg_stdio_dest(&enc, out.stream());
                             jpeg_copy_critical_parameters(&in, &enc);
                             enc.optimize_coding = TRUE;
                             jpeg_write_coefficients(&enc, coefficients);
                             if (!icc.empty()) {
                                 jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
                             }
                             jpeg_finish_compress(&enc);
                         });
    if (!written) {
        result = encoder.Failed();
        return true;
    }
    if (!decoder.Finish(failure)) {
        result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
        return true;
    }
    result = ShrinkResult{};
    result.width = int(in.image_width);
    result.height = int(in.image_height);
    return true;
}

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

int ChooseDctScale(int storedWidth, int storedHeight, int targetWidth, int targetHeight) {
    // libjpeg's scaled size: the stored size times n/8, rounded up.
    auto scaled = [](int size, int n) { return int((std::int64_t(size) * n + 7) / 8); };
    for (int n : {1, 2, 4}) {
        if (scaled(storedWidth, n) >= 2 * std::int64_t(targetWidth) &&
            scaled(storedHeight, n) >= 2 * std::int64_t(targetHeight)) {
            return n;
        }
    }
    return 8;
}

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
                                    "unsupported kind of JPEG: unusual colour layout");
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
        return Failure<Measurement>(Problem::Unsupported,
                                    "unsupported kind of JPEG: unusual colour layout");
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
        return DecodeFailureFor<Measurement>(decoder, file, ClassifyDecodeError(decoder.errors()));
    }
    RowBatch batch(in);
    while (in.output_scanline < in.output_height) {
        if (!Guard(decoder.errors(), [&] { batch.Read(in); })) {
            return DecodeFailureFor<Measurement>(decoder, file,
                                                 ClassifyDecodeError(decoder.errors()));
        }
    }
    if (!decoder.Finish(failure)) {
        return DecodeFailureFor<Measurement>(decoder, file, failure);
    }
    return AsSeen(decoder);
}

ShrinkResult ShrinkJpeg(const std::string& inputPath, const std::string& outputPath,
                        int horizontalPercent, int verticalPercent) {
    // Validate the request first.
    if (horizontalPercent < 1 || horizontalPercent > 100 || verticalPercent < 1 ||
        verticalPercent > 100) {
        return Failure<ShrinkResult>(Problem::BadRequest,
                                     "the percentages must be between 1 and 100");
    }
    // Judge the input before creating anything beside the output.
    InputFile input = OpenJpegInput(inputPath);
    if (input.problem != Problem::None) {
        return Failure<ShrinkResult>(input.problem, input.detail);
    }
    AtomicFile out(outputPath);
    if (!out.error().empty()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + out.error());
    }
    // Encode; when the result is larger than the original (a high-quality
    // encoding of a tightly compressed source at 95-100 %), try again lower.
    int quality = 0;
    for (;;) {
        Attempt attempt = ShrinkOnce(input, out, horizontalPercent, verticalPercent, quality);
        if (!attempt.result.ok()) {
            return attempt.result;
        }
        const long size = out.Size();
        if (size >= 0 && size <= input.bytes) {
            if (!out.Commit()) {
                return Failure<ShrinkResult>(
                    Problem::WriteFailed, "the new picture could not be written: " + out.error());
            }
            return attempt.result;
        }
        quality = attempt.quality - kQualityStep;
        if (attempt.quality <= kLowestQuality) {
            const auto cannot = Failure<ShrinkResult>(
                Problem::WriteFailed, "the picture cannot be made smaller than the original (" +
                                          std::to_string(input.bytes) + " bytes)");
            ShrinkResult copied;
            if (horizontalPercent != 100 || verticalPercent != 100 || !out.Restart() ||
                !CopyCoefficients(input, out, copied)) {
                return cannot;
            }
            if (!copied.ok()) {
                return copied;
            }
            if (out.Size() > input.bytes) {
                return cannot;
            }
            if (!out.Commit()) {
                return Failure<ShrinkResult>(
                    Problem::WriteFailed, "the new picture could not be written: " + out.error());
            }
            return copied;
        }
        quality = std::max(quality, kLowestQuality);
        if (!out.Restart()) {
            return Failure<ShrinkResult>(Problem::WriteFailed,
                                         "the new picture could not be written: " + out.error());
        }
    }
}

}  // namespace pixcinch::jpeg
