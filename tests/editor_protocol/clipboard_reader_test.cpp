// The --png answer and the bitmap checks: a hostile editor's answer or a
// foreign program's DIB is refused unless every declared size fits.

#include "core/editor_protocol/clipboard_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace pixcinch::editor_protocol;

namespace {

// Writes the value low byte first over bytes that already exist; the string never grows, so it
// must reach at least `at + bytes`.
void Put(std::string& dib, std::size_t at, std::uint32_t value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i)
        dib[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
}

// A BITMAPINFOHEADER of width x height at `bits`, with `palette` colours
// declared, followed by exactly the palette and rows it needs.
std::string Dib(std::int32_t width, std::int32_t height, int bits, std::uint32_t palette = 0,
                std::uint32_t compression = 0) {
    // The height is widened to 64 bits before it is negated: INT32_MIN has no positive 32-bit
    // counterpart.
    const std::uint64_t rows = std::uint64_t(height < 0 ? -std::int64_t(height) : height);
    // Rows are padded to whole four-byte units: 3 pixels of 24 bits are 72 bits, which take 12
    // bytes. A negative width counts as 0 here, though the header keeps it as given.
    const std::uint64_t stride = (std::uint64_t(width < 0 ? 0 : width) * bits + 31) / 32 * 4;
    // At 8 bits or fewer, 0 declared colours stands for the full palette: 256 entries at 8 bits, 2
    // at 1 bit.
    const std::uint64_t colours = bits <= 8 && palette == 0 ? (1u << bits) : palette;
    // Compression 3 puts three four-byte colour masks between the header and the pixels.
    const std::uint64_t masks = compression == 3 ? 12 : 0;
    std::string dib(std::size_t(40 + masks + colours * 4 + stride * rows), '\0');
    Put(dib, 0, 40);
    Put(dib, 4, std::uint32_t(width));
    Put(dib, 8, std::uint32_t(height));
    Put(dib, 12, 1, 2);
    Put(dib, 14, std::uint32_t(bits), 2);
    Put(dib, 16, compression);
    Put(dib, 32, palette);
    return dib;
}

}  // namespace

TEST(ClipboardReader, OnlyOkOrAReasonIsBelieved) {
    EXPECT_TRUE(ReadClipboardAnswer("ok\n"));
    const pixcinch::Status refused = ReadClipboardAnswer("error: the picture is damaged\n");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.reason().find("Details: the picture is damaged"), std::string::npos);
    // Near misses: no line end, a second line, an unknown word, nothing at all, and an escape
    // sequence after the ok. None may be quoted back as details.
    for (const char* answer : {"ok", "ok\nok\n", "fine\n", "", "ok\x1b[2J\n"}) {
        SCOPED_TRACE(answer);
        const pixcinch::Status status = ReadClipboardAnswer(answer);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.reason().find("Details"), std::string::npos);
    }
}

TEST(ClipboardReader, ADibIsTakenOnlyWhenItsSizesFitItsBytes) {
    std::string wrongHeader = Dib(2, 2, 24);
    Put(wrongHeader, 0, 64);
    std::string twoPlanes = Dib(2, 2, 24);
    Put(twoPlanes, 12, 2, 2);
    std::string rle = Dib(2, 2, 8, 0, 1);
    // The bytes still hold 256 entries; only the declared count goes one past what 8 bits can
    // index.
    std::string tooManyColours = Dib(2, 2, 8);
    Put(tooManyColours, 32, 257);
    const struct {
        const char* name;
        std::string dib;
        bool taken;
    } cases[] = {
        {"24 bits, bottom-up", Dib(3, 2, 24), true},
        {"32 bits, top-down", Dib(3, -2, 32), true},
        {"32 bits with masks", Dib(3, 2, 32, 0, 3), true},
        {"8 bits with a full palette", Dib(5, 5, 8), true},
        {"1 bit with two colours declared", Dib(9, 1, 1, 2), true},
        {"a row short", Dib(3, 2, 24).substr(0, 40 + 12), false},
        {"masks missing", Dib(3, 2, 32, 0, 3).substr(0, 40 + 24), false},
        {"palette missing", Dib(5, 5, 8).substr(0, 40 + 100), false},
        {"shorter than a header", std::string(39, '\0'), false},
        {"unknown header size", wrongHeader, false},
        {"two planes", twoPlanes, false},
        {"run-length coded", rle, false},
        {"more colours than 8 bits hold", tooManyColours, false},
        {"no width", Dib(0, 2, 24), false},
        {"negative width", Dib(-3, 2, 24), false},
        {"over the pixel cap", Dib(65536, 4578, 24).substr(0, 40), false},
        {"height the most negative", Dib(1, INT32_MIN, 24).substr(0, 40), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDib(c.dib).ok(), c.taken);
        const pixcinch::Result<std::string> bmp = BmpFromDib(c.dib);
        // Fatal on a mismatch, because the checks below read through the result, which holds a
        // bitmap only when the DIB was taken.
        ASSERT_EQ(bmp.ok(), c.taken);
        if (!c.taken)
            continue;
        // The file header: "BM", the file's length and where its pixels start.
        EXPECT_EQ(bmp->substr(0, 2), "BM");
        // The DIB follows the 14-byte file header unchanged, so its own offsets are shifted by 14
        // below.
        EXPECT_EQ(bmp->substr(14), c.dib);
        // Each byte goes through uint8_t first, since a signed char of 0x80 or more would smear
        // its sign over the higher bytes.
        const auto u32 = [&](std::size_t at) {
            return std::uint32_t(std::uint8_t((*bmp)[at])) |
                   std::uint32_t(std::uint8_t((*bmp)[at + 1])) << 8 |
                   std::uint32_t(std::uint8_t((*bmp)[at + 2])) << 16 |
                   std::uint32_t(std::uint8_t((*bmp)[at + 3])) << 24;
        };
        EXPECT_EQ(u32(2), bmp->size());
        const std::uint32_t bits = std::uint8_t(c.dib[14]);
        // What follows the stated pixel offset must be exactly the rows, so the offset has to skip
        // masks and palette too. For 5 x 5 at 8 bits it is 14 + 40 + 1024 = 1078 of 1118 bytes,
        // leaving 40: five rows of 8.
        const std::uint32_t pixels = std::uint32_t(bmp->size()) - u32(10);
        const std::int32_t height = std::int32_t(u32(14 + 8));
        const std::uint32_t stride = (u32(14 + 4) * bits + 31) / 32 * 4;
        EXPECT_EQ(pixels, stride * std::uint32_t(height < 0 ? -height : height));
    }
}
