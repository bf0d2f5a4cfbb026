/*
 * Runs libjpeg's decompressor so that its failures come back as a false return with a cause and a
 * sentence for the user. The handlers installed here note the message in an ErrorState and jump
 * out of libjpeg; the guarded call then fails and ClassifyDecodeError reads the state. A Decoder
 * takes an open file, then ReadHeader, the decoding and Finish must follow in that order. While
 * the header is read, marker callbacks gather the EXIF and ICC segments into the decoder. Finish
 * also settles the stray bytes that the warning handler could only count.
 */
#include "core/jpeg/libjpeg_session.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/platform/native_files.h"

namespace pixcinch::jpeg {
namespace {

// info->err points at the `pub` member, so the cast holds only while `pub` is the first member of
// ErrorState.
ErrorState& StateOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorState*>(info->err);
}

// libjpeg expects error_exit not to return, so control leaves through the jump buffer of the
// guarded call now running. The text is formatted first, while the message parameters are at hand.
// The jump runs no destructors, so the code between the guard and libjpeg must not own objects
// that need them.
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
bool Tolerable(j_common_ptr info, ErrorState& state) {
    // While encoding, no warning is tolerated: each one ends the write.
    if (!info->is_decompressor) {
        return false;
    }
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    switch (info->err->msg_code) {
        case JWRN_JFIF_MAJOR:  // e.g. JFIF 2.01: the segment is informational only
            return true;
        case JWRN_EXTRANEOUS_DATA:
            // Before the first scan the stray bytes sit between segments
            // (scanners, a Photoshop segment whose length is short). After a
            // scan they are data the decoder did not need: zero padding
            // before the end marker, or the tail of a misread scan. Only the
            // bytes can tell, and they are judged once the end marker has
            // been read; anywhere else, or a second time, they are damage.
            if (decompress->input_scan_number > 0) {
                // For this warning i[0] is the number of bytes skipped and i[1] the marker found
                // after them. Twelve bytes before the end marker give {12, JPEG_EOI}: 12 is
                // stored, and Finish later looks at those bytes in the file. Skipped bytes that
                // lead to a restart or scan marker fail at once.
                if (info->err->msg_parm.i[1] != JPEG_EOI || state.skippedBeforeEnd != 0) {
                    return false;
                }
                state.skippedBeforeEnd = info->err->msg_parm.i[0];
            }
            return true;
        default:
            return false;
    }
}

// libjpeg passes a negative level for a warning and zero or more for trace output. A warning that
// is not tolerable is raised to an error here, which is why ClassifyDecodeError has cases for JWRN
// codes.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;  // trace messages
    }
    ErrorState& state = StateOf(info);
    if (!Tolerable(info, state)) {
        FailAndJump(info);
    }
    // Only the first tolerated warning is kept; later ones don't overwrite it.
    if (state.tolerated[0] == '\0') {
        info->err->format_message(info, state.tolerated);
    }
}

// libjpeg's default would print to the error stream.
void Silent(j_common_ptr) {}

// Reads as libjpeg's own marker code does, refilling the buffer when it runs dry. The stdio source
// meets the end of the file with a warning and an invented end marker; OnMessage makes that
// warning fatal, so a segment cut short never yields made-up bytes.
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
    // The high byte is read in a statement of its own, because C++ doesn't fix the order of two
    // calls within one expression. Bytes 0x01 0x02 make a length of 258, so 256 bytes of payload
    // follow. A stored length below 2 couldn't even cover itself.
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

// Takes the frame marker byte that libjpeg reports with JERR_SOF_UNSUPPORTED.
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
// Ties the text above to the library's limit: a libjpeg built with another one stops the build
// instead of giving users a wrong number.
static_assert(JPEG_MAX_DIMENSION == 65500);

// Gives the sides as stored in the header, before any EXIF turn.
std::string PixelSize(const jpeg_decompress_struct& info) {
    return std::to_string(info.image_width) + " x " + std::to_string(info.image_height) + " pixels";
}

}  // namespace

