// The shrink: attempts down the quality ladder until the new picture is no
// larger than the original, and a copy of the coefficients as the last resort.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/encode/coefficient_planes.h"
#include "core/codec/encode/encoder_setup.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/input/exif.h"
#include "core/codec/input/input_file.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/metadata/jpeg_copy.h"
#include "core/codec/shrink/atomic_file.h"
#include "core/codec/shrink/quality_ladder.h"
#include "core/codec/shrink/shrink_pass.h"
#include "core/codec/shrink/shrink_run.h"
#include "core/codec/sources/jpeg_source.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {
namespace {

// Copies the picture's coefficients unchanged into a new file with
// optimised Huffman tables and no metadata but the kept details and the ICC
// profile. No pixel
// changes, so at 100 % x 100 % this is the last way to a smaller file when
// re-encoding cannot beat the source (a low-quality source full of noise).
// Returns false (result untouched) when the picture needs turning upright.
bool CopyCoefficients(InputFile& input, AtomicFile& out, const Attempt& planned,
                      ShrinkResult& result) {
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
        result = DecodeFailureFor<ShrinkResult>(decoder, file, decoder.Failure());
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
                             WriteDetails(enc, planned.exif);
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
    result.kept = planned.result.kept;
    return true;
}

// Writes the picture's own coded data, unchanged, as the new picture: what
// a picture already within the size asked for becomes when re-encoding it
// would not make it smaller. Its details are replaced by the kept ones, as
// in a new encoding, so a copy carries no more of them.
ShrinkResult CopyAsItIs(InputFile& input, AtomicFile& out, const Attempt& planned, int width,
                        int height) {
    std::FILE* file = input.Rewound();
    const std::string copied = codec::CopyJpegWithDetails(file, out.stream(), planned.exif);
    if (std::ferror(file)) {
        return Failure<ShrinkResult>(Problem::Unreadable, "the picture could not be read");
    }
    if (!copied.empty()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + copied);
    }
    if (!out.Commit()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + out.error());
    }
    ShrinkResult result;
    result.width = width;
    result.height = height;
    result.kept = planned.result.kept;
    return result;
}

ShrinkResult CommitOrFail(AtomicFile& out, const ShrinkResult& result) {
    if (!out.Commit()) {
        return Failure<ShrinkResult>(Problem::WriteFailed,
                                     "the new picture could not be written: " + out.error());
    }
    return result;
}

}  // namespace

// The shrink proper. `unchanged`: the size asked for is the picture's own,
// so one attempt at the standard quality is kept only when it is smaller
// than the picture, which is otherwise copied as it is; a lower quality
// would only spoil a picture nobody asked to change. Only a JPEG is ever
// copied: a picture of another format is always written anew as a JPEG.
ShrinkResult RunShrink(const Original& original, AtomicFile& out, const Sizing& sizing,
                       bool unchanged, int width, int height) {
    InputFile* const jpeg = original.jpeg;
    const std::int64_t bytes = original.bytes;
    // Encode; when the result is larger than the original, try again lower.
    // The first attempt chooses the luma's quality from the picture; the
    // rungs below keep their distance from it.
    KeptPlanes kept;
    std::optional<CoefficientPlanes> coefficients;
    int lumaShift = 0;
    const bool wholePercent = !sizing.pixels && sizing.horizontal == 100 && sizing.vertical == 100;
    for (std::size_t rung = 0;;) {
        const Quality quality{kQualityLadder[rung].luma + lumaShift, kQualityLadder[rung].colour};
        const std::unique_ptr<PictureSource> source = original.source();
        Attempt attempt =
            ShrinkOnce(*source, bytes, out, sizing, quality, rung == 0, kept, coefficients);
        if (!attempt.result.ok()) {
            return attempt.result;
        }
        if (rung == 0) {
            lumaShift = attempt.lumaQuality - quality.luma;
        }
        const long size = attempt.outgrew > 0 ? long(attempt.outgrew) : out.Size();
        if (unchanged && jpeg) {
            if (size >= 0 && size < bytes) {
                return CommitOrFail(out, attempt.result);
            }
            if (!out.Restart()) {
                return Failure<ShrinkResult>(
                    Problem::WriteFailed, "the new picture could not be written: " + out.error());
            }
            return CopyAsItIs(*jpeg, out, attempt, width, height);
        }
        if (size >= 0 && size <= bytes) {
            return CommitOrFail(out, attempt.result);
        }
        if (rung + 1 == kRungs) {
            const auto cannot = Failure<ShrinkResult>(
                Problem::WriteFailed, "the picture cannot be made smaller than the original (" +
                                          std::to_string(bytes) + " bytes)");
            ShrinkResult copied;
            if (!jpeg || !wholePercent || !out.Restart() ||
                !CopyCoefficients(*jpeg, out, attempt, copied)) {
                return cannot;
            }
            if (!copied.ok()) {
                return copied;
            }
            if (out.Size() > bytes) {
                return cannot;
            }
            return CommitOrFail(out, copied);
        }
        rung = NextRung(rung, size, attempt.colourBytes, bytes);
        if (!out.Restart()) {
            return Failure<ShrinkResult>(Problem::WriteFailed,
                                         "the new picture could not be written: " + out.error());
        }
    }
}

namespace {

ShrinkResult Shrink(const std::string& inputPath, const std::string& outputPath,
                    const Sizing& sizing, bool unchanged, int width, int height) {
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
    const Original original{input.bytes, &input,
                            [&input] { return std::make_unique<JpegSource>(input); }};
    return RunShrink(original, out, sizing, unchanged, width, height);
}

}  // namespace

ShrinkResult ShrinkJpeg(const std::string& inputPath, const std::string& outputPath,
                        int horizontalPercent, int verticalPercent, DetailsRule details) {
    if (horizontalPercent < 1 || horizontalPercent > 100 || verticalPercent < 1 ||
        verticalPercent > 100) {
        return Failure<ShrinkResult>(Problem::BadRequest,
                                     "the percentages must be between 1 and 100");
    }
    return Shrink(inputPath, outputPath, {false, horizontalPercent, verticalPercent, details},
                  false, 0, 0);
}

ShrinkResult ShrinkJpegToSize(const std::string& inputPath, const std::string& outputPath,
                              int width, int height, DetailsRule details) {
    if (width < 1 || height < 1) {
        return Failure<ShrinkResult>(Problem::BadRequest, "the new size must be at least 1 x 1");
    }
    // The header says whether this is the picture's own size; the shrink's
    // plan refuses a larger one.
    const Measurement probe = ProbeJpeg(inputPath);
    if (!probe.ok()) {
        ShrinkResult failed = Failure<ShrinkResult>(probe.problem, probe.detail);
        failed.libraryMessage = probe.libraryMessage;
        return failed;
    }
    const bool unchanged = width == probe.width && height == probe.height;
    return Shrink(inputPath, outputPath, {true, width, height, details}, unchanged, width, height);
}

}  // namespace pixcinch::jpeg
