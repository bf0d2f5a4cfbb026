// Walking a JPEG's segments to copy the ones its pixels need. Outside the
// scans every marker is followed by its length; inside them 0xFF is either
// a stuffed zero, a restart marker or a fill byte, and any other marker
// ends the scan's coded data.

#include "core/codec/metadata/jpeg_copy.h"

#include <cstring>

namespace pixcinch::codec {
namespace {

constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2,
              kApp14 = 0xEE, kCom = 0xFE;
// "JFIF\0", version, units, densities, and the thumbnail's width and height.
constexpr std::size_t kJfifHeader = 14;

class Copier {
public:
    Copier(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    int Get() { return std::fgetc(in_); }
    bool Put(const void* bytes, std::size_t size) {
        return std::fwrite(bytes, 1, size, out_) == size;
    }
    bool PutByte(int c) { return std::fputc(c, out_) != EOF; }
    bool Read(std::vector<std::uint8_t>& into, std::size_t size) {
        into.resize(size);
        return std::fread(into.data(), 1, size, in_) == size;
    }

private:
    std::FILE* in_;
    std::FILE* out_;
};

bool StartsWith(const std::vector<std::uint8_t>& body, const char* ident, std::size_t length) {
    return body.size() >= length && std::memcmp(body.data(), ident, length) == 0;
}

// Whether a segment outside the coded data is one the picture needs.
bool Needed(int marker, const std::vector<std::uint8_t>& body) {
    if (marker == kApp0)
        return StartsWith(body, "JFIF\0", 5);
    if (marker == kApp2)
        return StartsWith(body, "ICC_PROFILE\0", 12);
    if (marker == kApp14)
        return StartsWith(body, "Adobe", 5);
    return !(marker >= kApp0 && marker <= 0xEF) && marker != kCom;
}

bool PutSegment(Copier& copy, int marker, const std::vector<std::uint8_t>& body) {
    const std::size_t length = body.size() + 2;
    const std::uint8_t head[4] = {0xFF, std::uint8_t(marker), std::uint8_t(length >> 8),
                                  std::uint8_t(length)};
    return copy.Put(head, 4) && copy.Put(body.data(), body.size());
}

// The next marker's code after its 0xFF and any fill bytes; -1 at the end.
// Stray bytes between segments are passed over, as libjpeg passes over
// them when it decodes the picture, and are not copied.
int NextMarker(Copier& copy) {
    for (;;) {
        int c = copy.Get();
        while (c != 0xFF && c != EOF)
            c = copy.Get();
        while (c == 0xFF)
            c = copy.Get();
        if (c != 0)
            return c == EOF ? -1 : c;
    }
}

// Copies a scan's coded data up to the marker after it, which it returns.
int CopyCodedData(Copier& copy, std::string& error) {
    for (;;) {
        int c = copy.Get();
        if (c == EOF)
            break;
        if (c != 0xFF) {
            if (!copy.PutByte(c))
                return error = "write failed", -1;
            continue;
        }
        do
            c = copy.Get();
        while (c == 0xFF);
        if (c == EOF)
            break;
        if (c == 0 || (c >= 0xD0 && c <= 0xD7)) {
            if (!copy.PutByte(0xFF) || !copy.PutByte(c))
                return error = "write failed", -1;
            continue;
        }
        return c;
    }
    error = "the picture ends inside its coded data";
    return -1;
}

}  // namespace

std::string CopyJpegWithDetails(std::FILE* in, std::FILE* out,
                                const std::vector<std::uint8_t>& exifPayload) {
    Copier copy(in, out);
    if (std::fseek(in, 0, SEEK_SET) != 0 || copy.Get() != 0xFF || copy.Get() != kSoi)
        return "the picture is not a JPEG";
    static constexpr std::uint8_t kStart[2] = {0xFF, kSoi};
    if (!copy.Put(kStart, 2))
        return "write failed";
    bool detailsWritten = exifPayload.empty();
    std::string error;
    int marker = NextMarker(copy);
    std::vector<std::uint8_t> body;
    for (;;) {
        if (marker == kEoi) {
            static constexpr std::uint8_t kEnd[2] = {0xFF, kEoi};
            return copy.Put(kEnd, 2) ? std::string() : "write failed";
        }
        if (marker < 0)
            return "the picture's segments are damaged";
        const int high = copy.Get(), low = copy.Get();
        if (high == EOF || low == EOF || (high << 8 | low) < 2 ||
            !copy.Read(body, std::size_t(high << 8 | low) - 2))
            return "the picture's segments are damaged";
        // The details go right after SOI, or after the JFIF header that must
        // come first where there is one.
        const bool jfif = marker == kApp0 && Needed(marker, body);
        if (!detailsWritten && !jfif) {
            if (!PutSegment(copy, kApp1, exifPayload))
                return "write failed";
            detailsWritten = true;
        }
        if (jfif && body.size() > kJfifHeader) {
            // A JFIF header may hold a thumbnail of its own: only the header stays.
            body.resize(kJfifHeader);
            body[12] = body[13] = 0;
        }
        if (Needed(marker, body) && !PutSegment(copy, marker, body))
            return "write failed";
        if (marker == kSos) {
            marker = CopyCodedData(copy, error);
            if (marker < 0)
                return error;
        } else {
            marker = NextMarker(copy);
        }
    }
}

}  // namespace pixcinch::codec
