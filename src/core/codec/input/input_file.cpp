// Opening the user's picture and telling a JPEG from other files by their first bytes.

#include "core/codec/input/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace pixcinch::jpeg {
namespace {

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    const char* name;
};

// The formats a picture named .jpg most often turns out to be.
constexpr Signature kSignatures[] = {
    {0, std::string_view("\x89PNG\r\n\x1a\n", 8), "a PNG picture"},
    {0, "GIF87a", "a GIF picture"},
    {0, "GIF89a", "a GIF picture"},
    {0, "BM", "a BMP picture"},
    {0, std::string_view("II*\0", 4), "a TIFF picture"},
    {0, std::string_view("MM\0*", 4), "a TIFF picture"},
    {8, "WEBP", "a WebP picture"},
    {4, "ftypheic", "a HEIC picture"},
    {4, "ftypheix", "a HEIC picture"},
    {4, "ftypmif1", "a HEIF picture"},
    {4, "ftypavif", "an AVIF picture"},
    {0, "%PDF", "a PDF document"},
    {0, "PK\x03\x04", "a ZIP archive"},
    {0, std::string_view("\0\0\0\x0cjP  ", 8), "a JPEG 2000 picture"},
};

// Printable text: UTF-8 (ASCII included) without control characters other
// than the usual white space. A sequence cut off by the end of the sample
// counts when the file goes on beyond it.
bool LooksLikeText(const unsigned char* head, std::size_t length, bool fileGoesOn) {
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = head[i];
        if (c < 0x80) {
            if (c < 0x09 || (c > 0x0d && c < 0x20) || c == 0x7f) {
                return false;
            }
            ++i;
            continue;
        }
        const std::size_t extra = c >= 0xc2 && c <= 0xdf   ? 1
                                  : c >= 0xe0 && c <= 0xef ? 2
                                  : c >= 0xf0 && c <= 0xf4 ? 3
                                                           : 0;
        if (extra == 0) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k == length) {
                return fileGoesOn;
            }
            if ((head[i + k] & 0xc0) != 0x80) {
                return false;
            }
        }
        i += 1 + extra;
    }
    return length > 0;
}

// The brands of the ISO media files that hold HEIF pictures: HEVC-coded
// stills and sequences, the generic image and sequence brands, and AVIF.
constexpr std::string_view kHeifBrands[] = {"heic", "heix", "hevc", "heim", "heis", "hevm",
                                            "hevs", "mif1", "msf1", "avif", "avis"};

bool IsHeifBrand(const unsigned char* brand) {
    const std::string_view seen(reinterpret_cast<const char*>(brand), 4);
    for (std::string_view known : kHeifBrands) {
        if (seen == known) {
            return true;
        }
    }
    return false;
}

// The "ftyp" box comes first: its size, "ftyp", the major brand, a minor
// version, then the compatible brands up to the box's end. A file whose
// major brand is some other (a phone's "MiHE", say) still names "mif1"
// among its compatible ones.
bool IsHeif(const unsigned char* head, std::size_t length) {
    if (length < 16 || std::memcmp(head + 4, "ftyp", 4) != 0) {
        return false;
    }
    const std::size_t box = (std::size_t(head[0]) << 24) | (std::size_t(head[1]) << 16) |
                            (std::size_t(head[2]) << 8) | std::size_t(head[3]);
    if (box < 16) {
        return false;
    }
    if (IsHeifBrand(head + 8)) {
        return true;
    }
    for (std::size_t at = 16; at + 4 <= std::min(box, length); at += 4) {
        if (IsHeifBrand(head + at)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Format SniffFormat(const unsigned char* head, std::size_t length) {
    if (length >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        return Format::Jpeg;
    }
    if (length >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return Format::Png;
    }
    if (length >= 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WEBP", 4) == 0) {
        return Format::Webp;
    }
    if (IsHeif(head, length)) {
        return Format::Heif;
    }
    // Two letters alone say little: the bitmap header's own size must follow.
    if (length >= 18 && head[0] == 'B' && head[1] == 'M' &&
        (head[14] == 40 || head[14] == 108 || head[14] == 124) && head[15] == 0 && head[16] == 0 &&
        head[17] == 0) {
        return Format::Bmp;
    }
    return Format::Other;
}

SniffedFile SniffFile(const std::string& path) {
    SniffedFile sniffed;
    native::OpenedFile opened = native::OpenForReading(path);
    if (opened.problem != native::OpenedFile::Problem::None) {
        return sniffed;
    }
    unsigned char head[kSniffBytes] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, opened.file.get());
    sniffed.format = SniffFormat(head, got);
    sniffed.bytes = opened.bytes;
    return sniffed;
}

std::string DescribeContent(const unsigned char* head, std::size_t length, bool fileGoesOn) {
    for (const Signature& s : kSignatures) {
        if (length >= s.offset + s.bytes.size() &&
            std::memcmp(head + s.offset, s.bytes.data(), s.bytes.size()) == 0) {
            return s.name;
        }
    }
    if (LooksLikeText(head, length, fileGoesOn)) {
        return "a text file";
    }
    return {};
}

InputFile OpenJpegInput(const std::string& path) {
    InputFile result;
    native::OpenedFile opened = native::OpenForReading(path);
    switch (opened.problem) {
        case native::OpenedFile::Problem::None:
            break;
        case native::OpenedFile::Problem::Missing:
            result.problem = Problem::Missing;
            result.detail = "the file does not exist";
            return result;
        case native::OpenedFile::Problem::Folder:
            result.problem = Problem::Unreadable;
            result.detail = "this is a folder, not a file";
            return result;
        case native::OpenedFile::Problem::NotAFile:
            result.problem = Problem::Unreadable;
            result.detail = "this is not a regular file";
            return result;
        case native::OpenedFile::Problem::Failed:
            result.problem = Problem::Unreadable;
            result.detail = "the file cannot be opened: " + opened.reason;
            return result;
    }
    if (opened.bytes == 0) {
        result.problem = Problem::Empty;
        result.detail = "the file is empty (0 bytes)";
        return result;
    }
    FilePtr file = std::move(opened.file);

    unsigned char head[16] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got == 0 && std::ferror(file.get())) {
        result.problem = Problem::Unreadable;
        result.detail = "the file cannot be read: " + std::string(std::strerror(errno));
        return result;
    }
    // Every JPEG starts with its start marker. What follows it is libjpeg's to
    // judge: stray bytes before the next marker are harmless, and a start
    // marker followed by nothing usable is a damaged JPEG, not another format.
    if (got < 2 || head[0] != 0xFF || head[1] != 0xD8) {
        const std::string kind = DescribeContent(head, got, opened.bytes > std::int64_t(got));
        result.problem = Problem::NotJpeg;
        result.detail = kind.empty() ? "the file is not a JPEG picture"
                                     : "the file is not a JPEG picture; it seems to be " + kind;
        return result;
    }
    std::rewind(file.get());
    result.file = std::move(file);
    result.bytes = opened.bytes;
    return result;
}

}  // namespace pixcinch::jpeg
