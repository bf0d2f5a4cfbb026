// The horizontal pass four outputs at a time against the bank's taps one by
// one: the same samples out, to the last bit, at every kind of ratio.

#include "core/codec/shrink/resampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace pixcinch::jpeg {
namespace {

// What the pass must give: each output's products added in tap order,
// rounded to nearest and clamped.
std::vector<std::uint8_t> TapByTap(const FilterBank& bank, const std::vector<float>& row) {
    std::vector<std::uint8_t> out;
    for (const FilterTaps& t : bank.taps) {
        float acc = 0.0F;
        for (int k = 0; k < t.count; ++k) {
            acc += bank.weights[std::size_t(t.offset + k)] * row[std::size_t(t.first + k)];
        }
        out.push_back(acc <= 0.0F ? 0 : acc >= 255.0F ? 255 : std::uint8_t(acc + 0.5F));
    }
    return out;
}

struct Case {
    int source, target;
    Axis axis;
};

TEST(Resampler, FourAtATimeGivesWhatTheTapsOneByOneGive) {
    const Case cases[] = {
        {3040, 2888, {3040.0 / 2888, 0.0}},  // 95 %: windows barely wider than the taps
        {1600, 80, {20.0, 0.0}},             // 5 %: a hundred taps and more
        {1001, 501, {1001.0 / 501, 0.0}},    // half, odd: the last group part-filled
        {1001, 501, {1002.0 / 501, -0.5}},   // the same placed by a colour plane's extents
        {5, 2, {2.5, 0.0}},                  // every tap clamped at an edge
        {7, 7, {1.0, 0.25}},                 // same width, shifted: not the identity
        {1, 3, {1.0 / 3, 0.0}},              // wider than the source
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-2.0F, 257.0F);  // past both clamps
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        const FilterBank bank = MakeLanczos3(c.source, c.target, c.axis);
        std::vector<float> row(std::size_t(c.source));
        for (float& v : row) {
            v = sample(random);
        }
        const GroupedBank grouped = GroupFourAtATime(bank);
        std::vector<std::uint8_t> out(grouped.groups.size() * GroupedBank::kLanes);
        HorizontalGrouped(grouped, row.data(), out.data());
        out.resize(std::size_t(c.target));
        EXPECT_EQ(out, TapByTap(bank, row));
    }
}

}  // namespace
}  // namespace pixcinch::jpeg
