#include "core/jpeg/jpeg_codec.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/jpeg/atomic_file.h"
#include "core/jpeg/exif.h"
#include "core/jpeg/input_file.h"
#include "core/jpeg/libjpeg_session.h"
#include "core/jpeg/oriented_buffer.h"
#include "core/jpeg/raw_planes.h"
#include "core/jpeg/resampler.h"
#include "core/jpeg/scan_statistics.h"
#include "core/jpeg/trellis.h"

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
// When the result comes out larger than the original (a q75 source at 95 %),
// each retry takes the next rung down this ladder, skipping rungs the
// further it overshot. The colour's quality goes first: the eye and the
// luma-based measures barely see it, while every luma step costs sharpness
// (q84 and q83 lost 0.002 and 0.004 SSIM on the q75 forest photo at 95 %,
// where colour at q50 alone brought q85 under the original's size). Below the
// last rung the picture is visibly spoilt.
struct Quality {
    int luma;
    int colour;
};
constexpr Quality kQualityLadder[] = {{85, 85}, {85, 70}, {85, 50}, {83, 50}, {81, 50},
                                      {79, 50}, {76, 50}, {73, 50}, {70, 50}, {65, 50},
                                      {60, 50}, {50, 50}, {40, 40}, {30, 30}, {25, 25}};
constexpr std::size_t kRungs = std::size(kQualityLadder);

// The colour's bytes at the colour qualities of the first rungs, as a share
// of its bytes at 85: the medians over the fixtures at 30, 60 and 95 %
// (0.47-0.66 at 70, 0.33-0.54 at 50).
double TypicalColourBytes(int colourQuality) {
    return colourQuality >= 85 ? 1.0 : colourQuality >= 70 ? 0.55 : 0.38;
}

// The rung after `rung`, whose result came out `size` bytes (-1: unknown)
// where `limit` is the most allowed. The further it overshot, the more
// rungs are skipped. Among the rungs that lower only the colour, the
// counted colour bytes tell which will most likely fit: a retry that is
// sure to fail costs a tenth of the whole shrink (the q75 forest photo at
// 95 %, where the colour must lose half its bytes and 70 would keep 54 %).
// Wrongly skipped, a rung costs only colour the eye barely sees.
std::size_t NextRung(std::size_t rung, long size, std::int64_t colourBytes, long limit) {
    const double overshoot = size < 0 ? 2.0 : double(size) / double(limit);
    std::size_t next = std::min(kRungs - 1, rung + (overshoot > 1.3 ? 3 : overshoot > 1.1 ? 2 : 1));
    const Quality from = kQualityLadder[rung];
    auto likely = [&](std::size_t candidate) {
        const double colour = double(colourBytes) *
                              TypicalColourBytes(kQualityLadder[candidate].colour) /
                              TypicalColourBytes(from.colour);
        return double(size) - double(colourBytes) + colour <= double(limit);
    };
    while (colourBytes > 0 && size > 0 && next + 1 < kRungs &&
           kQualityLadder[next + 1].luma == from.luma && !likely(next)) {
        ++next;
    }
    return next;
}

// The example chrominance table of the JPEG standard (Annex K), which
// jpeg_set_quality also scales; set apart here to give the colour its own quality.
constexpr unsigned int kStandardChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Huffman optimisation, progressive coding and the trellis quantiser hold
// every coefficient of the output (about 3 bytes per pixel at 4:2:0); the
// first two take 7-8 % off the bytes, the trellis another 6-10 %. Above this
// the output is written in one streaming pass with the standard tables and
// libjpeg's own quantiser. 56 MB still covers 95 % of a 20-megapixel photo,
// whose shrink then peaks at about 59 MB in all.
constexpr long kOptimisedOutputLimit = 56L * 1024 * 1024;
// Progressive scans save another 1.5-3 % over optimised tables alone but
// take ten passes over the coefficients instead of two; above this the
// output is optimised but sequential (20-megapixel photo at 95 %: 0.1 s less
// CPU for 1 % more bytes; at 50 %, 5 megapixels, progressive keeps 0.94 of
// the peer's bytes where sequential gave 0.956).
constexpr std::int64_t kProgressivePixels = 8'000'000;

