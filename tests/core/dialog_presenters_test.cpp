/*
 * Tests the presenters of the About and Instructions windows without real windows. Each fixture
 * gives its presenter fakes that write to one journal, so a test makes a call such as Load or a
 * click and then compares the journal entry by entry. The About tests cover the texts, the notice
 * and starting the system information tool; the Instructions tests cover the search for the manual
 * and the clipboard fallback when it cannot be shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/windows/dialogs/about_presenter.h"
#include "core/windows/dialogs/instructions_presenter.h"
#include "fakes/journal.h"

using namespace pixcinch;
using namespace pixcinch::fakes;

namespace {

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    // Starts with one empty part, so parts.back() is valid from the first character. Empty parts
    // are kept: "a\r\rb" gives "a", "" and "b", and an empty text gives one empty part.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

struct AboutFixture {
    // Has to be declared before the view, the launcher and the message boxes, which are
    // constructed with it.
    Journal journal;
    RecordingView<> view{AboutWindowDesign(), journal};
    FakeLauncher launcher{journal};
    FakeSystemInfoTool systemInfo;
    FakeMessageBoxes messages{journal};
    AboutPresenter presenter{view, launcher, systemInfo, messages};
};

}  // namespace

TEST(AboutPresenter, LoadFillsTheTextsInStepOrder) {
    AboutFixture about;
    about.presenter.Load();

    // Comparing whole journals also fixes the order of the texts, so moving a step in Load means
    // changing this list.
    const Journal expected = {
        "SetText frmAbout About Pixcinch",
        "SetText lblDescription This program is designed to shrink JPG pictures for emailing.",
        "SetText lblDisclaimer Copyright \u00A9 2026 The Pixcinch developers",
        "SetText lblVersion Version " PIXCINCH_PROJECT_VERSION,
        "SetText lblTitle Pixcinch",
        "SetText lblShareware " + AboutPresenter::NoticeText(),
    };
    EXPECT_EQ(about.journal, expected);
}

TEST(AboutPresenter, NoticeBreaksLinesWithCarriageReturnsAlone) {
    const std::string notice = AboutPresenter::NoticeText();
    EXPECT_EQ(notice.find('\n'), std::string::npos);
    const std::vector<std::string> lines = SplitAt(notice, '\r');
    // Four carriage returns make five lines: text at 0, 2 and 4, with blank ones at 1 and 3
    // between them.
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].empty(), i == 1 || i == 3) << "line " << i;
}

TEST(AboutPresenter, OkUnloadsTheWindow) {
    AboutFixture about;
    about.presenter.OkClicked();
    EXPECT_EQ(about.journal, Journal{"Close confirmed"});
}

TEST(AboutPresenter, SystemInfoStartsTheToolOrSaysItIsUnavailable) {
    const std::string unavailable = "Message System Information Is Unavailable At This Time";
    // `launches` has no effect when no tool is found, because nothing is then launched. When the
    // start fails, the journal holds both the attempt and the message, and the launcher's own
    // reason is not shown.
    const struct {
        const char* name;
        bool found;
        bool launches;
        Journal expected;
    } cases[] = {
        {"found and started", true, true, {"Launch /usr/bin/hardinfo"}},
        {"none installed", false, true, {unavailable}},
        {"found but cannot start", true, false, {"Launch /usr/bin/hardinfo", unavailable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AboutFixture about;
        if (c.found)
            about.systemInfo.program = std::string("/usr/bin/hardinfo");
        if (!c.launches)
            about.launcher.result = Status::Failure("not executable");
        about.presenter.SysInfoClicked();
        EXPECT_EQ(about.journal, c.expected);
        // Runs zero times for the tool that starts, since no box is shown then.
        for (const FakeMessageBoxes::Shown& shown : about.messages.shown) {
            EXPECT_EQ(shown.code, MessageCode::OkOnly);
            EXPECT_EQ(shown.title, "");
        }
    }
}

namespace {

class FakeInstructionsView final : public RecordingView<InstructionsView> {
public:
    using RecordingView::RecordingView;
    std::string loadable;  // the one path that holds a manual

    // Writes the attempt down before answering, so paths that fail appear in the journal as well.
    // A test that leaves `loadable` unset gets a failure for both manual paths.
    Status LoadRichText(const std::string& path) override {
        Record("LoadRichText " + path);
        return path == loadable ? Status::Ok() : Status::Failure("not rich text");
    }
};

struct InstructionsFixture {
    Journal journal;
    FakeInstructionsView view{InstructionsWindowDesign(), journal};
    // The expected paths are spelled out under /opt/pixcinch, so they depend on the program folder
    // this fake reports.
    FakeAppInfo app;
    FakeMessageBoxes messages{journal};
    FakeClipboard clipboard{journal};
    InstructionsPresenter presenter{view, app, messages, clipboard};
};

}  // namespace

// An installed copy's manual comes first; the one beside the program (the
// build tree's) is the second choice.
TEST(InstructionsPresenter, ShowsTheManualKeptWithTheProgramAndLeavesTheClipboard) {
    // at() throws on an empty list, which fails the test instead of reading outside it.
    const std::string installed = InstructionsPresenter::ManualPaths("/opt/pixcinch").at(0);
    const std::string beside = "/opt/pixcinch/Pixcinch Instructions.rtf";
    // If the two paths were equal, the loop below would test the same case twice.
    EXPECT_NE(installed, beside);
    for (const std::string& loadable : {installed, beside}) {
        InstructionsFixture instructions;
        instructions.view.loadable = loadable;
        instructions.presenter.Load();
        // The installed path is tried in both cases. The second path follows only when the first
        // fails, so the journal has one entry or two.
        Journal expected{"LoadRichText " + installed};
        if (loadable == beside)
            expected.push_back("LoadRichText " + beside);
        EXPECT_EQ(instructions.journal, expected);
        // This is the fake's starting text; finding it still there shows that the clipboard was
        // neither cleared nor written.
        EXPECT_EQ(instructions.clipboard.text, "(untouched)");
    }
}

// Whatever kept the manual from showing, the user hears the same, then finds
// the address on an emptied clipboard.
TEST(InstructionsPresenter, FallsBackToTheDownloadAddress) {
    InstructionsFixture instructions;
    instructions.presenter.Load();

    // Adjacent literals join with the host macro at compile time. The space in the file name has
    // to be %20 in the address, while the local paths keep it.
    const std::string address =
        "https://" PIXCINCH_DOWNLOAD_HOST "/Pixcinch/Pixcinch%20Instructions.rtf";
    // Both paths are tried before the message appears, and the clipboard is emptied before the
    // address goes on it.
    const Journal expected = {
        "LoadRichText " + InstructionsPresenter::ManualPaths("/opt/pixcinch").at(0),
        "LoadRichText /opt/pixcinch/Pixcinch Instructions.rtf",
        "Message Pixcinch Instructions.rtf file missing!",
        "SetText RichTextBox1 Please download instructions ---> url on clipboard",
        "Clipboard clear",
        "Clipboard " + address,
    };
    EXPECT_EQ(instructions.journal, expected);
    ASSERT_EQ(instructions.messages.shown.size(), 1u);
    EXPECT_EQ(instructions.messages.shown[0].code, MessageCode::OkOnly);
    EXPECT_EQ(instructions.messages.shown[0].title, "Pixcinch");
    EXPECT_EQ(instructions.clipboard.text, address);
}

TEST(InstructionsPresenter, ManualPathHasOneSeparatorEvenAtARoot) {
    // A root already ends in its separator, so "/" must give "/Pixcinch Instructions.rtf" and not
    // two slashes; "D:\" does the same with a backslash.
    const struct {
        const char* appPath;
        const char* manual;
    } cases[] = {
        {"/opt/pixcinch", "/opt/pixcinch/Pixcinch Instructions.rtf"},
        {"/", "/Pixcinch Instructions.rtf"},
        {"D:\\", "D:\\Pixcinch Instructions.rtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstructionsPresenter::ManualPath(c.appPath), c.manual) << c.appPath;
}

TEST(InstructionsPresenter, ExitUnloadsTheWindow) {
    InstructionsFixture instructions;
    instructions.presenter.ExitClicked();
    EXPECT_EQ(instructions.journal, Journal{"Close confirmed"});
}