// jpeg_std_error fills in the whole table, so it has to run before the three handlers replace its
// defaults.
void InstallErrorHandlers(ErrorState& state) {
    jpeg_std_error(&state.pub);
    state.pub.error_exit = FailAndJump;
    state.pub.emit_message = OnMessage;
    state.pub.output_message = Silent;
}

// The message parameters are still those of the error that caused the jump, so call this before
// the same state is used for more libjpeg work.
DecodeFailure ClassifyDecodeError(const ErrorState& state) {
    DecodeFailure failure;
    failure.libraryMessage = state.message;
    // Checked before the code: Progress jumps without setting a code or a message, so neither
    // describes this failure.
    if (state.tooManyScans) {
        failure.problem = Problem::Damaged;
        failure.detail = "the picture is damaged: it has more than " + std::to_string(kMaxScans) +
                         " scans, far more than any camera or program writes";
        failure.libraryMessage.clear();
        return failure;
    }
    const std::string unsupported = "this kind of JPEG picture cannot be read: ";
    switch (state.code) {
        case JERR_BAD_PRECISION:
            failure.problem = Problem::Unsupported;
            // For a 12-bit picture the parameter is 12, and the text reads "it has 12-bit
            // samples".
            failure.detail = unsupported + "it has " + std::to_string(state.pub.msg_parm.i[0]) +
                             "-bit samples, and only 8-bit JPEG pictures can be read";
            return failure;
        case JERR_SOF_UNSUPPORTED:
            failure.problem = Problem::Unsupported;
            failure.detail = unsupported + "it is " + SofKind(state.pub.msg_parm.i[0]);
            return failure;
        case JERR_ARITH_NOTIMPL:
            failure.problem = Problem::Unsupported;
            failure.detail = unsupported + "it uses arithmetic coding";
            return failure;
        case JERR_COMPONENT_COUNT:
            failure.problem = Problem::Unsupported;
            failure.detail = unsupported + "it has " + std::to_string(state.pub.msg_parm.i[0]) +
                             " colour channels";
            return failure;
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
        case JERR_FRACT_SAMPLE_NOTIMPL:
            failure.problem = Problem::Unsupported;
            failure.detail = unsupported + "it uses a JPEG feature this program does not have";
            return failure;
        case JERR_IMAGE_TOO_BIG:
            failure.problem = Problem::TooLarge;
            failure.detail = "the picture is too large: a JPEG picture can be at most " +
                             std::string(kMaxDimensionText) + " pixels wide and high";
            return failure;
        // Backing store is what libjpeg asks for when its arrays would pass max_memory_to_use, so
        // both codes mean that memory ran out, not that the file is broken.
        case JERR_NO_BACKING_STORE:
        case JERR_OUT_OF_MEMORY:
            failure.problem = Problem::TooLarge;
            failure.detail = "the picture is too large to decode within the memory limit";
            return failure;
        // These are warnings in libjpeg, which would fill the gap with invented pixels and go on.
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
            failure.problem = Problem::Damaged;
            failure.detail =
                "the picture is damaged: part of its data is missing (the file may have been cut "
                "short while it was copied or downloaded)";
            return failure;
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
        // Arrives here only when Tolerable refused the stray bytes.
        case JWRN_EXTRANEOUS_DATA:
        case JERR_BAD_DCT_COEF:
            failure.problem = Problem::Damaged;
            failure.detail = "the picture is damaged: its compressed pixel data is corrupt";
            return failure;
        case JERR_NO_IMAGE:
            failure.problem = Problem::Damaged;
            failure.detail = "the picture is damaged: the file holds no picture data";
            return failure;
        default:
            failure.problem = Problem::Damaged;
            failure.detail = "the picture is damaged: its JPEG structure is broken";
            return failure;
    }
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

// A constructor returns nothing, so a failed creation stays in errors_ until ReadHeader reports
// it.
Decoder::Decoder(std::FILE* input) : input_(input) {
    InstallErrorHandlers(errors_);
    info_.err = &errors_.pub;
    // Creation itself can fail (out of memory); it then reports through the
    // handlers just installed.
    if (!Guard(errors_, [&] { jpeg_create_decompress(&info_); })) {
        return;
    }
    // Guards both ReadHeader and the destructor against a decompressor that was never set up.
    created_ = true;
    // Leads the static marker callbacks back to this object. libjpeg also keeps pointers to
    // errors_ and progress_, so a Decoder must stay at one address while it is in use.
    info_.client_data = this;
    // The memory manager exists only once creation has succeeded.
    info_.mem->max_memory_to_use = kLibjpegMemoryLimit;
    progress_.progress_monitor = &Decoder::Progress;
    info_.progress = &progress_;
    Guard(errors_, [&] {
        jpeg_stdio_src(&info_, input);
        // The marker processors must be in place before jpeg_read_header, which calls them as it
        // passes the segments.
        jpeg_set_marker_processor(&info_, JPEG_APP0 + 1, &Decoder::ReadApp1);
        jpeg_set_marker_processor(&info_, JPEG_APP0 + 2, &Decoder::ReadApp2);
    });
}

Decoder::~Decoder() {
    if (created_) {
        jpeg_destroy_decompress(&info_);
    }
}

// Refuses by cost as well as by damage: after the header parses, the pixel count and then the
// coefficient memory are checked, before any pixel is decoded. `failure` is filled in only when
// the result is false.
bool Decoder::ReadHeader(DecodeFailure& failure) {
    if (!created_) {
        failure = ClassifyDecodeError(errors_);
        return false;
    }
    if (!Guard(errors_, [&] { jpeg_read_header(&info_, TRUE); })) {
        failure = ClassifyDecodeError(errors_);
        if (failure.problem == Problem::Damaged && info_.image_width == 0) {
            // No frame header was found: junk, or an end, right after the start marker.
            failure.detail = "the picture is damaged: no picture data follows its start marker";
        } else if (errors_.code == JERR_IMAGE_TOO_BIG && info_.image_width > 0) {
            // The frame header has been parsed by the time libjpeg raises this, so the actual
            // sides can be named in place of the general text.
            failure.detail = "the picture is too large: it has " + PixelSize(info_) +
                             ", and a JPEG picture can be at most " + kMaxDimensionText +
                             " pixels wide and high";
        }
        return false;
    }
    // Widened before multiplying: 65,500 x 65,500 is 4,290,250,000, more than a signed 32-bit
    // integer holds.
    const std::int64_t pixels = std::int64_t(info_.image_width) * info_.image_height;
    if (pixels > kMaxPixels) {
        failure.problem = Problem::TooLarge;
        failure.detail = "the picture is too large: it has " + PixelSize(info_) +
                         ", more than the " + std::to_string(kMaxPixels / 1'000'000) +
                         " million this program can handle";
        return false;
    }
    if (jpeg_has_multiple_scans(&info_)) {
        // Multi-scan pictures keep every coefficient until the last scan.
        std::int64_t coefficientBytes = 0;
        for (int c = 0; c < info_.num_components; ++c) {
            const jpeg_component_info& comp = info_.comp_info[c];
            // A block is 64 coefficients of two bytes, 128 bytes in all. A 6000 x 4000 picture
            // without subsampling has 750 x 500 blocks per component, so 48,000,000 bytes each and
            // 144,000,000 for three. Subsampled components have fewer blocks and count for less.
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

// Call it after the last row has been read; libjpeg raises an error if rows are left. It reads on
// to the end marker, so damage behind the last needed byte shows up only here.
bool Decoder::Finish(DecodeFailure& failure) {
    if (!Guard(errors_, [&] { jpeg_finish_decompress(&info_); })) {
        failure = ClassifyDecodeError(errors_);
        return false;
    }
    if (errors_.skippedBeforeEnd > 0 && !SkippedBytesAreZeroPadding()) {
        failure.problem = Problem::Damaged;
        failure.detail = "the picture is damaged: its compressed pixel data is corrupt";
        // No error was raised on this path, so the words come from the tolerated warning.
        failure.libraryMessage = errors_.tolerated;
        return false;
    }
    return true;
}

bool Decoder::SkippedBytesAreZeroPadding() const {
    // libjpeg stops reading right after the end marker, so the stream's
    // position, less what its buffer still holds, is the marker's end. Before
    // the marker come fill bytes (0xFF, allowed), before them the skipped ones.
    const long skipped = errors_.skippedBeforeEnd;
    // Bounds what is read back. A longer run of fill bytes leaves too little room in the tail for
    // the skipped bytes, and the picture is refused.
    constexpr long kMostFill = 256;
    constexpr long kMostPadding = 64 * 1024;
    // With the stream at 10,000 and 100 bytes still buffered, the marker ends at 9,900. For 12
    // skipped bytes the tail starts at 9,630 and has 270 bytes: the marker takes the last two, and
    // without fill bytes the twelve before it must be zero.
    const long end = std::ftell(input_) - long(info_.src->bytes_in_buffer);
    if (skipped > kMostPadding || end < 2 + skipped) {
        return false;
    }
    const long from = std::max(0L, end - 2 - skipped - kMostFill);
    std::vector<unsigned char> tail(std::size_t(end - from));
    // Finding the end marker exactly here confirms the computed position before any other byte is
    // judged by it.
    if (!native::ReadAt(input_, tail.data(), tail.size(), from) || tail[tail.size() - 2] != 0xFF ||
        tail.back() != JPEG_EOI) {
        return false;
    }
    std::size_t at = tail.size() - 2;
    while (at > 0 && tail[at - 1] == 0xFF) {
        --at;
    }
    if (at < std::size_t(skipped)) {
        return false;
    }
    return std::all_of(tail.begin() + long(at) - skipped, tail.begin() + long(at),
                       [](unsigned char b) { return b == 0; });
}

// Joins the chunks by sequence number, whatever their order in the file. It is all or nothing: a
// missing or broken chunk gives an empty result, the same as a picture without a profile.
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

// Runs inside jpeg_read_header. Each path consumes the whole payload before returning TRUE, or
// libjpeg would look for the next marker in the middle of this segment. The first EXIF block with
// content wins and later ones are skipped. exif_ starts after the six identifying bytes, so a
// payload of 32 leaves 26.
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

// A profile too big for one segment is split over several, each with the identifier, a sequence
// number from 1 and the total count, then its share of the data.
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
    // All chunks must agree on the count, and their sum must stay within kMaxIccBytes. One chunk
    // that breaks a rule spoils the profile for good, but not the picture: decoding goes on
    // without it.
    bool usable = !self.iccBroken_ && count > 0 && sequence >= 1 && sequence <= count &&
                  (self.iccChunkCount_ == 0 || self.iccChunkCount_ == count) &&
                  self.iccBytes_ + std::size_t(length) <= kMaxIccBytes;
    if (usable && self.iccChunkCount_ == 0) {
        self.iccChunkCount_ = count;
        self.iccChunks_.resize(std::size_t(count));
    }
    // Indexing is valid only after the resize above and the range check on the sequence number.
    if (usable && !self.iccChunks_[std::size_t(sequence - 1)].empty()) {
        usable = false;  // the same chunk twice
    }
    // An empty chunk isn't marked as broken, but its slot stays empty, so IccProfile returns
    // nothing unless a later chunk fills it.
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

// libjpeg calls this as a pass advances. A small file can declare a great many scans, each costing
// a walk over the whole picture, so the limit bounds the time spent. The flag tells
// ClassifyDecodeError why the jump came.
void Decoder::Progress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        ErrorState& state = StateOf(info);
        state.tooManyScans = true;
        std::longjmp(state.jump, 1);
    }
}

}  // namespace pixcinch::jpeg
