#pragma once

// libjpeg reports errors by calling back into us, and the only way out of its
// call stack is longjmp. Everything here is arranged so that no frame with a
// C++ object that has a destructor is ever jumped over: each libjpeg call runs
// inside Guard(), whose frame and the lambda's hold nothing but references,
// and the C++ state (marker bytes, messages) lives in the session objects,
// which outlive the jump.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

// libjpeg's own memory (progressive coefficient buffers, the encoder's
// two-pass Huffman buffer) is refused beyond this, so a hostile or merely huge
// file cannot take the machine's memory. A progressive 4:2:0 picture needs
// about 3 bytes per pixel of coefficients, so this admits ~70 megapixels;
// baseline pictures decode row by row and are limited only by kMaxPixels.
inline constexpr long kLibjpegMemoryLimit = 224L * 1024 * 1024;

// A hostile progressive file can hold thousands of tiny scans, each one a
// pass over the whole coefficient buffer; real encoders write about ten.
inline constexpr int kMaxScans = 500;

// Marker bytes we keep (Exif for the orientation, ICC chunks for the colour
// profile) are capped so that a file made of nothing but APP2 markers cannot
// grow our memory with its size.
inline constexpr std::size_t kMaxIccBytes = 16 * 1024 * 1024;

struct ErrorState {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer is also ours
    std::jmp_buf jump;
    int code = 0;  // libjpeg's message code of the failure
    bool tooManyScans = false;
    char message[JMSG_LENGTH_MAX] = {};  // libjpeg's words for the failure
    // The first warning let through (see OnMessage), in libjpeg's words.
    char tolerated[JMSG_LENGTH_MAX] = {};
};

// Installs the handlers: errors, and warnings about pixel data, end the call
// with longjmp; warnings that cost no pixel (stray bytes where a segment, a
// scan or a restart interval is complete, an unknown JFIF revision) are
// noted and decoding carries on.
void InstallErrorHandlers(ErrorState& state);

// Runs one libjpeg call; false when it reported an error or a refused warning. `call`
// must be a lambda that only calls libjpeg (no locals with destructors).
template <class Call>
bool Guard(ErrorState& state, Call&& call) {
    if (setjmp(state.jump) != 0) {
        return false;
    }
    call();
    return true;
}

// A failure reported by the decoder, sorted into the problem the user sees.
struct DecodeFailure {
    Problem problem = Problem::Damaged;
    std::string detail;          // in the user's words
    std::string libraryMessage;  // libjpeg's own, for the error stream only
};
// `info` is the decompressor that failed: where it stopped tells a file cut
// short from one that is corrupt, and its header which part is missing.
DecodeFailure ClassifyDecodeError(const ErrorState& state, const jpeg_decompress_struct& info);

// Why a picture with this many colour channels cannot be read.
std::string ChannelCountDetail(int channels);

// Why the encoder failed, in the user's words.
std::string DescribeEncodeError(const ErrorState& state);

// A compressor with our handlers and libjpeg's memory limit.
struct Encoder {
    jpeg_compress_struct info{};
    ErrorState errors;
    bool created = false;

    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::string Error() const { return DescribeEncodeError(errors); }
    // The failure as a shrink reports it.
    ShrinkResult Failed() const;
};

// The decompressor of one file, with the markers we care about collected.
class Decoder {
public:
    explicit Decoder(std::FILE* input);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    jpeg_decompress_struct& info() { return info_; }
    const jpeg_decompress_struct& info() const { return info_; }
    ErrorState& errors() { return errors_; }

    // jpeg_read_header, then the checks that need nothing but the header:
    // too many pixels, more coefficient memory than we allow.
    bool ReadHeader(DecodeFailure& failure);

    // jpeg_finish_decompress: reads on to the end marker.
    bool Finish(DecodeFailure& failure);

    // The failure the last libjpeg call reported.
    DecodeFailure Failure() const { return ClassifyDecodeError(errors_, info_); }

    // A warning that did not stop decoding, in libjpeg's words, or empty.
    std::string ToleratedWarning() const { return errors_.tolerated; }

    // The first Exif APP1 payload (after "Exif\0\0"), or empty.
    const std::vector<unsigned char>& exif() const { return exif_; }
    // The ICC profile reassembled from its chunks, or empty when absent or
    // malformed (a broken profile is dropped, not treated as damage).
    std::vector<unsigned char> IccProfile() const;

private:
    jpeg_decompress_struct info_{};
    ErrorState errors_;
    jpeg_progress_mgr progress_{};
    std::vector<unsigned char> exif_;
    std::vector<std::vector<unsigned char>> iccChunks_;  // indexed by sequence number - 1
    int iccChunkCount_ = 0;
    std::size_t iccBytes_ = 0;
    bool iccBroken_ = false;
    bool created_ = false;

    static boolean ReadApp1(j_decompress_ptr info);
    static boolean ReadApp2(j_decompress_ptr info);
    static void Progress(j_common_ptr info);
};

}  // namespace pixcinch::jpeg
