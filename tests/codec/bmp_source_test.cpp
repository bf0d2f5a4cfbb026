// The BMP reader against bitmaps built here byte by byte, each layout a
// copied bitmap comes in holding the same three by two pixels, and against
// headers whose declared sizes lie.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/codec/sources/sources.h"
#include "native/temp_folder.h"

using namespace pixcinch;

namespace {

// Top row red, green, blue; bottom row white, black, grey (0x80).
const std::uint8_t kRgb[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                    {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}};

// Appends the low bytes of value, lowest first, as BMP fields are stored: 0x07e0 becomes e0 07 00
// 00, or e0 07 when bytes is 2.
void Put(std::string& into, std::uint32_t value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i)
        into += char((value >> (8 * i)) & 0xff);
}

struct Kind {
    const char* name;
    unsigned bits;
    std::uint32_t header = 40;
    // Sets the compression field to 3 and writes the masks: after a 40-byte header, or inside a
    // larger one.
    bool masks = false;
    bool topDown = false;
};

// The palette for the indexed kinds: the six colours in order.
std::uint32_t IndexOf(int x, int y) {
    return std::uint32_t(y * 3 + x);
}

std::string Pixel(const Kind& kind, int x, int y) {
    // Without masks the bytes run blue, green, red. Under 5-6-5 the grey 0x80 becomes 16, 32, 16,
    // packed as 0x8410. Indexed kinds never come here, as Row packs their indexes itself.
    const std::uint8_t* c = kRgb[y][x];
    std::string p;
    if (kind.bits == 24) {
        p = {char(c[2]), char(c[1]), char(c[0])};
    } else if (kind.bits == 32 && !kind.masks) {
        p = {char(c[2]), char(c[1]), char(c[0]), char(0)};
    } else if (kind.bits == 32) {
        // Masks red 0xff00, green 0xff0000, blue 0xff000000: not the usual order.
        Put(p, std::uint32_t(c[0]) << 8 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 24);
    } else if (kind.bits == 16) {
        // 5-6-5 under masks; grey 0x80 keeps its top bits.
        Put(p, std::uint32_t(c[0] >> 3) << 11 | std::uint32_t(c[1] >> 2) << 5 | (c[2] >> 3), 2);
    }
    return p;
}

std::string Row(const Kind& kind, int y) {
    std::string row;
    if (kind.bits <= 8) {
        std::uint32_t bitsUsed = 0, byte = 0;
        for (int x = 0; x < 3; ++x) {
            // The leftmost pixel ends up in the highest bits. At 4 bits the top row's indexes 0
            // and 1 fill the byte 0x01, and index 2 is left over.
            byte = byte << kind.bits | IndexOf(x, y);
            bitsUsed += kind.bits;
            if (bitsUsed % 8 == 0) {
                row += char(byte);
                byte = 0;
            }
        }
        // A partly filled last byte is shifted up so that its pixels start at the top bit: the
        // left-over 2 becomes 0x20.
        if (bitsUsed % 8)
            row += char(byte << (8 - bitsUsed % 8));
    } else {
        for (int x = 0; x < 3; ++x)
            row += Pixel(kind, x, y);
    }
    // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and are stored
    // as 12.
    while (row.size() % 4)
        row += '\0';
    return row;
}

std::string Bmp(const Kind& kind) {
    std::string info;
    Put(info, kind.header);
    Put(info, 3);
    // A negative height marks rows stored from the top down, and must agree with the row order
    // chosen below.
    Put(info, std::uint32_t(kind.topDown ? -2 : 2));
    Put(info, 1, 2);
    Put(info, kind.bits, 2);
    Put(info, kind.masks ? 3 : 0);
    // Zero colours used stands for a full palette, which is why 1 << bits entries are written
    // below.
    for (int i = 0; i < 5; ++i)
        Put(info, 0);  // image size, resolution, colours used and important
    std::string masks;
    if (kind.masks) {
        if (kind.bits == 16) {
            Put(masks, 0xf800);
            Put(masks, 0x07e0);
            Put(masks, 0x001f);
        } else {
            Put(masks, 0xff00);
            Put(masks, 0xff0000);
            Put(masks, 0xff000000);
        }
    }
    // In a larger header the masks start at its byte 40 and zeros fill the rest. Clearing masks
    // keeps them from being written again after it.
    if (kind.header > 40) {
        info += masks;
        masks.clear();
        info.resize(kind.header, '\0');
    }
    std::string palette;
    if (kind.bits <= 8) {
        for (int i = 0; i < (1 << kind.bits); ++i) {
            // Entries after the sixth are black. At 1 bit only red and green exist.
            const std::uint8_t* c = i < 6 ? kRgb[i / 3][i % 3] : kRgb[1][1];
            palette += {char(c[2]), char(c[1]), char(c[0]), char(0)};
        }
    }
    std::string rows;
    for (int i = 0; i < 2; ++i)
        rows += Row(kind, kind.topDown ? i : 1 - i);
    // For plain 24 bits this is 14 + 40 = 54, and two rows of 12 bytes make a file of 78.
    const std::uint32_t offset = std::uint32_t(14 + info.size() + masks.size() + palette.size());
    std::string file = "BM";
    Put(file, offset + std::uint32_t(rows.size()));
    Put(file, 0);
    Put(file, offset);
    return file + info + masks + palette + rows;
}

}  // namespace

