// One decode-scale-encode pass of a shrink, its stages in the order they run.

#include "core/codec/shrink/shrink_pass.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/encode/raw_planes.h"
#include "core/codec/encode/scan_statistics.h"
#include "core/codec/encode/scan_writer.h"
#include "core/codec/input/codec_results.h"
#include "core/codec/input/libjpeg_session.h"
#include "core/codec/shrink/resampler.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/shrink/upright_route.h"

// Where each stage runs. These are all the threads a shrink has:
//
//   the caller's thread   reads the header (shrink_plan), resamples each plane
//                         (resampler), turns it upright (upright_route), hands
//                         the rows to the coefficients or to libjpeg's encoder,
//                         and writes the scans (scan_writer)
//   a decoding thread     libjpeg's decoder, a few iMCU rows ahead of the
//                         resampling (RawDecodeThread in decode_rows.h);
//                         RGB- and CMYK-coded pictures decode on the caller's,
//                         and so does the colour conversion of a decoded
//                         picture held whole (decoded_source.h); a PNG, WebP
//                         or HEIF picture without a colour profile decodes on
//                         a thread of its own, its rows made YCbCr there a
//                         strip at a time (sources/decoding_thread.h), with
//                         libwebp's second thread and libheif's tile threads
//   1 + 1 to 4 threads    a JPEG brought into sRGB: one decodes it to
//                         pixels block after block, up to four convert each
//                         block's stripes and make them planes, ahead of the
//                         resampling (srgb_rows.h)
//   1 to 3 coding threads our DCT and trellis quantiser, an iMCU row each at
//                         a time (CoefficientPlanes::Run); on the first
//                         attempt the luma's quality is chosen once the whole
//                         picture is judged (luma_quality.h), and its rows
//                         wait for it, or where cores are spare are coded at
//                         a guess and again where the guess was wrong
//   1 to 4 counting       every scan's symbols, row after row in order,
//   threads               the colour's while the luma's quality is still to
//                         be chosen (CoefficientPlanes::Gather): one for
//                         every coding where the machine has cores to
//                         spare, otherwise one for them all (CountingGroups)
//   writing threads       one for each progressive scan after the first,
//                         on a compressor of its own (WriteProgressive in
//                         scan_writer.cpp)

namespace pixcinch::jpeg {
namespace {

// The encoder's side of a pass: upright rows of each plane of the new
// picture, on their way to our coefficients, to libjpeg's raw-data input,
// or to its interleaved scanlines.
class EncoderSide {
public:
    EncoderSide(Encoder& encoder, const ShrinkPlan& plan,
                std::optional<CoefficientPlanes>& coefficients)
        : encoder_(encoder) {
        jpeg_compress_struct& enc = encoder.info;
        if (!plan.planar) {
            uprightSizes_.emplace_back(plan.targetW, plan.targetH);
            return;
        }
        std::optional<CoefficientPlanes>* into = &coefficients;
        planes_.emplace(enc, plan.ownCoefficients ? RawPlaneWriter::Sink([into](JSAMPARRAY* rows) {
                            (*into)->Take(rows);
                        })
                                                  : RawPlaneWriter::RawData(enc));
        for (int p = 0; p < planes_->planes(); ++p) {
            uprightSizes_.emplace_back(planes_->width(p), planes_->height(p));
        }
    }

    // Each plane's width and height in the new picture.
    const std::vector<std::pair<int, int>>& uprightSizes() const { return uprightSizes_; }
    bool failed() const { return failed_; }

    bool Write(int plane, const std::uint8_t* row) {
        if (planes_) {
            if (!Guard(encoder_.errors, [&] { planes_->Push(plane, row); })) {
                failed_ = true;
            }
            return !failed_;
        }
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
        if (!Guard(encoder_.errors, [&] { jpeg_write_scanlines(&encoder_.info, rows, 1); })) {
            failed_ = true;
        }
        return !failed_;
    }