// The progressive scans of a colour picture: all DC at once, then the low
// luma frequencies early and in two steps of precision, the colour's in
// single scans. 0.4-0.5 % smaller than libjpeg's jpeg_simple_progression on
// photographs and on the zone plate (bench/sweep.sh), and never larger there.
constexpr jpeg_scan_info kColourScans[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 2},  {1, {1}, 1, 8, 0, 0},
    {1, {2}, 1, 8, 0, 0},       {1, {0}, 9, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
    {1, {0}, 1, 63, 1, 0},      {1, {1}, 9, 63, 0, 0}, {1, {2}, 9, 63, 0, 0},
};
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
    // When the counts showed the picture would come out larger than the
    // original and nothing was written: at least how large.
    std::int64_t outgrew = 0;
    // The colour planes' share of the counted size, where counted.
    std::int64_t colourBytes = 0;
};

// The new picture's padded planes as the first attempt handed them to the
// quantiser, kept where they are small, so that a retry at a lower quality
// (a low-quality source at a large percentage) codes them again without
// decoding and resampling the picture once more.
// One block for all of them, left uninitialised: each row is written once,
// straight from the resampling, and the quantiser reads it there, in the
// first attempt and in every retry (no copy per iMCU row and attempt).
struct KeptPlanes {
    bool complete = false;
    std::unique_ptr<std::uint8_t[]> samples;  // iMCU row after iMCU row
    std::size_t imcuRowBytes = 0;             // each: its planes one after another
    int imcuRows = 0;                         // taken so far
    std::string libraryMessage;               // the decoder's tolerated warning
};
// 8 megapixels of 4:2:0 output; the 20-megapixel photo's shrink stays under
// 64 MB with it.
constexpr std::size_t kKeptPlanesLimit = 12 * 1024 * 1024;

// Pictures whose planes the shrink works on directly (see raw_planes.h):
// YCbCr and grey, the kinds cameras and phones write. RGB- and CMYK-coded
// JPEGs go through libjpeg's interleaved pixels.
bool WorksOnPlanes(const jpeg_decompress_struct& in) {
    return (in.jpeg_color_space == JCS_YCbCr && in.num_components == 3) ||
           (in.jpeg_color_space == JCS_GRAYSCALE && in.num_components == 1);
}

// Where the shrunk rows of the stored picture go: the encoder takes upright
// rows. Each plane is sent straight on, mirrored, or into a buffer that turns
// it (which gives its rows back only after the last stored row).
class UprightRoute {
public:
    using Writer = std::function<bool(int plane, const std::uint8_t* row)>;

    // uprightSizes: each plane's width and height in the new, upright picture.
    UprightRoute(Orientation orientation, const std::vector<std::pair<int, int>>& uprightSizes,
                 int channels, Writer writer)
        : orientation_(orientation), channels_(channels), writer_(std::move(writer)) {
        const bool swap = SwapsAxes(orientation);
        std::size_t total = 0;
        for (const auto& [w, h] : uprightSizes) {
            total += std::size_t(w) * std::size_t(h);
        }
        for (const auto& [w, h] : uprightSizes) {
            Plane plane;
            plane.storedWidth = swap ? h : w;
            plane.storedHeight = swap ? w : h;
            plane.uprightWidth = w;
            planes_.push_back(std::move(plane));
        }
        for (std::size_t i = 0; i < planes_.size(); ++i) {
            Plane& plane = planes_[i];
            if (orientation == Orientation::FlipHorizontal) {
                plane.row.resize(std::size_t(plane.storedWidth) * std::size_t(channels));
            } else if (orientation != Orientation::Normal) {
                // The budget shared by the planes in proportion to their size.
                const auto [w, h] = uprightSizes[i];
                const std::size_t budget =
                    std::size_t(double(kOrientationMemory) * double(w) * double(h) / double(total));
                plane.turner = std::make_unique<OrientedBuffer>(
                    plane.storedWidth, plane.storedHeight, channels, orientation, budget);
                plane.row.resize(std::size_t(w) * std::size_t(channels));
                if (!plane.turner->error().empty() && error_.empty()) {
                    error_ = plane.turner->error();
                }
            }
        }
    }

    const std::string& error() const { return error_; }
    int storedWidth(int plane) const { return planes_[std::size_t(plane)].storedWidth; }
    int storedHeight(int plane) const { return planes_[std::size_t(plane)].storedHeight; }
    bool turns() const { return planes_.front().turner != nullptr; }

