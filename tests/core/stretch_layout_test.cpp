// The rules a resized window and a list's columns follow: what keeps to the
// bottom and the right, and which texts are cut when the room runs out.

#include "core/windows/stretch_layout.h"

#include <gtest/gtest.h>

using namespace pixcinch;

namespace {

constexpr ControlDesign kControls[] = {
    {"lstItems", ControlKind::List, "A|B", {120, 120, 6000, 3000}},
    {"lblBeside", ControlKind::Label, "", {6240, 120, 1000, 255}},
    {"lblCaption", ControlKind::Label, "", {120, 3240, 1000, 255}},
    {"lblWide", ControlKind::Label, "", {1200, 3240, 4920, 255}},
    {"cmdClose", ControlKind::Button, "Close", {4905, 3600, 1215, 495}},
    {"mnuFile", ControlKind::Menu, "&File"},
};
constexpr WindowDesign kWindow{"frmTest",
                               "Test",
                               {7500, 4800},
                               120,
                               WindowBorder::Sizable,
                               {},
                               kControls,
                               {},
                               {"lstItems", {6000, 1200}}};

}  // namespace

TEST(FollowTest, TheStretchingControlGrowsAndTheRestKeepToTheirEdges) {
    struct Case {
        const char* name;
        Follow follow;
    };
    const Case cases[] = {
        {"lstItems", {false, false, true, true}},
        {"lblBeside", {true, false, false, false}},   // right of it
        {"lblCaption", {false, true, false, false}},  // below it
        {"lblWide", {false, true, true, false}},      // below, ending where it ends
        {"cmdClose", {true, true, false, false}},     // a button there moves along
        {"mnuFile", {}},
    };
    for (const Case& c : cases) {
        const Follow follow = FollowOf(kWindow, *FindControl(kWindow, c.name));
        EXPECT_EQ(follow.moveX, c.follow.moveX) << c.name;
        EXPECT_EQ(follow.moveY, c.follow.moveY) << c.name;
        EXPECT_EQ(follow.growX, c.follow.growX) << c.name;
        EXPECT_EQ(follow.growY, c.follow.growY) << c.name;
    }
    EXPECT_EQ(LeastStretch(kWindow).width, 0);
    EXPECT_EQ(LeastStretch(kWindow).height, -1800);

    // A window that names no stretching control keeps everything in place.
    constexpr WindowDesign fixed{"frmFixed", "",       {7500, 4800}, 120, WindowBorder::FixedDialog,
                                 {},         kControls};
    EXPECT_FALSE(FollowOf(fixed, kControls[0]).growX);
    EXPECT_EQ(LeastStretch(fixed).height, 0);
}

TEST(FitColumnsTest, NumbersAndHeadingsStayWholeAndLongTextsShareWhatIsLeft) {
    // name, width, bytes, reason
    const ColumnNeed needs[] = {{40, 0, 200}, {50, 30, 0}, {45, 70, 0}, {50, 0, 400}};
    struct Case {
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {900, {380, 50, 70, 400}},  // room for all: the first column takes the rest
        {560, {200, 50, 70, 240}},  // the name gets all it wants, the reason the rest
        {400, {135, 50, 70, 145}},  // both cut, each given the same beyond its heading
        {100, {40, 50, 70, 50}},    // not even the headings: the list scrolls
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitColumns(needs, c.room), c.widths) << c.room;
}

TEST(ReadsAsNumberTest, CountsAndPlaceholdersButNotSentences) {
    for (const char* text : {"18,067,178", "1920", "1\u202f234\u202f567", "50%", "\u2026", "0.5"})
        EXPECT_TRUE(ReadsAsNumber(text)) << text;
    for (const char* text : {"", "measuring\u2026", "It cannot be shrunk: the file is damaged",
                             "Z:\\tmp\\unreadable.jpg", "photo 1.jpg"})
        EXPECT_FALSE(ReadsAsNumber(text)) << text;
}
