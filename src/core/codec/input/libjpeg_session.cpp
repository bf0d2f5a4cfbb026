// Reading and validating through libjpeg: its errors and warnings sorted into
// the causes the user reads, the header's limits, the markers we keep.

#include "core/codec/input/libjpeg_session.h"

#include <jerror.h>
#include <jpegint.h>

#include <cstring>
#include <new>
#include <optional>

namespace pixcinch::jpeg {
namespace {

ErrorState& StateOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorState*>(info->err);
}

[[noreturn]] void FailAndJump(j_common_ptr info) {
    ErrorState& state = StateOf(info);
    state.code = info->err->msg_code;
    info->err->format_message(info, state.message);
    std::longjmp(state.jump, 1);
}

// Whether a warning costs no pixel. libjpeg warns and carries on for stray
// bytes and unknown revisions, which cost nothing, but also after a
// truncation or a misread scan, where it makes the missing pixels up (grey
// blocks) - exactly the picture we refuse. Other decoders open the first
// kind without a word, so we do too; see tests/data/jpeg-oddities.
bool Tolerable(j_common_ptr info) {
    if (!info->is_decompressor) {
        return false;
    }
    switch (info->err->msg_code) {
        case JWRN_JFIF_MAJOR:  // e.g. JFIF 2.01: the segment is informational only
            return true;
        case JWRN_EXTRANEOUS_DATA:
            // libjpeg looks for a marker, and counts what it skips on the
            // way, only between segments or once a scan or a restart
            // interval has every block it declares: scanner padding, a
            // grabbed frame's tail, a short Photoshop segment. Data that
            // stops short is JWRN_HIT_MARKER or JWRN_JPEG_EOF instead.
            return true;
        default:
            return false;
    }
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;  // trace messages
    }
    ErrorState& state = StateOf(info);
    if (!Tolerable(info)) {
        FailAndJump(info);
    }
    if (state.tolerated[0] == '\0') {
        info->err->format_message(info, state.tolerated);
    }
}

void Silent(j_common_ptr) {}

int NextByte(j_decompress_ptr info) {
    jpeg_source_mgr* src = info->src;
    if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(info)) {
        ERREXIT(info, JERR_CANT_SUSPEND);
    }
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// The marker's payload length (its two length bytes excluded).
long PayloadLength(j_decompress_ptr info) {
    const int high = NextByte(info);
    const long length = (long(high) << 8) + NextByte(info);
    if (length < 2) {
        ERREXIT(info, JERR_BAD_LENGTH);
    }
    return length - 2;
}

void ReadInto(j_decompress_ptr info, unsigned char* out, long count) {
    for (long i = 0; i < count; ++i) {
        out[i] = static_cast<unsigned char>(NextByte(info));
    }
}

void Skip(j_decompress_ptr info, long count) {
    if (count > 0) {
        info->src->skip_input_data(info, count);
    }
}

const char* SofKind(int marker) {
    switch (marker) {
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return "a lossless JPEG";
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE:
            return "a hierarchical JPEG";
        default:
            return "coded in a way this program does not know";
    }
}

// libjpeg's limit on either side of a picture, as a user reads numbers.
constexpr const char* kMaxDimensionText = "65,500";
static_assert(JPEG_MAX_DIMENSION == 65500);

std::string PixelSize(const jpeg_decompress_struct& info) {
    return std::to_string(info.image_width) + " × " + std::to_string(info.image_height) + " pixels";
}

// Beyond the format's own limit on either side.
std::string TooWideText(const jpeg_decompress_struct& info) {
    const std::string limit =
        std::string("a JPEG picture can be at most ") + kMaxDimensionText + " pixels wide and high";
    if (info.image_width == 0) {
        return "the picture is too large: " + limit;
    }
    return "the picture is too large: it has " + PixelSize(info) + ", and " + limit;
}

// Beyond the memory libjpeg may take, whether foreseen from the header or
// found on the way.
std::string MemoryLimitText() {
    return "the picture is too large: decoding it needs more memory than this program allows (" +
           std::to_string(kLibjpegMemoryLimit >> 20) + " MB)";
}

