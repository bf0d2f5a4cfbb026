/*
 * Wraps libjpeg decoding so that an error, and also a warning, ends the current call with a
 * longjmp instead of exiting the process or guessing at pixels. The constructor installs the
 * handlers, creates the decompressor, then hooks the APP1 and APP2 markers. ReadHeader parses up
 * to the image data, during which those hooks collect Exif and ICC bytes into the Decoder, and
 * then applies the size limits. The handlers leave their findings in the shared ErrorState, which
 * ClassifyDecodeError turns into a problem and a sentence for the user.
 */
#include "editor/jpeg/libjpeg_session.h"

#include <jerror.h>

#include <cstring>
#include <new>

namespace pixcinch::jpeg {
namespace {

// The cast works because info->err points at ErrorState's pub, which must therefore stay its first
// member.
ErrorState& StateOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorState*>(info->err);
}

// Needs state.jump to be armed, so libjpeg calls that can fail belong inside Guard. The code and
// text are copied before the jump because ClassifyDecodeError reads them afterwards.
[[noreturn]] void FailAndJump(j_common_ptr info) {
    ErrorState& state = StateOf(info);
    state.code = info->err->msg_code;
    info->err->format_message(info, state.message);
    std::longjmp(state.jump, 1);
}

void OnError(j_common_ptr info) {
    FailAndJump(info);
}

void OnMessage(j_common_ptr info, int level) {
    // Level -1 is a warning: libjpeg would carry on with made-up data (grey
    // blocks after a truncation), which is exactly the picture we refuse.
    if (level < 0) {
        StateOf(info).warning = true;
        FailAndJump(info);
    }
}

// libjpeg's standard output_message prints to stderr; this keeps it quiet.
void Silent(j_common_ptr) {}

// A source that returns false asks to be resumed later, but the marker readers here keep no state
// to resume from, so that becomes an error.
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
    // The length is big-endian and counts its own two bytes: 0x01 0x0A is 266, so 264 bytes of
    // payload follow. A value below 2 would give a negative payload and is rejected.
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
            return "lossless JPEG";
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE:
            return "hierarchical JPEG";
        default:
            return "this JPEG process";
    }
}

}  // namespace

// jpeg_std_error fills in the whole table, so the overrides have to come after it.
void InstallErrorHandlers(ErrorState& state) {
    jpeg_std_error(&state.pub);
    state.pub.error_exit = OnError;
    state.pub.emit_message = OnMessage;
    state.pub.output_message = Silent;
}

DecodeFailure ClassifyDecodeError(const ErrorState& state) {
    DecodeFailure failure;
    // Tested first because Progress jumps without setting a message code or text, so the switch
    // below would have nothing valid to go on.
    if (state.tooManyScans) {
        failure.problem = Problem::Damaged;
        failure.detail =
            "the JPEG is damaged: it has more than " + std::to_string(kMaxScans) + " scans";
        return failure;
    }
    switch (state.code) {
        case JERR_BAD_PRECISION:
            // For this code libjpeg stores the sample precision in msg_parm.i[0]; for the
            // unsupported SOF below, the same slot holds the marker byte.
            failure.problem = Problem::Unsupported;
            failure.detail =
                "unsupported kind of JPEG: " + std::to_string(state.pub.msg_parm.i[0]) +
                "-bit samples (only 8-bit JPEGs can be read)";
            return failure;
        case JERR_SOF_UNSUPPORTED:
            failure.problem = Problem::Unsupported;
            failure.detail = std::string("unsupported kind of JPEG: ") +
                             SofKind(state.pub.msg_parm.i[0]) + " cannot be read";
            return failure;
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
        case JERR_FRACT_SAMPLE_NOTIMPL:
        case JERR_COMPONENT_COUNT:
            failure.problem = Problem::Unsupported;
            failure.detail = std::string("unsupported kind of JPEG: ") + state.message;
            return failure;
        // Exceeding max_memory_to_use surfaces as one of these codes, so hitting the memory cap is
        // reported as size, not as damage.
        case JERR_IMAGE_TOO_BIG:
        case JERR_NO_BACKING_STORE:
        case JERR_OUT_OF_MEMORY:
            failure.problem = Problem::TooLarge;
            failure.detail = "the picture is too large to decode within the memory limit";
            return failure;
        default:
            failure.problem = Problem::Damaged;
            failure.detail = std::string("the JPEG is damaged: ") + state.message;
            return failure;
    }
}

