// The details settings: the rule they make, and the line each result shows.

#include "core/rules/details_settings.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"

using namespace pixcinch;

// The steps build on one store, so their order matters. An empty store gives DateAndCamera, and
// KeepLocation is still "1" when RemoveAll is set, which is what proves that RemoveAll wins.
TEST(DetailsSettings, RemovingAllWinsAndOnlyAOneTurnsASettingOn) {
    fakes::MemorySettingsStore store;
    EXPECT_EQ(ReadDetailsRule(store), DetailsRule::DateAndCamera);
    store.values["Pixcinch/Details/KeepLocation"] = "yes";  // not "1": off
    EXPECT_EQ(ReadDetailsRule(store), DetailsRule::DateAndCamera);
    store.values["Pixcinch/Details/KeepLocation"] = "1";
    EXPECT_EQ(ReadDetailsRule(store), DetailsRule::AlsoLocation);
    store.values["Pixcinch/Details/RemoveAll"] = "1";
    EXPECT_EQ(ReadDetailsRule(store), DetailsRule::Nothing);
}

TEST(DetailsSettings, TheLineSaysWhatWasKeptAndWhatWasNot) {
    using R = DetailsRule;
    const struct {
        R rule;
        KeptDetails kept;
        const char* line;
    } rows[] = {
        {R::DateAndCamera, {true, true, false}, "Date and camera kept; location removed"},
        {R::DateAndCamera, {true, false, false}, "Date kept; no camera to keep; location removed"},
        {R::DateAndCamera, {}, "No date or camera to keep; location removed"},
        {R::AlsoLocation, {true, true, true}, "Date, camera and location kept"},
        {R::AlsoLocation, {true, true, false}, "Date and camera kept; no location to keep"},
        {R::AlsoLocation, {false, true, true}, "Camera and location kept; no date to keep"},
        {R::AlsoLocation, {}, "No date, camera or location to keep"},
        {R::Nothing, {}, "All details removed"},
    };
    // The flags in each row stand for date, camera and location, in that order, and {} means none
    // was kept. With {true, false, false} under DateAndCamera the line names the missing camera. A
    // location that is not kept reads "removed" under that rule but "no location to keep" under
    // AlsoLocation.
    for (const auto& row : rows)
        EXPECT_EQ(DetailsLine(row.rule, row.kept), row.line);
}