    // A resampled row of the stored plane.
    bool Push(int index, const std::uint8_t* row) {
        Plane& plane = planes_[std::size_t(index)];
        if (plane.turner) {
            if (!plane.turner->PushRow(row)) {
                error_ = plane.turner->error();
                return false;
            }
            return true;
        }
        if (orientation_ == Orientation::FlipHorizontal) {
            const std::size_t c = std::size_t(channels_);
            for (int x = 0; x < plane.storedWidth; ++x) {
                std::memcpy(&plane.row[std::size_t(plane.storedWidth - 1 - x) * c],
                            row + std::size_t(x) * c, c);
            }
            row = plane.row.data();
        }
        return writer_(index, row);
    }

    // After the last stored row: the turned planes' upright rows, as the
    // writer wants them (`wants` tells whether a plane's next row is due).
    bool Drain(const std::function<bool(int plane)>& wants) {
        if (!turns()) {
            return true;
        }
        for (bool any = true; any;) {
            any = false;
            for (std::size_t i = 0; i < planes_.size(); ++i) {
                Plane& plane = planes_[i];
                while (wants(int(i))) {
                    if (!plane.turner->ReadUprightRow(plane.row.data())) {
                        error_ = plane.turner->error();
                        return false;
                    }
                    if (!writer_(int(i), plane.row.data())) {
                        return false;
                    }
                    any = true;
                }
            }
        }
        return true;
    }

private:
    struct Plane {
        int storedWidth = 0, storedHeight = 0, uprightWidth = 0;
        std::unique_ptr<OrientedBuffer> turner;
        std::vector<std::uint8_t> row;
    };
    Orientation orientation_;
    int channels_;
    Writer writer_;
    std::vector<Plane> planes_;
    std::string error_;
};

// The decoder's planes, one iMCU row at a time, in buffers wide enough for
// whole MCUs (raw output writes whole blocks).
struct RawRows {
    explicit RawRows(const jpeg_decompress_struct& in)
        : linesPerCall(in.max_v_samp_factor * in.min_DCT_scaled_size) {
        const int mcuWidth = in.max_h_samp_factor * in.min_DCT_scaled_size;
        const int mcus = int((in.output_width + JDIMENSION(mcuWidth) - 1) / JDIMENSION(mcuWidth));
        for (int c = 0; c < in.num_components; ++c) {
            const jpeg_component_info& component = in.comp_info[c];
            Component plane;
            plane.width = int(component.downsampled_width);
            plane.height = int(component.downsampled_height);
            plane.rowsPerCall = component.v_samp_factor * component.DCT_scaled_size;
            plane.stride = std::max<std::size_t>(
                std::size_t(mcus) * std::size_t(component.h_samp_factor) *
                    std::size_t(component.DCT_scaled_size),
                std::size_t(component.width_in_blocks) * std::size_t(component.DCT_scaled_size));
            plane.samples.resize(plane.stride * std::size_t(plane.rowsPerCall));
            for (int r = 0; r < plane.rowsPerCall; ++r) {
                plane.pointers.push_back(plane.samples.data() + std::size_t(r) * plane.stride);
            }
            components.push_back(std::move(plane));
        }
        for (Component& plane : components) {
            image.push_back(plane.pointers.data());
        }
    }

    struct Component {
        int width = 0, height = 0, rowsPerCall = 0;
        std::size_t stride = 0;
        std::vector<std::uint8_t> samples;
        std::vector<JSAMPROW> pointers;
    };
    int linesPerCall;
    std::vector<Component> components;
    std::vector<JSAMPARRAY> image;
};

// Decoding runs on a second thread, a few iMCU rows ahead of the resampling
// and encoding on the calling one: for a baseline photo the two halves cost
// about the same, so the shrink takes little more than the decode alone. The
// decoder is touched by that thread only until it ends.
class RawDecodeThread {
public:
    RawDecodeThread(jpeg_decompress_struct& in, ErrorState& errors) : in_(in), errors_(errors) {
        for (auto& buffer : buffers_) {
            buffer = std::make_unique<RawRows>(in);
            free_.push_back(buffer.get());
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~RawDecodeThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RawDecodeThread(const RawDecodeThread&) = delete;
    RawDecodeThread& operator=(const RawDecodeThread&) = delete;

    // The next decoded iMCU row, or null once there is none: at the end, or
    // after a decoder failure (failed() tells which).
    RawRows* Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !full_.empty() || finished_; });
        if (full_.empty()) {
            return nullptr;
        }
        RawRows* rows = full_.front();
        full_.pop_front();
        return rows;
    }
    // Hands a row's buffer back for decoding into.
    void Done(RawRows* rows) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(rows);
        }
        changed_.notify_all();
    }
    bool failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

