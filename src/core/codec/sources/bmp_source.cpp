// BMP pictures, read here because no library the editor links reads them:
// what Windows' clipboard holds as a bitmap (CF_DIB) arrives as a .bmp file
// with its file header put before it. Every size the headers declare is
// checked against the others and against the file before a row is read.
//
// Read: BITMAPINFOHEADER, V4 and V5 headers; 1, 4 and 8 bits with a palette;
// 16 and 32 bits plain or with colour masks; 24 bits; rows bottom-up or
// top-down. Not read: run-length and embedded JPEG or PNG coding, and the
// fourth byte of 32-bit pixels, which the programs that copy a bitmap often
// leave unset (the pixels are taken as opaque). The values are taken as sRGB.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/codec/sources/picture_file.h"
#include "core/codec/sources/sources.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// One colour channel of a mask: where it starts and how many bits it has.
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    std::uint8_t Of(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel >> shift) & ((std::uint64_t(1) << bits) - 1);
        return std::uint8_t((std::uint64_t(value) * 255 + ((std::uint64_t(1) << bits) - 1) / 2) /
                            ((std::uint64_t(1) << bits) - 1));
    }
};

// A mask of one unbroken run of bits; nothing for an empty or broken one.
bool ChannelOf(std::uint32_t mask, Channel& channel) {
    if (mask == 0)
        return false;
    channel.shift = unsigned(std::countr_zero(mask));
    channel.bits = unsigned(std::popcount(mask));
    return (mask >> channel.shift) == (std::uint32_t(-1) >> (32 - channel.bits));
}

struct Layout {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    unsigned bits = 0;
    std::uint64_t stride = 0;
    std::uint64_t pixels = 0;           // where the rows start in the file
    std::vector<std::uint8_t> palette;  // BGRX entries
    Channel red, green, blue;
};

Measurement Damaged(const char* why) {
    return Refusal<Measurement>(Problem::Damaged,
                                std::string("the BMP picture is damaged: ") + why);
}

// The headers, read and checked against each other and the file's length.
Measurement ReadLayout(std::FILE* file, std::int64_t bytes, Layout& layout) {
    std::vector<std::uint8_t> head;
    if (!ReadHead(file, kFileHeader + 124 + 12 + 256 * 4, head))
        return Refusal<Measurement>(Problem::Unreadable, "the file could not be read");
    if (head.size() < kFileHeader + 40 || head[0] != 'B' || head[1] != 'M')
        return Damaged("its header is cut short");
    const std::uint8_t* info = head.data() + kFileHeader;
    const std::uint32_t headerSize = U32(info);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124)
        return Refusal<Measurement>(
            Problem::Unsupported, "the BMP picture is stored in a way this program does not read");
    const std::int64_t width = std::int32_t(U32(info + 4));
    const std::int64_t height = std::int32_t(U32(info + 8));
    const unsigned bits = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    const std::uint32_t colours = U32(info + 32);
    const std::int64_t rows = std::llabs(height);
    if (width < 1 || rows < 1 || U16(info + 12) != 1)
        return Damaged("its size is not a picture's");
    if (TooLarge(width, rows))
        return Refusal<Measurement>(Problem::TooLarge, TooLargeText(width, rows));
    const bool masked = compression == kBiBitfields && (bits == 16 || bits == 32);
    if (!(compression == kBiRgb || masked) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return Refusal<Measurement>(
            Problem::Unsupported, "the BMP picture is stored in a way this program does not read");
    layout.width = int(width);
    layout.height = int(rows);
    layout.bottomUp = height > 0;
    layout.bits = bits;
    layout.stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    std::uint64_t at = kFileHeader + headerSize;
    if (masked) {
        // The shortest header has its masks after it; the longer ones inside.
        const std::uint64_t masks = headerSize == 40 ? at : kFileHeader + 40;
        if (headerSize == 40)
            at += 12;
        if (head.size() < masks + 12 || !ChannelOf(U32(head.data() + masks), layout.red) ||
            !ChannelOf(U32(head.data() + masks + 4), layout.green) ||
            !ChannelOf(U32(head.data() + masks + 8), layout.blue))
            return Damaged("its colour masks are missing or broken");
    } else if (bits == 16) {
        layout.red = {10, 5};
        layout.green = {5, 5};
        layout.blue = {0, 5};
    }
    if (bits <= 8) {
        const std::uint64_t entries = colours == 0 ? (1u << bits) : colours;
        if (entries > (1u << bits))
            return Damaged("it declares more colours than it can hold");
        if (head.size() < at + entries * 4)
            return Damaged("its colour table is cut short");
        layout.palette.assign(head.begin() + std::ptrdiff_t(at),
                              head.begin() + std::ptrdiff_t(at + entries * 4));
        at += entries * 4;
    }
    layout.pixels = U32(head.data() + 10);
    if (layout.pixels < at ||
        layout.pixels + layout.stride * std::uint64_t(rows) > std::uint64_t(bytes))
        return Damaged("it is shorter than its header says");
    Measurement m;
    m.width = layout.width;
    m.height = layout.height;
    return m;
}