TEST(BmpSource, EveryLayoutOfACopiedBitmapReadsAsTheSamePixels) {
    const Kind kinds[] = {
        {"24 bits", 24},
        {"24 bits top-down", 24, 40, false, true},
        {"32 bits, fourth byte unset", 32},
        {"32 bits with masks in a V5 header", 32, 124, true},
        {"16 bits 5-6-5", 16, 40, true},
        {"8 bits", 8},
        {"4 bits in a V4 header", 4, 108},
        {"1 bit", 1},
    };
    pixcinch::testing::TempFolder temp;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = temp / "picture.bmp";
        pixcinch::testing::WriteBytes(path, Bmp(kind));
        const jpeg::Measurement probed = codec::ProbeBmp(path);
        ASSERT_TRUE(probed.ok()) << probed.detail;
        EXPECT_EQ(probed.width, 3);
        EXPECT_EQ(probed.height, 2);
        const jpeg::DecodedPicture picture = codec::DecodeBmp(path);
        ASSERT_TRUE(picture.ok()) << picture.detail;
        ASSERT_EQ(picture.rgb.size(), 18u);
        // One bit has two colours: red and green, by the index's lowest bit.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::uint8_t* want =
                        kind.bits == 1 ? kRgb[0][IndexOf(x, y) & 1] : kRgb[y][x];
                    // 5 and 6 bits bring 0x80 back as 0x84 and 0x82.
                    const int slack = kind.bits == 16 ? 4 : 0;
                    // The picture comes back top row first whatever the file's order: the last
                    // pixel, x 2 and y 1, is at 15 to 17.
                    EXPECT_NEAR(picture.rgb[std::size_t((y * 3 + x) * 3 + c)], want[c], slack)
                        << x << "," << y << " channel " << c;
                }
        std::filesystem::remove(pixcinch::testing::PathOf(path));
    }
}

TEST(BmpSource, HeadersWhoseSizesLieAreRefused) {
    const std::string good = Bmp({"24", 24});
    // Overwrites one field in a copy, by its byte offset in the file: 10 is the start of the
    // pixels, 18 the width, 22 the height, 26 the planes, 28 the bits a pixel and 30 the
    // compression.
    const auto with = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        std::string changed = good;
        for (int i = 0; i < bytes; ++i)
            changed[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
        return changed;
    };
    // The case over the pixel cap joins a changed width and height, 60000 by 6000 or 360 million
    // pixels, and keeps just the 54 header bytes, so TooLarge has to win over the absent rows. A
    // width of 60000 alone needs 360,000 bytes of rows where 24 exist, which is Damaged.
    const struct {
        const char* name;
        std::string bytes;
        jpeg::Problem problem;
    } cases[] = {
        {"cut in its rows", good.substr(0, good.size() - 1), jpeg::Problem::Damaged},
        {"pixels said to start inside the header", with(10, 20), jpeg::Problem::Damaged},
        {"pixels said to start past the end", with(10, 0xfffffff0u), jpeg::Problem::Damaged},
        {"no width", with(18, 0), jpeg::Problem::Damaged},
        {"wider than the file", with(18, 60000), jpeg::Problem::Damaged},
        {"over the pixel cap",
         with(22, 6000).substr(0, 18) + with(18, 60000).substr(18, 4) +
             with(22, 6000).substr(22, 32),
         jpeg::Problem::TooLarge},
        {"run-length coded", with(30, 1), jpeg::Problem::Unsupported},
        {"two planes", with(26, 2, 2), jpeg::Problem::Damaged},
        {"masks said but absent", with(30, 3), jpeg::Problem::Unsupported},
        {"7 bits a pixel", with(28, 7, 2), jpeg::Problem::Unsupported},
    };
    pixcinch::testing::TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp / "lies.bmp";
        pixcinch::testing::WriteBytes(path, c.bytes);
        const jpeg::DecodedPicture picture = codec::DecodeBmp(path);
        EXPECT_EQ(picture.problem, c.problem) << picture.detail;
        EXPECT_FALSE(picture.detail.empty());
        std::filesystem::remove(pixcinch::testing::PathOf(path));
    }
}
