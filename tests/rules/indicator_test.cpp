/*
 * Runs fixed values and threshold pairs through the pixel and the byte classifier, then checks the
 * fill colour that goes with each result. A row's measure decides which classifier it reaches, and
 * its name is what a failed comparison prints. The rows are constant and the tests share no
 * changing state, so they can run in any order.
 */
#include "core/rules/indicator.h"

#include <gtest/gtest.h>

#include <cstdint>

using pixcinch::ClassifyBytes;
using pixcinch::ClassifyPixels;
using pixcinch::FillColor;
using pixcinch::IndicatorColor;

namespace {

enum class Measure { Pixels, Bytes };

constexpr auto G = IndicatorColor::Green;
constexpr auto Y = IndicatorColor::Yellow;
constexpr auto R = IndicatorColor::Red;
constexpr auto px = Measure::Pixels;
constexpr auto by = Measure::Bytes;

struct ClassifyCase {
    const char* name;
    // Pixel rows have both thresholds narrowed to 16 bits before the call, so they must fit that
    // range; byte rows keep the full 32 bits.
    Measure measure;
    std::int64_t value;
    std::int32_t green;
    std::int32_t red;
    IndicatorColor expected;
};

// A value equal to a threshold still belongs to the milder colour: with 640 and 800, 640 is Green,
// 641 and 800 are Yellow, and 801 is the first Red.
const ClassifyCase kCases[] = {
    // Either side of every default threshold.
    {"width 640", px, 640, 640, 800, G},
    {"width 641", px, 641, 640, 800, Y},
    {"width 800", px, 800, 640, 800, Y},
    {"width 801", px, 801, 640, 800, R},
    {"height 480", px, 480, 480, 600, G},
    {"height 481", px, 481, 480, 600, Y},
    {"height 600", px, 600, 480, 600, Y},
    {"height 601", px, 601, 480, 600, R},
    {"size 40000", by, 40000, 40000, 100000, G},
    {"size 40001", by, 40001, 40000, 100000, Y},
    {"size 100000", by, 100000, 40000, 100000, Y},
    {"size 100001", by, 100001, 40000, 100000, R},

    // Green set above red: Yellow cannot occur, above red wins.
    {"swapped, between", px, 700, 800, 640, R},
    {"swapped, below both", px, 600, 800, 640, G},
    {"swapped bytes, between", by, 50000, 100000, 40000, R},

    {"equal, at", px, 500, 500, 500, G},
    {"equal, above", px, 501, 500, 500, R},

    // Thresholds read from empty texts.
    {"zero, 1 pixel", px, 1, 0, 0, R},
    {"zero, 1 byte", by, 1, 0, 0, R},
    {"zero, empty file", by, 0, 0, 0, G},

    // A file larger than any 32-bit threshold is still compared correctly.
    {"5 GB file", by, 5'000'000'000, 40000, 2147483647, R},
    {"negative thresholds", px, 1, -10, -5, R},
};

}  // namespace

TEST(Indicator, Classify) {
    for (const ClassifyCase& c : kCases) {
        // The cast to float loses nothing here, as the pixel values in the table are small whole
        // numbers.
        const IndicatorColor got =
            c.measure == Measure::Pixels
                ? ClassifyPixels(float(c.value), std::int16_t(c.green), std::int16_t(c.red))
                : ClassifyBytes(c.value, c.green, c.red);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Indicator, FillColors) {
    // Turns a missing fill into text too, so one string comparison covers both outcomes.
    const auto rgb = [](IndicatorColor color) {
        const auto fill = FillColor(color);
        return fill ? std::to_string(fill->red) + "," + std::to_string(fill->green) + "," +
                          std::to_string(fill->blue)
                    : std::string("the menu's");
    };
    EXPECT_EQ(rgb(IndicatorColor::Green), "0,255,0");
    EXPECT_EQ(rgb(IndicatorColor::Yellow), "255,255,0");
    EXPECT_EQ(rgb(IndicatorColor::Red), "255,0,0");
    EXPECT_EQ(rgb(IndicatorColor::Unset), "the menu's");
}