    // Whether the plane's next row is due.
    bool Wants(int plane) const {
        if (planes_) {
            return !failed_ && planes_->Wants(plane);
        }
        return !failed_ && encoder_.info.next_scanline < encoder_.info.image_height;
    }

private:
    Encoder& encoder_;
    std::optional<RawPlaneWriter> planes_;
    std::vector<std::pair<int, int>> uprightSizes_;
    bool failed_ = false;
};

// One pass: each stage a method that returns false, with the attempt's
// result set, when it fails.
class Pass {
public:
    Pass(PictureSource& source, std::int64_t originalBytes, AtomicFile& out, KeptPlanes& kept,
         std::optional<CoefficientPlanes>& coefficients)
        : source_(source),
          originalBytes_(originalBytes),
          out_(out),
          kept_(kept),
          coefficients_(coefficients) {}

    Attempt Run(const Sizing& sizing, Quality quality, bool chooseLuma) {
        attempt_.lumaQuality = quality.luma;
        chooseLuma_ = chooseLuma;
        attempt_.result = source_.Plan(sizing, plan_);
        attempt_.exif = plan_.exif;
        attempt_.result.kept = plan_.kept;
        if (attempt_.result.ok() && SetUpEncoder(quality) && SetUpCoefficients() &&
            (replay_ || DecodeAndResample()) && Count() && attempt_.outgrew == 0 && WriteScans()) {
            attempt_.result.libraryMessage = kept_.libraryMessage;
            attempt_.result.width = plan_.targetW;
            attempt_.result.height = plan_.targetH;
        }
        return attempt_;
    }

private:
    bool Fail(Problem problem, std::string detail) {
        attempt_.result = Failure<ShrinkResult>(problem, std::move(detail));
        return false;
    }
    bool DecodeFailed() {
        attempt_.result = source_.Failed();
        return false;
    }
    bool EncodeFailed() {
        attempt_.result = encoder_.Failed();
        return false;
    }
    bool WriteFailed(const EncoderSide& side, const UprightRoute& route) {
        if (side.failed()) {
            return EncodeFailed();
        }
        return Fail(Problem::WriteFailed, route.error().empty() ? "write failed" : route.error());
    }

    bool SetUpEncoder(Quality quality) {
        return ConfigureEncoder(encoder_, source_.PlaneSpace(), plan_, quality, out_.stream()) ||
               EncodeFailed();
    }

    // The coefficients: the rows an earlier attempt kept coded again, or a
    // new store for this attempt's.
    bool SetUpCoefficients() {
        replay_ = plan_.ownCoefficients && kept_.complete;
        if (replay_) {
            // Kept rows come only from an attempt that made the coefficients.
            coefficients_->Recode(encoder_.info, kept_);
            return true;
        }
        coefficients_.reset();
        if (plan_.ownCoefficients) {
            coefficients_.emplace(encoder_.info, kTrellisLambda, chooseLuma_);
            if (const std::string error = coefficients_->Allocate(); !error.empty()) {
                return Fail(Problem::WriteFailed, error);
            }
        }
        return true;
    }

    bool DecodeAndResample();
    bool QuantiseHeldLuma();
    bool Count();
    bool WriteScans();

