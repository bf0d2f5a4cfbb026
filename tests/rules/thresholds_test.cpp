/*
 * Checks the whole life of the thresholds: loading them from a settings store, applying edited
 * texts, and saving texts back. Loading replaces an unfit text with its default and reports it,
 * applying refuses the whole set if one text is unfit, and saving stores the texts without parsing
 * them. The helpers walk the same row table, so each list of numbers or texts in the tests is in
 * that table's order. An in-memory store stands in for real settings, and a second one refuses
 * writes after a set number.
 */
#include "core/rules/thresholds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/journal.h"

using namespace pixcinch;
using pixcinch::fakes::MemorySettingsStore;

namespace {

// Builds the key under which the in-memory store holds a row, so tests can plant and inspect texts
// directly in its map.
std::string Address(const ThresholdRow& row) {
    return MemorySettingsStore::Address("Pixcinch", row.section, row.key);
}

// Reads the values in row order, which lets a single vector comparison cover all of them.
std::vector<int> Values(const Thresholds& thresholds) {
    std::vector<int> values;
    for (const ThresholdRow& row : kThresholdRows)
        values.push_back(thresholds.Value(row.threshold));
    return values;
}

// A list that is too short throws from at() and fails the test; surplus entries are ignored.
ThresholdTexts Texts(const std::vector<std::string>& list) {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = list.at(i);
    return texts;
}

// Takes nothing after the first `accepted` writes: a disk that fills up.
class FillingStore final : public SettingsStore {
public:
    // Left at 0, the first write is already refused.
    std::size_t accepted = 0;
    std::vector<std::string> written;
    std::string ReadSetting(const std::string&, const std::string&, const std::string&,
                            const std::string& defaultText) const override {
        return defaultText;
    }
    Status WriteSetting(const std::string&, const std::string& section, const std::string& key,
                        const std::string&) override {
        // Only accepted writes are recorded, so the length of the list doubles as the count to
        // compare with the limit.
        if (written.size() >= accepted)
            return Status::Failure("disk full");
        written.push_back(section + "/" + key);
        return Status::Ok();
    }
};

}  // namespace

TEST(Thresholds, EmptyStoreGivesTheDefaults) {
    const MemorySettingsStore store;
    Thresholds thresholds;
    // Before loading, the values are zeros; the defaults come in through LoadThresholds.
    EXPECT_EQ(Values(thresholds), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(LoadThresholds(thresholds, store).empty());
    EXPECT_EQ(Values(thresholds), (std::vector<int>{640, 800, 480, 600, 40000, 100000, 50}));
}

TEST(Thresholds, StoredTextsAreParsedAndUnfitOnesTakeTheirDefault) {
    MemorySettingsStore store;
    // Texts without a number and numbers that don't fit are treated differently: "abc" in the
    // second row is read as 0 and not reported, while 99999 in the third gives way to the default
    // 480.
    const std::vector<std::string> stored{"0640", "abc", "99999", "", "99999", "&H186A0", "12.5"};
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        store.values[Address(kThresholdRows[i])] = stored.at(i);

    Thresholds thresholds;
    const std::vector<std::string> replaced = LoadThresholds(thresholds, store);

    // 99999 does not fit the 16-bit GreenHeight but does fit GreenFileSize.
    EXPECT_EQ(Values(thresholds), (std::vector<int>{640, 0, 480, 0, 99999, 100000, 12}));
    // Must stop the test on a mismatch, since the next lines index the first element.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_NE(replaced[0].find("Height/Green"), std::string::npos) << replaced[0];
    EXPECT_NE(replaced[0].find("99999"), std::string::npos) << replaced[0];
    // Loading never writes: the odd text stays for the user to see and fix.
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.values[Address(kThresholdRows[2])], "99999");
}

TEST(Thresholds, ApplyIsAllOrNothing) {
    // These are the numbers the loop below sets, row i getting i + 1, so a refused set must leave
    // exactly this list.
    const std::vector<int> before{1, 2, 3, 4, 5, 6, 7};
    const struct {
        const char* name;
        std::vector<std::string> texts;
        std::string refused;  // empty when all are applied
        std::vector<int> expected;
    } cases[] = {
        {"all fit",
         {"100", "200", "", "abc", "3e5", "&H10", "95"},
         "",
         {100, 200, 0, 0, 300000, 16, 95}},
        {"first does not fit",
         {"32768", "200", "300", "400", "500", "600", "70"},
         "GreenWidth",
         before},
        {"last does not fit",
         {"100", "200", "300", "400", "500", "600", "40000"},
         "ResizePercent",
         before},
        {"32-bit value too large",
         {"100", "200", "300", "400", "500", "2147483648", "70"},
         "RedFileSize",
         before},
    };
    // The row whose last text is unfit is the telling one: storing values while parsing would
    // already have changed the first six before 40000 turned out too large for 16 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Thresholds thresholds;
        for (int i = 0; i < kThresholdCount; ++i)
            thresholds.SetValue(kThresholdRows[std::size_t(i)].threshold, i + 1);

        const Status applied = ApplyThresholds(thresholds, Texts(c.texts));

        EXPECT_EQ(applied.ok(), c.refused.empty());
        if (!c.refused.empty()) {
            EXPECT_NE(applied.reason().find(c.refused), std::string::npos) << applied.reason();
        }
        EXPECT_EQ(Values(thresholds), c.expected);
    }
}

// Texts such as "50%" and "0640" must come back character for character, not as the numbers they
// are read as.
TEST(Thresholds, SaveWritesTheTextsUnchanged) {
    MemorySettingsStore store;
    const std::vector<std::string> texts{"0640", "abc", " 4 80", "", "4e4", "&H186A0", "50%"};
    EXPECT_TRUE(SaveThresholds(store, Texts(texts)).ok());
    EXPECT_EQ(store.writes, kThresholdCount);
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        EXPECT_EQ(store.values[Address(kThresholdRows[i])], texts.at(i));
}

// With two writes accepted, the third fails and ends the saving. The first two stay stored, and
// the store's own reason reaches the caller.
TEST(Thresholds, SaveStopsAtTheFirstRefusedWrite) {
    FillingStore store;
    store.accepted = 2;
    const Status saved = SaveThresholds(store, DefaultThresholdTexts());
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.reason(), "disk full");
    EXPECT_EQ(store.written, (std::vector<std::string>{"Width/Green", "Width/Red"}));
}