private:
    void Run() {
        for (;;) {
            RawRows* rows = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !free_.empty() || cancelled_; });
                if (cancelled_) {
                    return;
                }
                if (in_.output_scanline >= in_.output_height) {
                    finished_ = true;
                    break;
                }
                rows = free_.front();
                free_.pop_front();
            }
            const bool ok = Guard(errors_, [&] {
                jpeg_read_raw_data(&in_, rows->image.data(), JDIMENSION(rows->linesPerCall));
            });
            std::lock_guard<std::mutex> lock(mutex_);
            if (!ok) {
                failed_ = finished_ = true;
                break;
            }
            full_.push_back(rows);
            changed_.notify_all();
        }
        changed_.notify_all();
    }

    jpeg_decompress_struct& in_;
    ErrorState& errors_;
    std::unique_ptr<RawRows> buffers_[4];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RawRows*> free_, full_;
    bool cancelled_ = false, finished_ = false, failed_ = false;
    std::thread thread_;
};

// Bits against SSIM for the trellis quantiser (see trellis.h), chosen on
// bench/sweep.sh: 0.001 took 6-7 % off the bytes of the 20-megapixel photo,
// 0.002 8-10 % (and 10-18 % on the zone plate at 50-80 %) for at most a few
// 1/10000 of luma SSIM; 0.01 lost up to 0.0025 on the zone plate.
constexpr float kTrellisLambda = 0.002F;

// The new picture's coefficients, made from its planes by our own DCT and
// trellis quantiser and held whole (as libjpeg's optimised encoder holds
// them) until jpeg_write_coefficients codes them. The DCT and quantiser run
// on threads of their own, an iMCU row each at a time, beside the decoding
// and the resampling: on a detailed picture they cost more than both, and a
// second thread takes the zone plate at 95 % from 0.43 to 0.35 s on 2 cores.
class CoefficientPlanes {
public:
    // After the encoder's parameters are set; Allocate before the first Take.
    CoefficientPlanes(const jpeg_compress_struct& enc, float lambda)
        : layouts_(LayoutPlanes(enc)),
          statistics_(enc),
          sequential_(enc, ScanStatistics::Script::Sequential),
          progressive_(enc.scan_info != nullptr),
          lambda_(lambda) {
        int maxH = 1, maxV = 1;
        for (const PlaneLayout& plane : layouts_) {
            maxH = std::max(maxH, plane.hSamp);
            maxV = std::max(maxV, plane.vSamp);
        }
        const int mcus = (int(enc.image_width) + maxH * DCTSIZE - 1) / (maxH * DCTSIZE);
        coded_.assign(
            (enc.image_height + JDIMENSION(maxV * DCTSIZE) - 1) / JDIMENSION(maxV * DCTSIZE),
            false);
        for (int c = 0; c < enc.num_components; ++c) {
            quantisers_.push_back(QuantiserFor(enc, c));
            steps_.push_back(Steps(enc, c));
            strides_.push_back(std::size_t(mcus) * std::size_t(layouts_[std::size_t(c)].hSamp) *
                               DCTSIZE);
        }
        arrays_.resize(layouts_.size());
        blocks_.resize(layouts_.size());
        for (Job& job : jobs_) {
            job.planes.resize(layouts_.size());
            job.own.resize(ImcuRowBytes());
            free_.push_back(&job);
        }
    }
    ~CoefficientPlanes() { Finish(); }
    CoefficientPlanes(const CoefficientPlanes&) = delete;
    CoefficientPlanes& operator=(const CoefficientPlanes&) = delete;

