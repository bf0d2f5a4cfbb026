// The window's reading of pixels from the editor, fed the headers and rows
// an editor taken over by a hostile picture could write.

#include "core/editor_protocol/pixel_answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/view_answers.h"

using namespace pixcinch;
using namespace pixcinch::editor_protocol;
using State = PixelAnswerReader::State;

namespace {

// Lowest byte first, whatever the machine's own order: 640 is 0x280 and becomes 80 02 00 00.
std::string Word(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char((value >> shift) & 0xFF));
    return bytes;
}

// Builds the 24 bytes of a header: four of magic and five words of four bytes. Nothing is checked
// against anything else, so a test can state a stride or a side that does not fit the rest.
std::string Header(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                   std::string magic = "PXRG", std::uint32_t version = 1,
                   std::uint32_t format = 1) {
    return magic + Word(version) + Word(format) + Word(width) + Word(height) + Word(stride);
}

// Each byte is its index times 7, cut to eight bits: 0, 7, 14 and so on, with 252 at index 36
// followed by 3. Values repeat only after 256 bytes, so a lost or moved byte shows in a short
// picture.
std::string Rows(std::size_t bytes) {
    std::string rows;
    for (std::size_t i = 0; i < bytes; ++i)
        rows.push_back(char(i * 7));
    return rows;
}

// Reads the answer as it would arrive in one piece, and byte by byte.
Result<RgbPicture> Read(const std::string& answer, int maxWidth, int maxHeight, bool byteByByte) {
    PixelAnswerReader reader(maxWidth, maxHeight);
    if (!byteByByte) {
        // The state that Add returns is left aside; Take alone must give the verdict, even after a
        // refusal in the middle.
        reader.Add(answer);
        return reader.Take();
    }
    // The view points at the loop's own variable, so the reader has to copy what it keeps before
    // Add returns.
    for (char c : answer)
        reader.Add(std::string_view(&c, 1));
    return reader.Take();
}

TEST(PixelAnswer, TheEditorsOwnAnswerReadsBackWhole) {
    const std::string rows = Rows(5 * 3 * 3);
    // The header comes from PixelHeader and not from the helper above, so the code that writes it
    // and the code that reads it are tested against each other.
    const std::string answer = PixelHeader(5, 3) + rows;
    for (bool byteByByte : {false, true}) {
        // The width is exactly the largest allowed and the height one below it, so a side equal to
        // its limit must pass.
        const Result<RgbPicture> read = Read(answer, 5, 4, byteByByte);
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(read->width, 5);
        EXPECT_EQ(read->height, 3);
        EXPECT_EQ(std::string(read->rgb.begin(), read->rgb.end()), rows);
    }
}

TEST(PixelAnswer, HostileAnswersAreRefused) {
    // Malformed is for bytes that break the format; the NoAnswer text below is for an answer that
    // was right so far but stopped too early.
    const std::string malformed = FailureText(EditorFailure::Malformed);
    const std::string tooMuch = FailureText(EditorFailure::TooMuchOutput);
    const std::string none = FailureText(EditorFailure::NoAnswer);
    // Two rows aim at 32-bit arithmetic: 0x55555556 * 3 is 0x100000002, which wraps to a stride of
    // 2, and 0xFFFFFFFF * 3 wraps to 0xFFFFFFFD. A reader multiplying in 32 bits would find both
    // strides right.
    const struct {
        const char* name;
        std::string answer;
        std::string refusal;
    } rows[] = {
        {"another magic", Header(2, 2, 6, "PXRB") + Rows(12), malformed},
        {"a later version", Header(2, 2, 6, "PXRG", 2) + Rows(12), malformed},
        {"another format", Header(2, 2, 8, "PXRG", 1, 2) + Rows(16), malformed},
        {"width 0", Header(0, 2, 0), malformed},
        {"height 0", Header(2, 0, 6), malformed},
        {"wider than asked", Header(101, 2, 303) + Rows(606), malformed},
        {"taller than asked", Header(2, 51, 6) + Rows(306), malformed},
        {"padded rows", Header(2, 2, 8) + Rows(16), malformed},
        {"short stride", Header(2, 2, 5) + Rows(10), malformed},
        {"a stride that wraps to width * 3",
         Header(0x55555556, 2, std::uint32_t(0x55555556ull * 3)), malformed},
        {"sides at their largest", Header(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFD), malformed},
        {"a header alone", Header(2, 2, 6), none},
        {"a row short", Header(2, 2, 6) + Rows(11), none},
        {"a byte too many", Header(2, 2, 6) + Rows(13), malformed},
        {"a second answer", Header(1, 1, 3) + Rows(3) + Header(1, 1, 3) + Rows(3), malformed},
        {"half a header", Header(2, 2, 6).substr(0, 11), none},
        {"nothing", "", none},
        {"an error line without its end", "error: the picture", none},
        {"an error line with an escape", "error: \x1b[2Jgone\n", malformed},
        {"an error line with a reordering character",
         "error: abc\xe2\x80\xae"
         "def\n",
         malformed},
        {"an error line that goes on", "error: " + std::string(5000, 'x') + "\n", malformed},
        {"a line after an error", "error: damaged\nok\n", malformed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The verdict must not depend on how the bytes were split on their way.
        for (bool byteByByte : {false, true}) {
            // With 100 by 50 asked for, the rows with a width of 101 and a height of 51 are each
            // one too large.
            const Result<RgbPicture> read = Read(row.answer, 100, 50, byteByByte);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.reason(), row.refusal);
        }
    }
}

