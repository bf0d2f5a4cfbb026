/*
 * Feeds texts to the number parser together with the width the result must fit, and checks the
 * number read or the refusal. The two formatters that turn numbers back into text are checked
 * separately. The parser has three outcomes to keep apart: a number, 0 for a text in which no
 * number is found, and no value at all for a number too large for the width. The table marks the
 * last with a sentinel, which the loop tests before it looks at the value.
 */
#include "core/rules/text_conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using pixcinch::FormatDigits;
using pixcinch::IntWidth;
using pixcinch::ParseWhole;
using pixcinch::PercentLabel;

namespace {

// Stands for "does not fit" in the table; no width holds it.
constexpr std::int64_t kNoFit = std::numeric_limits<std::int64_t>::min();

constexpr IntWidth w16 = IntWidth::Bits16;
constexpr IntWidth w32 = IntWidth::Bits32;

struct ParseCase {
    const char* name;
    const char* text;
    // The width limits the result and does not choose how a bit pattern is read: &H0000FFFF with
    // 32 bits allowed is still -1, because its digits fit in 16 bits.
    IntWidth width;
    // Wider than the parser's 32-bit result, so that the sentinel can't collide with a number the
    // parser could return.
    std::int64_t expected;
};

// Two steps explain many rows. A bit pattern with its top bit set is negative: AB56 is 43862, less
// 65536 gives -21674. The range is checked after rounding: 32767.5 goes to the even 32768 and is
// refused, while -32768.5 goes to the even -32768 and fits.
const ParseCase kParseCases[] = {
    // How a stored or typed text is read.
    {"trailing unit", "640px", w16, 640},
    {"empty", "", w16, 0},
    {"blank inside", "6 40", w16, 640},
    {"tab and line feed inside", "\t6\n4 0\n", w16, 640},
    {"leading zero", "0640", w16, 640},
    {"plus sign", "+7", w16, 7},
    {"blank after sign", "- 5", w16, -5},
    {"no number", "abc", w16, 0},
    {"sign only", "-", w16, 0},
    {"second sign stops", "5-3", w16, 5},
    {"second point stops", "1.2.3", w16, 1},
    {"decimal comma stops", "1,5", w16, 1},
    {"C hex prefix is not read", "0x10", w16, 0},
    {"infinity is no number", "inf", w16, 0},
    {"NaN is no number", "nan", w16, 0},
    {"non-ASCII digit stops", "\uFF16\uFF14\uFF10", w16, 0},
    {"non-ASCII after digits", "12\u20AC", w16, 12},

    // Rounding: nearest, halves to the even neighbour.
    {"12.5 to even", "12.5", w16, 12},
    {"13.5 to even", "13.5", w16, 14},
    {"-2.5 to even", "-2.5", w16, -2},
    {"12.51 up", "12.51", w16, 13},
    {"bare fraction", ".5", w16, 0},
    {"point without fraction", "5.", w16, 5},

    // Exponents.
    {"exponent", "1e3", w16, 1000},
    {"fraction and exponent", "1.5e1", w16, 15},
    {"D exponent", "2D2", w16, 200},
    {"negative exponent", "25e-1", w16, 2},
    {"exponent without digits", "7e", w16, 7},
    {"vanishing exponent", "1e-400", w16, 0},

    // Hexadecimal and octal, either letter case.
    {"&H", "&H280", w16, 640},
    {"&h", "&h280", w16, 640},
    {"&H lower digits", "&Hff", w16, 255},
    {"&O", "&O1200", w16, 640},
    {"&o stops at 8", "&o178", w16, 15},
    {"&H without digits", "&H", w16, 0},

    // &H and &O digits are a bit pattern: 16-bit when it fits, else 32-bit;
    // a trailing & asks for 32 bits, a trailing % for 16.
    {"&HFFFF is -1", "&HFFFF", w16, -1},
    {"&hab56 wraps", "&hab56", w16, -21674},
    {"&H7FFF", "&H7FFF", w16, 32767},
    {"&H8000", "&H8000", w16, -32768},
    {"&O177777 is -1", "&O177777", w16, -1},
    {"leading zeros do not widen", "&H0000FFFF", w32, -1},
    {"&H10000 is 32-bit", "&H10000", w32, 65536},
    {"&H10000 too wide for 16", "&H10000", w16, kNoFit},
    {"&HFFFFFFFF is -1", "&HFFFFFFFF", w32, -1},
    {"&H80000000", "&H80000000", w32, -2147483648},
    {"& suffix keeps 65535", "&HFFFF&", w32, 65535},
    {"& suffix, then too wide for 16", "&HFFFF&", w16, kNoFit},
    {"& suffix on 32 bits", "&HFFFFFFFF&", w32, -1},
    {"& suffix, octal", "&O37777777777&", w32, -1},
    {"% suffix", "&HFFFF%", w16, -1},
    {"% suffix, octal", "&O177777%", w16, -1},
    {"% suffix, too wide", "&H10000%", w32, kNoFit},
    {"&H past 32 bits", "&H100000000", w32, kNoFit},
    {"& suffix past 32 bits", "&H100000000&", w32, kNoFit},
    {"&O past 32 bits", "&O40000000000", w32, kNoFit},

    // The edges of each width.
    {"16-bit max", "32767", w16, 32767},
    {"16-bit max + 1", "32768", w16, kNoFit},
    {"16-bit min", "-32768", w16, -32768},
    {"16-bit min - 1", "-32769", w16, kNoFit},
    {"rounds past 16-bit max", "32767.5", w16, kNoFit},
    {"rounds back to 16-bit min", "-32768.5", w16, -32768},
    {"32768 fits 32-bit", "32768", w32, 32768},
    {"32-bit max", "2147483647", w32, 2147483647},
    {"32-bit max + 1", "2147483648", w32, kNoFit},
    {"32-bit min", "-2147483648", w32, -2147483648},
    {"exponent too large", "1e10", w32, kNoFit},
    {"beyond double", "1e400", w32, kNoFit},
    {"hex too large", "&HFFFFFFFFFF", w32, kNoFit},
    {"many digits", "99999999999999999999999", w32, kNoFit},
};

}  // namespace

TEST(TextConversions, ParseWhole) {
    for (const ParseCase& c : kParseCases) {
        // Puts the row's name into failure messages, which would otherwise point to the same lines
        // for each row.
        SCOPED_TRACE(c.name);
        const std::optional<std::int32_t> parsed = ParseWhole(c.text, c.width);
        // The sentinel has to be handled first; compared as a number it would never match.
        if (c.expected == kNoFit) {
            EXPECT_FALSE(parsed) << "read as " << parsed.value_or(0);
        } else {
            // Guards the dereference below. A failed ASSERT leaves the whole test, so later rows
            // are not tried, whereas a failed EXPECT lets the loop go on.
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(std::int64_t(*parsed), c.expected);
        }
    }
}

// INT32_MIN is the edge case: its magnitude, 2147483648, is one more than a 32-bit signed integer
// holds, so negating the value in that type would overflow.
TEST(TextConversions, FormatDigitsDropsTheSign) {
    const struct {
        std::int32_t value;
        const char* expected;
    } cases[] = {
        {640, "640"},
        {0, "0"},
        {-5, "5"},
        {INT32_MIN, "2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDigits(c.value), c.expected) << c.value;
}

TEST(TextConversions, PercentLabel) {
    EXPECT_EQ(PercentLabel(50), "50%");
    EXPECT_EQ(PercentLabel(5), "5%");
    EXPECT_EQ(PercentLabel(-5), "-5%");  // a negative keeps its sign
}