    // Through libjpeg's memory manager, within its limit. The arrays belong
    // to a compressor of their own, so that the two writing the progressive
    // scans (see WriteProgressive) can both read them until both are done:
    // each frees its own memory when it finishes. An empty text when done.
    std::string Allocate() {
        jpeg_compress_struct& owner = owner_.info;
        const bool allocated =
            owner_.created && Guard(owner_.errors, [&] {
                for (std::size_t c = 0; c < layouts_.size(); ++c) {
                    const PlaneLayout& plane = layouts_[c];
                    arrays_[c] = owner.mem->request_virt_barray(
                        reinterpret_cast<j_common_ptr>(&owner), JPOOL_IMAGE, FALSE,
                        JDIMENSION(RoundUp(plane.widthInBlocks, plane.hSamp)),
                        JDIMENSION(Rows(plane)), JDIMENSION(Rows(plane)));
                }
                owner.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&owner));
                for (std::size_t c = 0; c < layouts_.size(); ++c) {
                    blocks_[c] = owner.mem->access_virt_barray(
                        reinterpret_cast<j_common_ptr>(&owner), arrays_[c], 0,
                        JDIMENSION(Rows(layouts_[c])), TRUE);
                }
            });
        return allocated ? std::string() : owner_.Error();
    }

    // Keeps every iMCU row taken in `kept`, when they fit its limit.
    void Keep(KeptPlanes& kept) {
        const std::size_t bytes = ImcuRowBytes() * coded_.size();
        if (bytes <= kKeptPlanesLimit) {
            kept.samples.reset(new (std::nothrow) std::uint8_t[bytes]);
            kept.imcuRowBytes = ImcuRowBytes();
            kept.imcuRows = 0;
            kept_ = kept.samples ? &kept : nullptr;
        }
    }

    // One iMCU row of padded planes (RawPlaneWriter's sink): copied, and
    // coded on the threads, and counted in order on another.
    void Take(JSAMPARRAY* planes) {
        Job* job = NextFreeJob();
        job->imcuRow = imcuRows_++;
        std::uint8_t* into = job->own.data();
        if (kept_) {
            into = kept_->samples.get() + std::size_t(kept_->imcuRows++) * kept_->imcuRowBytes;
        }
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            job->planes[c] = into;
            const int rows = layouts_[c].vSamp * DCTSIZE;
            if (ScanStatistics::Holds(components_, int(c))) {
                for (int r = 0; r < rows; ++r) {
                    std::memcpy(into + std::size_t(r) * strides_[c], planes[c][r], strides_[c]);
                }
            }
            into += std::size_t(rows) * strides_[c];
        }
        Enqueue(job);
    }

    // Codes again, from the rows an earlier attempt kept, the planes whose
    // quantisation `enc` changes, while the others' coefficients and counts
    // stay: a retry that lowers only the colour's quality (a low-quality
    // source at a large percentage) codes a third of the blocks. After
    // Finish; Finish again after it.
    void Recode(const jpeg_compress_struct& enc, const KeptPlanes& kept) {
        ScanStatistics::ComponentMask changed = 0;
        for (int c = 0; c < enc.num_components; ++c) {
            if (Steps(enc, c) != steps_[std::size_t(c)]) {
                changed |= 1U << c;
            }
        }
        if (!statistics_.Forget(changed) || !sequential_.Forget(changed)) {
            changed = ScanStatistics::kEveryComponent;
            statistics_.Forget(changed);
            sequential_.Forget(changed);
        }
        for (int c = 0; c < enc.num_components; ++c) {
            if (ScanStatistics::Holds(changed, c)) {
                quantisers_[std::size_t(c)] = QuantiserFor(enc, c);
                steps_[std::size_t(c)] = Steps(enc, c);
            }
        }
        components_ = changed;
        std::fill(coded_.begin(), coded_.end(), false);
        imcuRows_ = 0;
        kept_ = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = true;
            finished_ = false;
        }
        gathered_ = false;
        Replay(kept);
    }

    // Waits until every row taken is coded.
    void Finish() {
        if (threads_.empty()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
        }
        changed_.notify_all();
        gatherer_.join();
    }

    jvirt_barray_ptr* arrays() { return arrays_.data(); }

    // Every scan's symbol counts, once every row is coded and Finish returned:
    // of the scans as set, and of one sequential scan.
    const ScanStatistics* statistics() const { return gathered_ ? &statistics_ : nullptr; }
    const ScanStatistics* sequential() const {
        return gathered_ ? progressive_ ? &sequential_ : &statistics_ : nullptr;
    }

