// The editor's --png: a JPEG result written as a PNG and a bitmap holding
// exactly the pixels libjpeg itself decodes (a grey one too), and nothing
// left or replaced when a name is already taken.

#include "editor/clipboard_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/codec/sources/sources.h"
#include "native/temp_folder.h"
#include "support/images.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

// Reads four bytes, lowest first, as a bitmap header stores its numbers: 25 00 00 00 in
// hexadecimal gives 37. The cast to an unsigned byte comes first, because a plain char may be
// negative from 0x80 on and would then spoil the higher bits. The caller must make sure that four
// bytes are there.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) |
           std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

}  // namespace

TEST(ClipboardPictures, ThePngAndTheBitmapHoldTheResultsPixels) {
    // Odd widths, so the bitmap's rows need their padding.
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        TempFolder folder;
        const Image made = grey ? Grey(TexturedImage(37, 21)) : TexturedImage(37, 21);
        const std::string jpeg = EncodeJpeg(made);
        WriteBytes(folder / "result.jpg", jpeg);
        // The yardstick is the decoded JPEG and not the picture it was made from, since JPEG
        // coding changes the pixels.
        const Image expected = DecodeJpeg(jpeg);

        ASSERT_EQ(editor::WriteClipboardPictures(folder / "result.jpg", folder / ""), "ok");

        const jpeg::DecodedPicture png = codec::DecodePng(folder / "clipboard.png");
        ASSERT_TRUE(png.ok()) << png.detail;
        ASSERT_EQ(png.width, 37);
        ASSERT_EQ(png.height, 21);
        const std::string dib = ReadBytes(folder / "clipboard.dib");
        // Bitmap rows are filled up to a multiple of four bytes: 37 * 3 = 111 becomes 112, one
        // byte of padding.
        const std::size_t stride = (37 * 3 + 3) / 4 * 4;
        ASSERT_EQ(dib.size(), 40 + stride * 21);
        EXPECT_EQ(U32(dib, 0), 40u);
        EXPECT_EQ(U32(dib, 4), 37u);
        EXPECT_EQ(U32(dib, 8), 21u);  // bottom-up
        // Counting keeps a failure to one line instead of one for each pixel.
        int wrong = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x) {
                const Rgb want = expected.Pixel(x, y);
                const std::uint8_t* p = &png.rgb[std::size_t(y * 37 + x) * 3];
                // The bitmap's last row is the picture's first, so y = 0 is found at row 20, after
                // the 40 bytes of header. Its bytes run blue, green, red, which is why red is read
                // at at + 2.
                const std::size_t at = 40 + stride * std::size_t(20 - y) + std::size_t(x) * 3;
                wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
                wrong += std::uint8_t(dib[at + 2]) != want.r ||
                         std::uint8_t(dib[at + 1]) != want.g || std::uint8_t(dib[at]) != want.b;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ClipboardPictures, ANameTakenOrAPictureThatIsNoneWritesNothing) {
    TempFolder folder;
    WriteBytes(folder / "result.jpg", EncodeJpeg(TexturedImage(16, 16)));
    WriteBytes(folder / "clipboard.dib", "someone's file");
    // Only the bitmap's name is taken, the PNG's is free, yet no PNG may be left behind.
    const std::string taken = editor::WriteClipboardPictures(folder / "result.jpg", folder / "");
    EXPECT_EQ(taken.rfind("error: ", 0), 0u) << taken;
    EXPECT_EQ(ReadBytes(folder / "clipboard.dib"), "someone's file");
    EXPECT_FALSE(std::filesystem::exists(PathOf(folder / "clipboard.png")));

    // With the name free again, the second refusal can only be due to the picture.
    std::filesystem::remove(PathOf(folder / "clipboard.dib"));
    WriteBytes(folder / "notes.jpg", "no picture");
    const std::string refused = editor::WriteClipboardPictures(folder / "notes.jpg", folder / "");
    EXPECT_EQ(refused.rfind("error: ", 0), 0u) << refused;
    EXPECT_FALSE(std::filesystem::exists(PathOf(folder / "clipboard.png")));
}
