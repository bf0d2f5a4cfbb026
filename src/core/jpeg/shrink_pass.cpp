// One decode-scale-encode pass of a shrink, its stages in the order they run.

#include "core/jpeg/shrink_pass.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/jpeg/codec_results.h"
#include "core/jpeg/decode_rows.h"
#include "core/jpeg/encoder_setup.h"
#include "core/jpeg/exif.h"
#include "core/jpeg/libjpeg_session.h"
#include "core/jpeg/oriented_buffer.h"
#include "core/jpeg/raw_planes.h"
#include "core/jpeg/resampler.h"
#include "core/jpeg/scan_statistics.h"
#include "core/jpeg/scan_writer.h"
#include "core/jpeg/shrink_plan.h"
#include "core/jpeg/upright_route.h"

namespace pixcinch::jpeg {

Attempt ShrinkOnce(InputFile& input, AtomicFile& out, int horizontalPercent, int verticalPercent,
                   Quality quality, KeptPlanes& kept,
                   std::optional<CoefficientPlanes>& coefficients) {
    Attempt attempt;
    std::FILE* file = input.Rewound();
    auto decodeFailure = [&](Decoder& decoder) {
        attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file, decoder.Failure());
        return attempt;
    };

    Decoder decoder(file);
    DecodeFailure failure;
    if (!decoder.ReadHeader(failure)) {
        attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
        return attempt;
    }
    jpeg_decompress_struct& in = decoder.info();
    const std::optional<Layout> layout = LayoutFor(in.jpeg_color_space);
    if (!layout) {
        attempt.result =
            Failure<ShrinkResult>(Problem::Unsupported, ChannelCountDetail(in.num_components));
        return attempt;
    }
    const bool planar = WorksOnPlanes(in);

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
    in.scale_num = unsigned(ChooseDctScale(storedW, storedH, storedTargetW, storedTargetH));
    in.scale_denom = 8;
    if (planar) {
        in.raw_data_out = TRUE;
        in.out_color_space = in.jpeg_color_space;
    } else {
        in.out_color_space = layout->decodeTo;
    }
    if (!Guard(decoder.errors(), [&] { jpeg_calc_output_dimensions(&in); })) {
        return decodeFailure(decoder);
    }
    const bool invertCmyk = layout->channels == 4 && !in.saw_Adobe_marker;
    const std::vector<unsigned char> icc = decoder.IccProfile();