private:
    struct Job {
        int imcuRow = 0;
        std::vector<const std::uint8_t*> planes;  // each plane's vSamp * 8 rows
        std::vector<std::uint8_t> own;            // where they are when not kept
    };

    // Codes the rows an earlier attempt kept, where they are.
    void Replay(const KeptPlanes& kept) {
        for (int row = 0; row < kept.imcuRows; ++row) {
            Job* job = NextFreeJob();
            job->imcuRow = imcuRows_++;
            const std::uint8_t* from = kept.samples.get() + std::size_t(row) * kept.imcuRowBytes;
            for (std::size_t c = 0; c < layouts_.size(); ++c) {
                job->planes[c] = from;
                from += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
            }
            Enqueue(job);
        }
    }

    Job* NextFreeJob() {
        if (threads_.empty()) {
            const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, 3U);
            for (unsigned i = 0; i < workers; ++i) {
                threads_.emplace_back([this] { Run(); });
            }
            gatherer_ = std::thread([this] { Gather(); });
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        Job* job = free_.front();
        free_.pop_front();
        return job;
    }

    void Enqueue(Job* job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(job);
        }
        changed_.notify_all();
    }

    TrellisQuantiser QuantiserFor(const jpeg_compress_struct& enc, int c) const {
        const jpeg_component_info& component = enc.comp_info[c];
        return TrellisQuantiser(enc.quant_tbl_ptrs[component.quant_tbl_no]->quantval,
                                *enc.ac_huff_tbl_ptrs[component.ac_tbl_no], lambda_);
    }
    static std::vector<UINT16> Steps(const jpeg_compress_struct& enc, int c) {
        const UINT16* steps = enc.quant_tbl_ptrs[enc.comp_info[c].quant_tbl_no]->quantval;
        return std::vector<UINT16>(steps, steps + DCTSIZE2);
    }
    // One iMCU row of every plane, padded.
    std::size_t ImcuRowBytes() const {
        std::size_t bytes = 0;
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            bytes += std::size_t(layouts_[c].vSamp) * DCTSIZE * strides_[c];
        }
        return bytes;
    }
    static int RoundUp(int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }
    static int Rows(const PlaneLayout& plane) { return RoundUp(plane.heightInBlocks, plane.vSamp); }

    void Run() {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !full_.empty() || finished_; });
                if (full_.empty()) {
                    return;
                }
                job = full_.front();
                full_.pop_front();
            }
            Code(*job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                coded_[std::size_t(job->imcuRow)] = true;
                free_.push_back(job);
            }
            changed_.notify_all();
        }
    }

    // Counts the rows' symbols in order, each as soon as it is coded.
    void Gather() {
        for (std::size_t row = 0; row < coded_.size(); ++row) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return coded_[row] || !working_; });
                if (!coded_[row]) {
                    return;  // the picture ended early: no counts
                }
            }
            statistics_.Add(blocks_, int(row), components_);
            if (progressive_) {
                sequential_.Add(blocks_, int(row), components_);
            }
        }
        statistics_.Finish();
        sequential_.Finish();
        gathered_ = true;
    }

    void Code(const Job& job) {
        float coefficients[DCTSIZE2];
        for (std::size_t c = 0; c < layouts_.size(); ++c) {
            if (!ScanStatistics::Holds(components_, int(c))) {
                continue;
            }
            const PlaneLayout& plane = layouts_[c];
            for (int by = 0; by < plane.vSamp; ++by) {
                const int blockRow = job.imcuRow * plane.vSamp + by;
                if (blockRow >= plane.heightInBlocks) {
                    break;
                }
                const std::uint8_t* rows[DCTSIZE];
                for (int r = 0; r < DCTSIZE; ++r) {
                    rows[r] = job.planes[c] + std::size_t(by * DCTSIZE + r) * strides_[c];
                }
                JBLOCKROW out = blocks_[c][blockRow];
                for (int bx = 0; bx < plane.widthInBlocks; ++bx) {
                    ForwardDct(rows, std::size_t(bx) * DCTSIZE, coefficients);
                    quantisers_[c].Quantise(coefficients, out[bx]);
                }
            }
        }
    }

    Encoder owner_;  // of the arrays
    std::vector<PlaneLayout> layouts_;
    std::vector<TrellisQuantiser> quantisers_;
    std::vector<std::size_t> strides_;  // of each plane's padded rows
    std::vector<jvirt_barray_ptr> arrays_;
    std::vector<JBLOCKARRAY> blocks_;
    ScanStatistics statistics_;
    ScanStatistics sequential_;  // counted only beside a progressive script
    bool progressive_;
    std::vector<bool> coded_;  // per iMCU row
    bool working_ = true;      // while the coding threads run
    // The components coded and counted: all, or those a Recode changes.
    ScanStatistics::ComponentMask components_ = ScanStatistics::kEveryComponent;
    std::vector<std::vector<UINT16>> steps_;  // each component's quantisation
    float lambda_;
    bool gathered_ = false;  // read after the gatherer is joined
    int imcuRows_ = 0;
    KeptPlanes* kept_ = nullptr;
    Job jobs_[6];  // rows enough in hand to keep every thread busy
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> free_, full_;
    bool finished_ = false;
    std::vector<std::thread> threads_;
    std::thread gatherer_;
};

