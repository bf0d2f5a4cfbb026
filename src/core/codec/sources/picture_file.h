#pragma once

// Opening the picture a decoder of another format than JPEG reads, with the
// same words as the JPEG codec for a file that is missing, a folder, not a
// regular file or empty.

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/jpeg_codec.h"
#include "core/platform/native_files.h"

namespace pixcinch::codec {

struct PictureFile {
    jpeg::Problem problem = jpeg::Problem::None;
    std::string detail;
    native::FilePtr file;  // at its start; set only when problem == None
    std::int64_t bytes = 0;
};

PictureFile OpenPicture(const std::string& path);

// Up to `limit` bytes from the file's start (all of it when it is shorter).
// False when the system could not read them.
bool ReadHead(std::FILE* file, std::int64_t limit, std::vector<std::uint8_t>& into);

// A failure of one of the result types (Measurement, DecodedPicture).
template <class Result>
Result Refusal(jpeg::Problem problem, std::string detail, std::string libraryMessage = {}) {
    Result r;
    r.problem = problem;
    r.detail = std::move(detail);
    r.libraryMessage = std::move(libraryMessage);
    return r;
}

// The picture is over the size this program opens: over the pixel cap, or a
// side longer than the editor's answers can carry.
inline constexpr int kMaxSide = 65535;
std::string TooLargeText(std::int64_t width, std::int64_t height);
bool TooLarge(std::int64_t width, std::int64_t height);

// Within the pixel cap, but more than the editor's memory limit lets it take.
inline constexpr const char* kOutOfMemory =
    "the picture is too large: decoding it needs more memory than this program allows";

// `decode()`, with a failed allocation of the picture's buffers (the
// editor's address space is limited) told as a picture too large.
template <class Decode>
jpeg::DecodedPicture WithinMemory(Decode&& decode) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return Refusal<jpeg::DecodedPicture>(jpeg::Problem::TooLarge, kOutOfMemory);
    }
}

}  // namespace pixcinch::codec