constexpr const char* kCannotRead = "this kind of JPEG picture cannot be read: ";
constexpr const char* kBrokenStructure = "the picture is damaged: its JPEG structure is broken";

DecodeFailure Damaged(std::string detail) {
    return {Problem::Damaged, std::move(detail), {}};
}

DecodeFailure Unsupported(const std::string& why) {
    return {Problem::Unsupported, kCannotRead + why, {}};
}

DecodeFailure TooLarge(std::string detail) {
    return {Problem::TooLarge, std::move(detail), {}};
}

std::string HeaderDamaged(const std::string& what) {
    return "the picture's header is damaged: " + what;
}

// Damage to the coded pixel data, told by where it stops: the file ending
// inside it was cut short; data running into any other marker, or codes
// that mean nothing, are corrupt.
std::optional<DecodeFailure> DamagedData(int code, const jpeg_decompress_struct& info) {
    const std::string cutShort =
        "the picture is damaged: the file ends too soon (it may have been cut short while it "
        "was copied or downloaded)";
    const std::string corrupt = "the picture is damaged: its compressed pixel data is corrupt";
    switch (code) {
        case JWRN_JPEG_EOF:
            // Before any scan, stray bytes that run on to the end are no
            // cut: the file never had a whole header.
            if (info.input_scan_number == 0 && info.marker != nullptr &&
                info.marker->discarded_bytes > 0) {
                return Damaged(HeaderDamaged("stray bytes run on to the end of the file"));
            }
            return Damaged(cutShort);
        case JWRN_HIT_MARKER:
            // The end marker right after data that stops short: the rest was cut.
            return Damaged(info.unread_marker == JPEG_EOI ? cutShort : corrupt);
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
        case JERR_BAD_DCT_COEF:
        case JERR_BAD_PROGRESSION:
            return Damaged(corrupt);
        case JERR_NO_IMAGE:
            return Damaged("the picture is damaged: the file holds no picture data");
        default:
            return std::nullopt;
    }
}

// Faults in the segments that describe the picture, before its pixel data.
std::optional<DecodeFailure> HeaderFault(int code, const jpeg_decompress_struct& info) {
    switch (code) {
        case JERR_SOS_NO_SOF:
            return Damaged(HeaderDamaged("the pixel data begins before the picture's size"));
        case JERR_EMPTY_IMAGE:
            if (info.image_width == 0) {
                return Damaged(HeaderDamaged("it gives no width"));
            }
            if (info.num_components <= 0) {
                return Damaged(HeaderDamaged("it gives no colour channels"));
            }
            // A height of 0 is the standard's way of giving it after the
            // pixel data (a DNL segment), which libjpeg does not read.
            return Unsupported("it gives its height only after the pixel data");
        case JERR_BAD_HUFF_TABLE:
        case JERR_DHT_INDEX:
        case JERR_NO_HUFF_TABLE:
        case JERR_DQT_INDEX:
        case JERR_NO_QUANT_TABLE:
        case JERR_DAC_INDEX:
        case JERR_DAC_VALUE:
            return Damaged(HeaderDamaged("a table needed to decode it is missing or broken"));
        case JERR_BAD_LENGTH:
            return Damaged(HeaderDamaged("one of its parts gives a wrong length"));
        default:
            return std::nullopt;
    }
}

// Kinds of JPEG and sizes beyond what this program reads.
std::optional<DecodeFailure> Limit(const ErrorState& state, const jpeg_decompress_struct& info) {
    switch (state.code) {
        case JERR_BAD_PRECISION:
            return Unsupported("it has " + std::to_string(state.pub.msg_parm.i[0]) +
                               "-bit samples, and only 8-bit JPEG pictures can be read");
        case JERR_SOF_UNSUPPORTED:
            return Unsupported(std::string("it is ") + SofKind(state.pub.msg_parm.i[0]));
        case JERR_ARITH_NOTIMPL:
            return Unsupported("it uses arithmetic coding");
        case JERR_COMPONENT_COUNT:
            return DecodeFailure{
                Problem::Unsupported, ChannelCountDetail(state.pub.msg_parm.i[0]), {}};
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
        case JERR_FRACT_SAMPLE_NOTIMPL:
            return Unsupported("it uses a JPEG feature this program does not have");
        case JERR_IMAGE_TOO_BIG:
            return TooLarge(TooWideText(info));
        case JERR_NO_BACKING_STORE:
        case JERR_OUT_OF_MEMORY:
            return TooLarge(MemoryLimitText());
        default:
            return std::nullopt;
    }
}

}  // namespace