// Progressive scans make most photographs 1.5-4 % smaller, but a picture
// that is fine detail all over (the zone plate) 1.5 % larger, and they cost
// a pass over the coefficients a scan, nine scans, after the last
// coefficient is known. The counts of both codings give their exact sizes;
// the smaller one is written, with its tables taken from the counts.
// Returns the chosen coding's counted size (0 without counts), which the
// file can only exceed: it adds headers and stuffed bytes.
// The headers the counts leave out: start and end, JFIF, quantisation
// tables and frame.
constexpr std::int64_t kHeaderBytes = 200;
std::int64_t CodeSequentiallyIfSmaller(jpeg_compress_struct& enc,
                                       const CoefficientPlanes& coefficients) {
    const ScanStatistics* sequential = coefficients.sequential();
    if (sequential == nullptr) {
        return 0;  // no counts: libjpeg counts for itself
    }
    const std::int64_t sequentialBytes = sequential->Bytes(enc);
    if (enc.scan_info != nullptr) {
        const std::int64_t progressiveBytes = coefficients.statistics()->Bytes(enc);
        if (progressiveBytes < sequentialBytes) {
            return progressiveBytes;
        }
    }
    enc.scan_info = nullptr;
    enc.num_scans = 0;
    enc.optimize_coding = FALSE;
    sequential->Install(enc, 0);
    return sequentialBytes;
}

// kColourScans in two scripts that two compressors write at once: libjpeg
// writes one scan after another on one thread. The last luma refinement,
// the dearest scan, is written by a second compressor whose script must
// lead up to it (a DC scan and the luma's first bits, written empty), and
// goes in before the first compressor's end marker. The two halves take
// about the same time: the q75 forest photo at 90 %, 90 ms of scans on one
// compressor that counted each scan itself, 30 ms now.
constexpr jpeg_scan_info kColourScansFirst[] = {
    kColourScans[0], kColourScans[1], kColourScans[2], kColourScans[3],
    kColourScans[4], kColourScans[5], kColourScans[7], kColourScans[8],
};
constexpr jpeg_scan_info kLastLumaRefinement = kColourScans[6];
constexpr jpeg_scan_info kUpToLastLumaRefinement[] = {
    kColourScans[0], {1, {0}, 1, 63, 0, 1}, kLastLumaRefinement};

// The bytes of a JPEG stream's last scan: the tables before its SOS marker,
// the marker and its entropy-coded data, up to the end marker. Empty when
// the stream is not as libjpeg writes it.
std::string LastScan(const unsigned char* data, std::size_t size) {
    std::size_t position = 2, tablesStart = 0, lastStart = 0;
    bool inTables = false;
    while (position + 2 <= size && data[position] == 0xFF) {
        const unsigned char marker = data[position + 1];
        if (marker == 0xD9) {  // end of image
            return lastStart == 0 ? std::string()
                                  : std::string(reinterpret_cast<const char*>(data) + lastStart,
                                                position - lastStart);
        }
        if (position + 4 > size) {
            break;
        }
        if (!inTables) {
            tablesStart = position;
            inTables = true;
        }
        position += 2 + (std::size_t(data[position + 2]) << 8 | data[position + 3]);
        if (marker != 0xDA) {  // not a start of scan
            continue;
        }
        lastStart = tablesStart;
        inTables = false;
        // Entropy-coded data ends at the first 0xFF that is neither a
        // stuffed byte (0xFF00) nor a restart marker.
        while (position + 1 < size &&
               (data[position] != 0xFF || data[position + 1] == 0x00 ||
                (data[position + 1] >= 0xD0 && data[position + 1] <= 0xD7))) {
            ++position;
        }
    }
    return std::string();
}