// One row of the file's pixels as RGB.
void RowToRgb(const Layout& layout, const std::uint8_t* in, std::uint8_t* out) {
    const std::size_t palette = layout.palette.size() / 4;
    for (int x = 0; x < layout.width; ++x, out += 3) {
        if (layout.bits <= 8) {
            const unsigned perByte = 8 / layout.bits;
            const unsigned shift = 8 - layout.bits * (1 + unsigned(x) % perByte);
            const unsigned index = (in[unsigned(x) / perByte] >> shift) & ((1u << layout.bits) - 1);
            // An index past a shortened table reads as black, as viewers show it.
            const std::uint8_t* entry = index < palette ? &layout.palette[index * 4] : nullptr;
            out[0] = entry ? entry[2] : 0;
            out[1] = entry ? entry[1] : 0;
            out[2] = entry ? entry[0] : 0;
        } else if (layout.bits == 24 || (layout.bits == 32 && layout.red.bits == 0)) {
            const std::uint8_t* p = in + std::size_t(x) * (layout.bits / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        } else {
            const std::uint8_t* p = in + std::size_t(x) * (layout.bits / 8);
            const std::uint32_t pixel = layout.bits == 16 ? U16(p) : U32(p);
            out[0] = layout.red.Of(pixel);
            out[1] = layout.green.Of(pixel);
            out[2] = layout.blue.Of(pixel);
        }
    }
}

DecodedPicture DecodeFile(const std::string& path) {
    PictureFile input = OpenPicture(path);
    if (!input.file)
        return Refusal<DecodedPicture>(input.problem, input.detail);
    Layout layout;
    const Measurement read = ReadLayout(input.file.get(), input.bytes, layout);
    if (!read.ok())
        return Refusal<DecodedPicture>(read.problem, read.detail);
    DecodedPicture picture;
    picture.width = layout.width;
    picture.height = layout.height;
    const std::size_t outStride = std::size_t(layout.width) * 3;
    picture.rgb.resize(outStride * std::size_t(layout.height));
    std::vector<std::uint8_t> row(layout.stride);
    if (std::fseek(input.file.get(), long(layout.pixels), SEEK_SET) != 0)
        return Refusal<DecodedPicture>(Problem::Unreadable, "the file could not be read");
    for (int y = 0; y < layout.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), input.file.get()) != row.size())
            return Refusal<DecodedPicture>(Problem::Unreadable,
                                           "the file could not be read to its end");
        const int to = layout.bottomUp ? layout.height - 1 - y : y;
        RowToRgb(layout, row.data(), picture.rgb.data() + outStride * std::size_t(to));
    }
    return picture;
}

}  // namespace

Measurement ProbeBmp(const std::string& path) {
    PictureFile input = OpenPicture(path);
    if (!input.file)
        return Refusal<Measurement>(input.problem, input.detail);
    Layout layout;
    return ReadLayout(input.file.get(), input.bytes, layout);
}

DecodedPicture DecodeBmp(const std::string& path) {
    return WithinMemory([&] { return DecodeFile(path); });
}

}  // namespace pixcinch::codec