// The cap holds whatever the sides asked: a window asking much gets at most
// the cap's worth, refused from the header before a row is kept.
TEST(PixelAnswer, AnAnswerOverTheCapIsRefusedFromItsHeader) {
    // The largest sides are allowed here, so only the cap on bytes can refuse the header.
    PixelAnswerReader reader(65535, 65535);
    // 8192 * 8192 * 3 is 192 MiB. No row has been sent yet, so the refusal rests on the header
    // alone.
    EXPECT_EQ(reader.Add(Header(8192, 8192, 8192 * 3)), State::Refused);
    EXPECT_EQ(reader.Take().reason(), FailureText(EditorFailure::TooMuchOutput));
    PixelAnswerReader within(65535, 65535);
    // 4096 * 4096 * 3 is 48 MiB and under the cap, so the reader asks for more.
    EXPECT_EQ(within.Add(Header(4096, 4096, 4096 * 3)), State::More);
    // With the header read and no rows yet, all the picture's bytes are still wanted. The cast
    // comes first so that the product is worked out as a size_t.
    EXPECT_EQ(within.Wanted(), std::size_t(4096) * 4096 * 3);
}

TEST(PixelAnswer, TheEditorsReasonIsShownAsPlainText) {
    // Sent byte by byte, so the run of blanks arrives in pieces and must still be folded into one.
    const Result<RgbPicture> read = Read("error: the HEIC   picture is damaged\n", 10, 10, true);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason(),
              "The program that reads pictures could not show this picture. Details: the HEIC "
              "picture is damaged");
}

TEST(ViewSizes, OnlyWholeSizesLinesAreBelieved) {
    const std::string malformed = FailureText(EditorFailure::Malformed);
    const struct {
        const char* name;
        // The line comes without its line end, unlike the raw answers fed to the pixel reader.
        std::string line;
        std::string refusal;  // empty: read
        // Looked at only when no refusal is expected. A result of 0 by 0 means there is none yet;
        // one side of 0 alone is malformed.
        ComparedSizes sizes;
    } rows[] = {
        {"original alone", "sizes 4000 3000 0 0", "", {4000, 3000, 0, 0}},
        {"with a result", "sizes 4000 3000 1600 1200", "", {4000, 3000, 1600, 1200}},
        {"original 0", "sizes 0 3000 0 0", malformed, {}},
        {"half a result", "sizes 40 30 16 0", malformed, {}},
        {"past the largest side", "sizes 65536 3000 0 0", malformed, {}},
        {"a sign", "sizes +40 30 0 0", malformed, {}},
        {"a leading zero", "sizes 040 30 0 0", malformed, {}},
        {"one field more", "sizes 40 30 0 0 0", malformed, {}},
        {"two blanks", "sizes 40  30 0 0", malformed, {}},
        {"another word", "size 40 30 0 0", malformed, {}},
        {"a refusal",
         "error: no such file",
         "The program that reads pictures could not open this picture to compare. Details: no "
         "such file",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<ComparedSizes> read = ReadViewSizes(row.line);
        // Refusals are compared whole, so neither extra nor missing words pass.
        if (!row.refusal.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.reason(), row.refusal);
            continue;
        }
        // Stops the test before the sizes are read from a result that holds none.
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(read->originalWidth, row.sizes.originalWidth);
        EXPECT_EQ(read->originalHeight, row.sizes.originalHeight);
        EXPECT_EQ(read->resultWidth, row.sizes.resultWidth);
        EXPECT_EQ(read->resultHeight, row.sizes.resultHeight);
    }
}

}  // namespace