// Writes the progressive picture with kColourScans through two compressors
// at once (see kColourScansFirst): `encoder`'s own into `file`, and a
// second one into memory whose last scan is spliced in before the end
// marker. An empty text when done.
std::string WriteProgressive(Encoder& encoder, CoefficientPlanes& coefficients,
                             const std::vector<unsigned char>& icc, std::FILE* file) {
    jpeg_compress_struct& enc = encoder.info;
    Encoder second;
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    bool secondDone = false;
    std::thread writing([&] {
        jpeg_compress_struct& two = second.info;
        secondDone = second.created && Guard(second.errors, [&] {
                         jpeg_mem_dest(&two, &buffer, &bytes);
                         two.image_width = enc.image_width;
                         two.image_height = enc.image_height;
                         two.input_components = enc.input_components;
                         two.in_color_space = enc.in_color_space;
                         jpeg_set_defaults(&two);
                         for (int c = 0; c < enc.num_components; ++c) {
                             two.comp_info[c].h_samp_factor = enc.comp_info[c].h_samp_factor;
                             two.comp_info[c].v_samp_factor = enc.comp_info[c].v_samp_factor;
                         }
                         two.scan_info = kUpToLastLumaRefinement;
                         two.num_scans = int(std::size(kUpToLastLumaRefinement));
                         jpeg_write_coefficients(&two, coefficients.arrays());
                         UseCountedTables(two, *coefficients.statistics(), Written::LastScanOnly);
                         jpeg_finish_compress(&two);
                     });
    });
    const bool firstDone = Guard(encoder.errors, [&] {
        enc.scan_info = kColourScansFirst;
        enc.num_scans = int(std::size(kColourScansFirst));
        jpeg_write_coefficients(&enc, coefficients.arrays());
        UseCountedTables(enc, *coefficients.statistics());
        if (!icc.empty()) {
            jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
        }
        jpeg_finish_compress(&enc);
    });
    writing.join();
    const std::string last = secondDone ? LastScan(buffer, bytes) : std::string();
    std::free(buffer);
    if (!firstDone) {
        return encoder.Error();
    }
    if (!secondDone) {
        return second.Error();
    }
    if (last.empty()) {
        return "the last scan could not be found";
    }
    static constexpr unsigned char kEndOfImage[] = {0xFF, 0xD9};
    if (std::fseek(file, -2, SEEK_END) != 0 ||
        std::fwrite(last.data(), 1, last.size(), file) != last.size() ||
        std::fwrite(kEndOfImage, 1, 2, file) != 2 || std::fflush(file) != 0) {
        return "write failed";
    }
    return std::string();
}

// One decode-scale-encode pass into `out`. `coefficients` and `kept` carry
// what the attempts before made.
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
    // Encode; when the result is larger than the original, try again lower.
    KeptPlanes kept;
    std::optional<CoefficientPlanes> coefficients;
    for (std::size_t rung = 0;;) {
        Attempt attempt = ShrinkOnce(input, out, horizontalPercent, verticalPercent,
                                     kQualityLadder[rung], kept, coefficients);
        if (!attempt.result.ok()) {
            return attempt.result;
        }
        const long size = attempt.outgrew > 0 ? long(attempt.outgrew) : out.Size();
        if (size >= 0 && size <= input.bytes) {
            if (!out.Commit()) {
                return Failure<ShrinkResult>(
                    Problem::WriteFailed, "the new picture could not be written: " + out.error());
            }
            return attempt.result;
        }
        if (rung + 1 == kRungs) {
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
        rung = NextRung(rung, size, attempt.colourBytes, input.bytes);
        if (!out.Restart()) {
            return Failure<ShrinkResult>(Problem::WriteFailed,
                                         "the new picture could not be written: " + out.error());
        }
    }
}

}  // namespace pixcinch::jpeg
