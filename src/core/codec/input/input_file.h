#pragma once

// Opening the picture the user named, and telling a JPEG from everything else
// before libjpeg sees a byte: libjpeg's own answer for a PNG is "Not a JPEG
// file: starts with 0x89 0x50", which no user should have to read.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/jpeg/jpeg_codec.h"
#include "core/platform/native_files.h"

namespace pixcinch::jpeg {

using native::FilePtr;

struct InputFile {
    Problem problem = Problem::None;
    std::string detail;
    FilePtr file;            // positioned at the start; set only when problem == None
    std::int64_t bytes = 0;  // the file's size

    // The stream back at its start with no error left from an earlier pass,
    // for every pass that decodes the picture again.
    std::FILE* Rewound() const {
        std::rewind(file.get());
        std::clearerr(file.get());
        return file.get();
    }
};

// Missing, unreadable (a folder, no permission), empty and not-a-JPEG files are
// told apart here; anything else is libjpeg's to judge.
InputFile OpenJpegInput(const std::string& path);

// What the first bytes of a file say it is ("a PNG picture", "a text file"), or
// empty when they say nothing we recognise. `fileGoesOn`: the file is longer
// than `head`. Only called for non-JPEG content.
std::string DescribeContent(const unsigned char* head, std::size_t length, bool fileGoesOn);

// The formats the editor opens, told by their first bytes alone.
enum class Format {
    Jpeg,
    Png,    // the PNG signature
    Webp,   // RIFF....WEBP
    Heif,   // an ISO media file whose "ftyp" box names a HEIF brand (HEIC, AVIF...)
    Bmp,    // "BM" and a bitmap header's size after the file header
    Other,  // anything else, and a file too short to tell: the JPEG codec's to refuse
};

// What the first bytes say the picture is.
Format SniffFormat(const unsigned char* head, std::size_t length);

// How many first bytes SniffFormat looks at, at most.
inline constexpr std::size_t kSniffBytes = 64;

struct SniffedFile {
    // Other when the file cannot be opened or read: the JPEG codec then
    // says why.
    Format format = Format::Other;
    std::int64_t bytes = 0;  // the file's size
};

// Opens the file only to read its first bytes.
SniffedFile SniffFile(const std::string& path);

}  // namespace pixcinch::jpeg