    PictureSource& source_;
    std::int64_t originalBytes_;
    AtomicFile& out_;
    KeptPlanes& kept_;
    std::optional<CoefficientPlanes>& coefficients_;
    Encoder encoder_;
    ShrinkPlan plan_;
    bool replay_ = false;
    bool chooseLuma_ = false;
    Attempt attempt_;
};

// Decodes the picture and resamples it, upright, into the encoder or the
// coefficients.
bool Pass::DecodeAndResample() {
    if (plan_.ownCoefficients) {
        coefficients_->Keep(kept_);
    }
    if (!source_.Start()) {
        return DecodeFailed();
    }
    EncoderSide side(encoder_, plan_, coefficients_);
    UprightRoute route(
        plan_.orientation, side.uprightSizes(), plan_.planar ? 1 : plan_.layout.channels,
        [&side](int plane, const std::uint8_t* row) { return side.Write(plane, row); });
    if (!route.error().empty()) {
        return Fail(Problem::WriteFailed, route.error());
    }
    std::vector<std::unique_ptr<Resampler>> resamplers =
        source_.Resamplers(encoder_.info, plan_, route);
    const Decoded decoded = source_.Decode(resamplers);
    if (decoded == Decoded::WriteFailed) {
        return WriteFailed(side, route);
    }
    if (decoded == Decoded::DecodeFailed) {
        return DecodeFailed();
    }
    if (!source_.Finish()) {
        return DecodeFailed();
    }
    if (!route.Drain([&side](int plane) { return side.Wants(plane); })) {
        return WriteFailed(side, route);
    }
    kept_.complete = plan_.ownCoefficients && kept_.samples && kept_.imcuRows > 0;
    kept_.libraryMessage = source_.ToleratedWarning();
    return true;
}

// Waits for the coefficients, chooses their coding, and tells from the
// counts whether the new picture would outgrow the original.
bool Pass::Count() {
    if (coefficients_ && chooseLuma_ && !replay_ && !QuantiseHeldLuma()) {
        return false;
    }
    if (coefficients_) {
        coefficients_->Finish();
    }
    jpeg_compress_struct& enc = encoder_.info;
    std::int64_t counted = 0;
    if (plan_.ownCoefficients &&
        !Guard(encoder_.errors, [&] { counted = ChooseCoding(enc, *coefficients_); })) {
        return EncodeFailed();
    }
    if (counted > 0 && enc.num_components == 3) {
        const ScanStatistics& chosen = *coefficients_->CountsOf(enc.scan_info);
        if (!Guard(encoder_.errors, [&] { attempt_.colourBytes = chosen.Bytes(enc, 0b110); })) {
            return EncodeFailed();
        }
    }
    // The file adds to the counted size a stuffed zero after each 0xFF of
    // the coded data (1 byte in 256), its headers and the colour profile.
    const std::int64_t expected = counted + counted / 256 + kHeaderBytes +
                                  std::int64_t(plan_.icc.size()) + std::int64_t(plan_.exif.size());
    if (counted > 0 && expected > originalBytes_) {
        // Too large: the caller tries again lower, without the scans being
        // written for nothing first (the q75 forest photo at 95 %: 60 ms a
        // rung). Only a file within a few hundred bytes of the original's
        // size can be wrongly judged, and it then gets the next rung.
        attempt_.outgrew = expected;
    }
    return true;
}

// The luma's table, at the quality its held coefficients ask for.
bool Pass::QuantiseHeldLuma() {
    const int quality = coefficients_->ChooseLumaQuality();
    jpeg_compress_struct& enc = encoder_.info;
    if (!Guard(encoder_.errors, [&] {
            jpeg_add_quant_table(&enc, 0, kFlatterLuminance, jpeg_quality_scaling(quality), TRUE);
        })) {
        return EncodeFailed();
    }
    coefficients_->QuantiseHeldLuma(enc);
    attempt_.lumaQuality = quality;
    return true;
}

bool Pass::WriteScans() {
    jpeg_compress_struct& enc = encoder_.info;
    const std::vector<unsigned char>& icc = plan_.icc;
    if (plan_.ownCoefficients && WrittenScanByScan(enc.scan_info)) {
        if (const std::string error =
                WriteProgressive(encoder_, *coefficients_, plan_.exif, icc, out_.stream());
            !error.empty()) {
            return Fail(Problem::WriteFailed, error);
        }
        return true;
    }
    const bool own = plan_.ownCoefficients;
    return Guard(encoder_.errors,
                 [&] {
                     if (own) {
                         jpeg_write_coefficients(&enc, coefficients_->arrays());
                         WriteDetails(enc, plan_.exif);
                         if (!icc.empty()) {
                             jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
                         }
                     }
                     jpeg_finish_compress(&enc);
                 }) ||
           EncodeFailed();
}

}  // namespace

Attempt ShrinkOnce(PictureSource& source, std::int64_t originalBytes, AtomicFile& out,
                   const Sizing& sizing, Quality quality, bool chooseLuma, KeptPlanes& kept,
                   std::optional<CoefficientPlanes>& coefficients) {
    return Pass(source, originalBytes, out, kept, coefficients).Run(sizing, quality, chooseLuma);
}

}  // namespace pixcinch::jpeg