void InstallErrorHandlers(ErrorState& state) {
    jpeg_std_error(&state.pub);
    state.pub.error_exit = FailAndJump;
    state.pub.emit_message = OnMessage;
    state.pub.output_message = Silent;
}

DecodeFailure ClassifyDecodeError(const ErrorState& state, const jpeg_decompress_struct& info) {
    if (state.tooManyScans) {
        // The file may well be valid: the limit is ours, since every pass
        // walks all the picture's blocks again.
        return Unsupported("it is stored in more than " + std::to_string(kMaxScans) +
                           " passes, far more than cameras and photo programs use (about ten)");
    }
    std::optional<DecodeFailure> found = DamagedData(state.code, info);
    if (!found) {
        found = HeaderFault(state.code, info);
    }
    if (!found) {
        found = Limit(state, info);
    }
    DecodeFailure failure = found.value_or(Damaged(kBrokenStructure));
    failure.libraryMessage = state.message;
    return failure;
}

std::string ChannelCountDetail(int channels) {
    return kCannotRead + ("it has " + std::to_string(channels) + " colour channels");
}

std::string DescribeEncodeError(const ErrorState& state) {
    const std::string failed = "the new picture could not be written: ";
    switch (state.code) {
        case JERR_FILE_WRITE:
            return failed + "the disk may be full";
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return failed + "there is not enough memory";
        default:
            return failed + "the JPEG encoder failed";
    }
}

Encoder::Encoder() {
    InstallErrorHandlers(errors);
    info.err = &errors.pub;
    created = Guard(errors, [&] { jpeg_create_compress(&info); });
    if (created) {
        info.mem->max_memory_to_use = kLibjpegMemoryLimit;
    }
}

Encoder::~Encoder() {
    if (created) {
        jpeg_destroy_compress(&info);
    }
}

ShrinkResult Encoder::Failed() const {
    ShrinkResult r;
    r.problem = Problem::WriteFailed;
    r.detail = Error();
    r.libraryMessage = errors.message;
    return r;
}

Decoder::Decoder(std::FILE* input) {
    InstallErrorHandlers(errors_);
    info_.err = &errors_.pub;
    // Creation itself can fail (out of memory); it then reports through the
    // handlers just installed.
    if (!Guard(errors_, [&] { jpeg_create_decompress(&info_); })) {
        return;
    }
    created_ = true;
    info_.client_data = this;
    info_.mem->max_memory_to_use = kLibjpegMemoryLimit;
    progress_.progress_monitor = &Decoder::Progress;
    info_.progress = &progress_;
    Guard(errors_, [&] {
        jpeg_stdio_src(&info_, input);
        jpeg_set_marker_processor(&info_, JPEG_APP0 + 1, &Decoder::ReadApp1);
        jpeg_set_marker_processor(&info_, JPEG_APP0 + 2, &Decoder::ReadApp2);
    });
}

Decoder::~Decoder() {
    if (created_) {
        jpeg_destroy_decompress(&info_);
    }
}

