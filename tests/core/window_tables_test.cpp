#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/windows/controls.h"

using namespace pixcinch;

namespace {

struct WindowCase {
    const char* label;
    const WindowDesign& (*design)();
    // The controls that start disabled; every other one starts enabled.
    std::set<std::string> disabledAtStart;
};

const WindowCase kWindows[] = {
    {"main",
     &MainWindowDesign,
     {"cmdResize", "cmdSaveAs", "mnuEditCopy", "mnuFileSaveAs", "mnuFileSendMail",
      "mnuViewCompare"}},
    {"configure",
     &ConfigureWindowDesign,
     {"txtYellowWidth", "txtYellowHeight", "txtYellowFileSize"}},
    {"instructions", &InstructionsWindowDesign, {}},
    {"about", &AboutWindowDesign, {}},
    {"several", &SeveralWindowDesign, {"cmdSendAll", "mnuEditCopy"}},
    {"compare", &CompareWindowDesign, {}},
};

class WindowTable : public ::testing::TestWithParam<WindowCase> {};

bool HasBox(ControlKind kind) {
    return kind != ControlKind::Menu && kind != ControlKind::MenuItem &&
           kind != ControlKind::StatusText;
}

}  // namespace

// A front-end finds controls by name: two rows with one name would leave one
// of them unreachable, and a buddy that names nothing gives a caption no box.
TEST_P(WindowTable, NamesAreUniqueAndBuddiesExist) {
    const WindowDesign& window = GetParam().design();
    std::set<std::string_view> names{window.name};
    for (const ControlDesign& control : window.controls) {
        EXPECT_FALSE(control.name.empty());
        EXPECT_TRUE(names.insert(control.name).second) << "twice: " << control.name;
    }
    for (const ControlDesign& control : window.controls) {
        if (control.buddy.empty())
            continue;
        EXPECT_EQ(control.kind, ControlKind::Label) << control.name;
        const ControlDesign* buddy = FindControl(window, control.buddy);
        ASSERT_NE(buddy, nullptr) << control.name << " names " << control.buddy;
        EXPECT_TRUE(buddy->kind == ControlKind::TextBox || buddy->kind == ControlKind::Slider)
            << control.name;
    }
}

TEST_P(WindowTable, EveryPlacedControlLiesInsideTheWindow) {
    const WindowDesign& window = GetParam().design();
    for (const ControlDesign& control : window.controls) {
        if (!HasBox(control.kind)) {
            EXPECT_EQ(control.box.width + control.box.height, 0) << control.name;
            continue;
        }
        const TwipsBox& box = control.box;
        EXPECT_GT(box.width, 0) << control.name;
        if (control.kind != ControlKind::Line) {
            EXPECT_GT(box.height, 0) << control.name;
        }
        EXPECT_GE(box.left, 0) << control.name;
        EXPECT_GE(box.top, 0) << control.name;
        EXPECT_LE(box.left + box.width, window.outer.width) << control.name;
        EXPECT_LE(box.top + box.height, window.outer.height) << control.name;
    }
}

TEST_P(WindowTable, OnlyTheDesignatedControlsStartDisabled) {
    std::set<std::string> disabled;
    for (const ControlDesign& control : GetParam().design().controls)
        if (!control.enabled)
            disabled.insert(std::string(control.name));
    EXPECT_EQ(disabled, GetParam().disabledAtStart);
}

// Menu items belong to the menu above them, so the first menu row is a menu.
TEST_P(WindowTable, MenuItemsFollowAMenu) {
    bool inMenu = false;
    for (const ControlDesign& control : GetParam().design().controls) {
        if (control.kind == ControlKind::MenuItem) {
            EXPECT_TRUE(inMenu) << control.name;
        }
        inMenu = control.kind == ControlKind::Menu || control.kind == ControlKind::MenuItem;
    }
}

INSTANTIATE_TEST_SUITE_P(AllWindows, WindowTable, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.label); });

// Each caption label of the settings window sits level with its box, just
// left of it; a unit sits right of it. A row out of line reads as another
// row's label.
TEST(ConfigureTable, LabelsLineUpWithTheirBoxes) {
    const WindowDesign& window = ConfigureWindowDesign();
    int boxes = 0;
    for (const ControlDesign& box : window.controls) {
        if (box.kind != ControlKind::TextBox)
            continue;
        ++boxes;
        int captions = 0;
        for (const ControlDesign& label : window.controls) {
            if (label.buddy != box.name)
                continue;
            EXPECT_EQ(label.box.top, box.box.top + 45) << label.name;
            if (label.box.left < box.box.left) {
                ++captions;
                EXPECT_EQ(label.box.left + 1440, box.box.left) << label.name;
            } else {
                EXPECT_EQ(label.box.left, box.box.left + 1440) << label.name;
            }
        }
        EXPECT_EQ(captions, 1) << box.name;
    }
    EXPECT_EQ(boxes, 10);
}