// The input stays the caller's: it is not closed here and must remain open while decoding. libjpeg
// keeps pointers to this object's members and to the object itself, so a Decoder must not change
// address.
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
    // If creation failed there is no decompressor to destroy.
    if (created_) {
        jpeg_destroy_decompress(&info_);
    }
}

bool Decoder::ReadHeader(DecodeFailure& failure) {
    if (!created_) {
        failure = ClassifyDecodeError(errors_);
        return false;
    }
    if (!Guard(errors_, [&] { jpeg_read_header(&info_, TRUE); })) {
        failure = ClassifyDecodeError(errors_);
        return false;
    }
    const std::int64_t pixels = std::int64_t(info_.image_width) * info_.image_height;
    if (pixels > kMaxPixels) {
        failure.problem = Problem::TooLarge;
        failure.detail = "the picture is too large: " + std::to_string(info_.image_width) + " x " +
                         std::to_string(info_.image_height) + " pixels is more than " +
                         std::to_string(kMaxPixels);
        return false;
    }
    if (jpeg_has_multiple_scans(&info_)) {
        // Multi-scan pictures keep every coefficient until the last scan.
        std::int64_t coefficientBytes = 0;
        // Each 8x8 block holds 64 two-byte coefficients, 128 bytes. A 4000 x 3000 picture with
        // three unsubsampled components needs 500 * 375 * 128 * 3 = 72,000,000 bytes. Checking
        // here refuses the picture before that memory is requested.
        for (int c = 0; c < info_.num_components; ++c) {
            const jpeg_component_info& comp = info_.comp_info[c];
            coefficientBytes +=
                std::int64_t(comp.width_in_blocks) * comp.height_in_blocks * sizeof(JBLOCK);
        }
        if (coefficientBytes > kLibjpegMemoryLimit) {
            failure.problem = Problem::TooLarge;
            failure.detail = "the picture is too large: a progressive JPEG of " +
                             std::to_string(pixels / 1'000'000) +
                             " megapixels needs more memory than allowed (" +
                             std::to_string(kLibjpegMemoryLimit >> 20) + " MB)";
            return false;
        }
    }
    return true;
}

// Joins the chunks by sequence number, whatever order they had in the file. An empty result means
// either no profile or one that is incomplete or inconsistent; a partial profile is not returned.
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
    // The first Exif block with content wins; later APP1 segments are skipped. Skipping has to
    // consume the exact payload, or libjpeg would look for the next marker in the wrong place.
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
    // The buffer is a member rather than a local because ReadInto can longjmp away, which would
    // bypass a local vector's destructor.
    self.exif_.resize(std::size_t(length));  // at most 64 KB
    ReadInto(info, self.exif_.data(), length);
    return TRUE;
}

boolean Decoder::ReadApp2(j_decompress_ptr info) {
    Decoder& self = *static_cast<Decoder*>(info->client_data);
    long length = PayloadLength(info);
    static constexpr unsigned char kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R',
                                               'O', 'F', 'I', 'L', 'E', 0};
    // The 12-byte tag is followed by a sequence number and a chunk count, so anything under 14
    // bytes cannot be an ICC chunk.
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
    // Sequence numbers start at 1 and every chunk must repeat the same count. With a count of 3,
    // sequence 0 or 4 is unusable, as is a later chunk claiming 4. The byte total is checked
    // before anything is allocated, and passing these tests keeps the index sequence - 1 within
    // iccChunks_.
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
        // One unusable chunk spoils the whole profile for good. A merely empty chunk does not set
        // the flag, but its slot stays empty, so IccProfile returns nothing unless a later chunk
        // fills it.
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

// libjpeg calls this repeatedly while it works. Each scan can cover the whole picture, so a small
// file with very many scans could otherwise take a very long time; exactly kMaxScans is still
// accepted.
void Decoder::Progress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        ErrorState& state = StateOf(info);
        state.tooManyScans = true;
        std::longjmp(state.jump, 1);
    }
}

}  // namespace pixcinch::jpeg