bool Decoder::ReadHeader(DecodeFailure& failure) {
    if (!created_) {
        failure = Failure();
        return false;
    }
    if (!Guard(errors_, [&] { jpeg_read_header(&info_, TRUE); })) {
        failure = Failure();
        return false;
    }
    const std::int64_t pixels = std::int64_t(info_.image_width) * info_.image_height;
    if (pixels > kMaxPixels) {
        failure =
            TooLarge("the picture is too large: it has " + PixelSize(info_) + ", more than the " +
                     std::to_string(kMaxPixels / 1'000'000) + " million this program can handle");
        return false;
    }
    if (jpeg_has_multiple_scans(&info_)) {
        // Multi-scan pictures keep every coefficient until the last scan.
        std::int64_t coefficientBytes = 0;
        for (int c = 0; c < info_.num_components; ++c) {
            const jpeg_component_info& comp = info_.comp_info[c];
            coefficientBytes +=
                std::int64_t(comp.width_in_blocks) * comp.height_in_blocks * sizeof(JBLOCK);
        }
        if (coefficientBytes > kLibjpegMemoryLimit) {
            failure = TooLarge(MemoryLimitText());
            return false;
        }
    }
    return true;
}

bool Decoder::Finish(DecodeFailure& failure) {
    if (!Guard(errors_, [&] { jpeg_finish_decompress(&info_); })) {
        failure = Failure();
        return false;
    }
    return true;
}

std::vector<unsigned char> Decoder::IccProfile() const {
    std::vector<unsigned char> profile;
    if (iccBroken_ || iccChunkCount_ == 0) {
        return profile;
    }
    for (const auto& chunk : iccChunks_) {
        if (chunk.empty()) {
            return {};  // a sequence number never seen
        }
        profile.insert(profile.end(), chunk.begin(), chunk.end());
    }
    return profile;
}

boolean Decoder::ReadApp1(j_decompress_ptr info) {
    Decoder& self = *static_cast<Decoder*>(info->client_data);
    long length = PayloadLength(info);
    static constexpr unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!self.exif_.empty() || length < long(sizeof kExif)) {
        Skip(info, length);
        return TRUE;
    }
    unsigned char ident[sizeof kExif];
    ReadInto(info, ident, sizeof ident);
    length -= sizeof ident;
    if (std::memcmp(ident, kExif, sizeof kExif) != 0 || length == 0) {
        Skip(info, length);  // XMP and others
        return TRUE;
    }
    self.exif_.resize(std::size_t(length));  // at most 64 KB
    ReadInto(info, self.exif_.data(), length);
    return TRUE;
}

boolean Decoder::ReadApp2(j_decompress_ptr info) {
    Decoder& self = *static_cast<Decoder*>(info->client_data);
    long length = PayloadLength(info);
    static constexpr unsigned char kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R',
                                               'O', 'F', 'I', 'L', 'E', 0};
    if (length < long(sizeof kIcc) + 2) {
        Skip(info, length);
        return TRUE;
    }
    unsigned char ident[sizeof kIcc + 2];
    ReadInto(info, ident, sizeof ident);
    length -= sizeof ident;
    if (std::memcmp(ident, kIcc, sizeof kIcc) != 0) {
        Skip(info, length);
        return TRUE;
    }
    const int sequence = ident[12];
    const int count = ident[13];
    bool usable = !self.iccBroken_ && count > 0 && sequence >= 1 && sequence <= count &&
                  (self.iccChunkCount_ == 0 || self.iccChunkCount_ == count) &&
                  self.iccBytes_ + std::size_t(length) <= kMaxIccBytes;
    if (usable && self.iccChunkCount_ == 0) {
        self.iccChunkCount_ = count;
        self.iccChunks_.resize(std::size_t(count));
    }
    if (usable && !self.iccChunks_[std::size_t(sequence - 1)].empty()) {
        usable = false;  // the same chunk twice
    }
    if (!usable || length == 0) {
        self.iccBroken_ = self.iccBroken_ || !usable;
        Skip(info, length);
        return TRUE;
    }
    std::vector<unsigned char>& chunk = self.iccChunks_[std::size_t(sequence - 1)];
    chunk.resize(std::size_t(length));
    self.iccBytes_ += std::size_t(length);
    ReadInto(info, chunk.data(), length);
    return TRUE;
}

void Decoder::Progress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        ErrorState& state = StateOf(info);
        state.tooManyScans = true;
        std::longjmp(state.jump, 1);
    }
}

}  // namespace pixcinch::jpeg