    Encoder encoder;
    jpeg_compress_struct& enc = encoder.info;
    const bool optimise =
        std::int64_t(targetW) * targetH * 3 <= kOptimisedOutputLimit;  // 4:2:0 worst case
    // Where the encoder holds every coefficient anyway, they are our own
    // DCT's and quantiser's, and libjpeg only codes them.
    const bool ownCoefficients = planar && optimise;
    const bool configured =
        encoder.created && Guard(encoder.errors, [&] {
            jpeg_stdio_dest(&enc, out.stream());
            enc.image_width = JDIMENSION(targetW);
            enc.image_height = JDIMENSION(targetH);
            enc.input_components = layout->channels;
            enc.in_color_space = planar ? in.jpeg_color_space : layout->encodeFrom;
            jpeg_set_defaults(&enc);
            jpeg_set_quality(&enc, quality.luma, TRUE);
            if (quality.colour != quality.luma) {
                jpeg_add_quant_table(&enc, 1, kStandardChrominance,
                                     jpeg_quality_scaling(quality.colour), TRUE);
            }
            if (layout->channels == 3) {
                // 4:2:0: the eye cannot tell at photo sizes, and it halves the
                // colour data of a 4:4:4 source.
                enc.comp_info[0].h_samp_factor = 2;
                enc.comp_info[0].v_samp_factor = 2;
            }
            enc.raw_data_in = planar && !ownCoefficients ? TRUE : FALSE;
            enc.optimize_coding = optimise ? TRUE : FALSE;
            if (optimise && std::int64_t(targetW) * targetH <= kProgressivePixels) {
                if (planar && layout->channels == 3) {
                    enc.scan_info = kColourScans;
                    enc.num_scans = int(std::size(kColourScans));
                } else {
                    jpeg_simple_progression(&enc);
                }
            }
            if (!ownCoefficients) {
                jpeg_start_compress(&enc, TRUE);
                if (!icc.empty()) {
                    jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
                }
            }
        });
    if (!configured) {
        attempt.result = encoder.Failed();
        return attempt;
    }
    const bool replay = ownCoefficients && kept.complete;
    if (replay) {
        // Kept rows come only from an attempt that made the coefficients.
        coefficients->Recode(enc, kept);
    } else {
        coefficients.reset();
        if (ownCoefficients) {
            coefficients.emplace(enc, kTrellisLambda);
            if (const std::string error = coefficients->Allocate(); !error.empty()) {
                attempt.result = Failure<ShrinkResult>(Problem::WriteFailed, error);
                return attempt;
            }
        }
    }
    if (!replay) {
        if (ownCoefficients) {
            coefficients->Keep(kept);
        }
        if (!Guard(decoder.errors(), [&] { jpeg_start_decompress(&in); })) {
            return decodeFailure(decoder);
        }

        // The encoder's side: upright rows of each plane of the new picture.
        bool writeFailed = false;
        std::optional<RawPlaneWriter> planes;
        std::vector<std::pair<int, int>> uprightSizes;
        UprightRoute::Writer write;
        std::function<bool(int)> wants;
        if (planar) {
            planes.emplace(enc, ownCoefficients ? RawPlaneWriter::Sink([&](JSAMPARRAY* rows) {
                               coefficients->Take(rows);
                           })
                                                : RawPlaneWriter::RawData(enc));
            for (int p = 0; p < planes->planes(); ++p) {
                uprightSizes.emplace_back(planes->width(p), planes->height(p));
            }
            write = [&](int plane, const std::uint8_t* row) {
                if (!Guard(encoder.errors, [&] { planes->Push(plane, row); })) {
                    writeFailed = true;
                }
                return !writeFailed;
            };
            wants = [&](int plane) { return !writeFailed && planes->Wants(plane); };
        } else {
            uprightSizes.emplace_back(targetW, targetH);
            write = [&](int, const std::uint8_t* row) {
                JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
                if (!Guard(encoder.errors, [&] { jpeg_write_scanlines(&enc, rows, 1); })) {
                    writeFailed = true;
                }
                return !writeFailed;
            };
            wants = [&](int) { return !writeFailed && enc.next_scanline < enc.image_height; };
        }
        UprightRoute route(orientation, uprightSizes, planar ? 1 : layout->channels, write);
        if (!route.error().empty()) {
            attempt.result = Failure<ShrinkResult>(Problem::WriteFailed, route.error());
            return attempt;
        }
        auto writeFailure = [&] {
            attempt.result =
                writeFailed
                    ? encoder.Failed()
                    : Failure<ShrinkResult>(Problem::WriteFailed,
                                            route.error().empty() ? "write failed" : route.error());
            return attempt;
        };

        // The decoder's side: one resampler per plane of the stored picture.
        std::vector<std::unique_ptr<Resampler>> resamplers;
        if (planar) {
            for (int p = 0; p < in.num_components; ++p) {
                const jpeg_component_info& source = in.comp_info[p];
                resamplers.push_back(std::make_unique<Resampler>(
                    int(source.downsampled_width), int(source.downsampled_height),
                    route.storedWidth(p), route.storedHeight(p), 1,
                    [&route, p](const std::uint8_t* row) { return route.Push(p, row); }));
            }
        } else {
            resamplers.push_back(std::make_unique<Resampler>(
                int(in.output_width), int(in.output_height), storedTargetW, storedTargetH,
                layout->channels,
                [&route](const std::uint8_t* row) { return route.Push(0, row); }));
        }

        // Decode: an iMCU row of planes, or a few interleaved rows, at a time.
        if (planar) {
            RawDecodeThread decoding(in, decoder.errors());
            std::vector<int> rowsOut(std::size_t(in.num_components), 0);
            while (RawRows* rows = decoding.Next()) {
                for (std::size_t p = 0; p < rows->components.size(); ++p) {
                    const RawRows::Component& plane = rows->components[p];
                    for (int r = 0; r < plane.rowsPerCall && rowsOut[p] < plane.height; ++r) {
                        ++rowsOut[p];
                        if (!resamplers[p]->PushRow(plane.pointers[std::size_t(r)])) {
                            return writeFailure();
                        }
                    }
                }
                decoding.Done(rows);
            }
            if (decoding.failed()) {
                return decodeFailure(decoder);
            }
        } else {
            RowBatch batch(in);
            while (in.output_scanline < in.output_height) {
                JDIMENSION got = 0;
                if (!Guard(decoder.errors(), [&] { got = batch.Read(in); })) {
                    return decodeFailure(decoder);
                }
                for (JDIMENSION r = 0; r < got; ++r) {
                    std::uint8_t* row = batch.pointers[r];
                    if (invertCmyk) {
                        // Without an Adobe marker CMYK is stored plainly; the writer
                        // always adds the marker, which declares it inverted.
                        for (std::size_t i = 0; i < batch.rowBytes; ++i) {
                            row[i] = std::uint8_t(255 - row[i]);
                        }
                    }
                    if (!resamplers.front()->PushRow(row)) {
                        return writeFailure();
                    }
                }
            }
        }
        // Reading to the end marker catches damage after the last row.
        if (!decoder.Finish(failure)) {
            attempt.result = DecodeFailureFor<ShrinkResult>(decoder, file, failure);
            return attempt;
        }
        if (!route.Drain(wants)) {
            return writeFailure();
        }
        kept.complete = ownCoefficients && kept.samples && kept.imcuRows > 0;
        kept.libraryMessage = decoder.ToleratedWarning();
    }
    if (coefficients) {
        coefficients->Finish();
    }
    std::int64_t counted = 0;
    if (ownCoefficients &&
        !Guard(encoder.errors, [&] { counted = CodeSequentiallyIfSmaller(enc, *coefficients); })) {
        attempt.result = encoder.Failed();
        return attempt;
    }
    if (counted > 0 && enc.num_components == 3) {
        const ScanStatistics& chosen =
            enc.scan_info != nullptr ? *coefficients->statistics() : *coefficients->sequential();
        if (!Guard(encoder.errors, [&] { attempt.colourBytes = chosen.Bytes(enc, 0b110); })) {
            attempt.result = encoder.Failed();
            return attempt;
        }
    }
    // The file adds to the counted size a stuffed zero after each 0xFF of
    // the coded data (1 byte in 256), its headers and the colour profile.
    const std::int64_t expected = counted + counted / 256 + kHeaderBytes + std::int64_t(icc.size());
    if (counted > 0 && expected > input.bytes) {
        // Too large: the caller tries again lower, without the scans being
        // written for nothing first (the q75 forest photo at 95 %: 60 ms a
        // rung). Only a file within a few hundred bytes of the original's
        // size can be wrongly judged, and it then gets the next rung.
        attempt.outgrew = expected;
        return attempt;
    }
    if (ownCoefficients && enc.scan_info == kColourScans) {
        if (const std::string error = WriteProgressive(encoder, *coefficients, icc, out.stream());
            !error.empty()) {
            attempt.result = Failure<ShrinkResult>(Problem::WriteFailed, error);
            return attempt;
        }
    } else if (!Guard(encoder.errors, [&] {
                   if (ownCoefficients) {
                       jpeg_write_coefficients(&enc, coefficients->arrays());
                       if (!icc.empty()) {
                           jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
                       }
                   }
                   jpeg_finish_compress(&enc);
               })) {
        attempt.result = encoder.Failed();
        return attempt;
    }
    attempt.result.libraryMessage = kept.libraryMessage;
    attempt.result.width = targetW;
    attempt.result.height = targetH;
    return attempt;
}

}  // namespace pixcinch::jpeg
