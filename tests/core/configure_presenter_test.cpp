/*
 * Runs ConfigurePresenter against a recording view and an in-memory store, and checks how numbers
 * pass between the dialog's boxes, the Thresholds in force and the stored texts. Load fills the
 * limit boxes from the Thresholds; OK reads the texts back, applies them, runs the callback given
 * to the constructor and only then writes the store. View, message boxes and callback share one
 * Journal, so comparing it whole checks their order and catches extra calls. Store writes do not
 * appear there and are counted in store.writes instead. Typing or clicking in the fake view does
 * not reach the presenter, so a test that needs the reaction calls the handler itself.
 */
#include "core/windows/dialogs/configure_presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/details_settings.h"
#include "fakes/journal.h"

using namespace pixcinch;
using namespace pixcinch::fakes;

namespace {

// Member order matters: journal comes before the fakes that refer to it, and presenter last
// because it is built from the others.
struct ConfigureFixture {
    // The store is still empty here, so the thresholds start at kDefaults. A test that plants a
    // stored limit afterwards has to load again.
    ConfigureFixture() { (void)LoadThresholds(thresholds, store); }

    Journal journal;
    RecordingConfigureView view{ConfigureWindowDesign(), journal};
    Thresholds thresholds;
    MemorySettingsStore store;
    FakeMessageBoxes messages{journal};
    // Stays -1 if the callback never runs, which keeps that case apart from 0, a callback that ran
    // before any write.
    int writesWhenApplied = -1;
    ConfigurePresenter presenter{
        view, thresholds, store, messages, [this] {
            journal.push_back("ApplyPercent " + std::to_string(thresholds.ResizePercent));
            writesWhenApplied = store.writes;
        }};

    // The values in kThresholdRows order, so that one comparison covers all of them.
    std::vector<int> Values() const {
        std::vector<int> values;
        for (const ThresholdRow& row : kThresholdRows)
            values.push_back(thresholds.Value(row.threshold));
        return values;
    }
};

// Green then red for width, height and file size, then the percentage. Yellow has no value of its
// own.
const std::vector<int> kDefaults{640, 800, 480, 600, 40000, 100000, 50};

}  // namespace

// The boxes show the numbers in force, not the stored texts, and each green
// box hands its text to its yellow one.
TEST(ConfigurePresenter, LoadShowsTheValuesInForce) {
    ConfigureFixture configure;
    // Read as 700: the leading zero and the trailing letters do not survive, so the boxes below
    // show 700 and not this text.
    configure.store.values["Pixcinch/Width/Green"] = "0700px";
    (void)LoadThresholds(configure.thresholds, configure.store);
    configure.presenter.Load();

    const Journal expected = {
        "SetText txtGreenWidth 700",      "SetText txtYellowWidth 700",
        "SetText txtRedWidth 800",        "SetText txtGreenHeight 480",
        "SetText txtYellowHeight 480",    "SetText txtRedHeight 600",
        "SetText txtGreenFileSize 40000", "SetText txtYellowFileSize 40000",
        "SetText txtRedFileSize 100000",  "SetText txtResize 50",
        "Check chkKeepLocation off",      "Check chkRemoveAll off",
        "Enable chkKeepLocation",
    };
    EXPECT_EQ(configure.journal, expected);

    configure.journal.clear();
    configure.view.Type("txtGreenHeight", "7");
    configure.presenter.TextEdited("txtGreenHeight");
    // Only a green box passes its text on; an edit in a red one must add nothing to the journal.
    configure.view.Type("txtRedHeight", "9");
    configure.presenter.TextEdited("txtRedHeight");
    EXPECT_EQ(configure.journal, Journal{"SetText txtYellowHeight 7"});
}

// OK applies, then lets the main window move its slider, then stores the
// texts exactly as typed, then closes.
TEST(ConfigurePresenter, OkAppliesThenMovesTheSliderThenStoresTheTextsAsTyped) {
    ConfigureFixture configure;
    configure.presenter.Load();
    configure.journal.clear();
    configure.view.Type("txtGreenWidth", "0700");
    // Read as 100000, yet stored below as the three characters typed.
    configure.view.Type("txtRedFileSize", "1e5");
    configure.view.Type("txtResize", "30");
    configure.presenter.OkClicked();

    EXPECT_EQ(configure.journal, (Journal{"ApplyPercent 30", "Close confirmed"}));
    // No write had happened when the callback ran, so applying comes before storing.
    EXPECT_EQ(configure.writesWhenApplied, 0);
    EXPECT_EQ(configure.Values(), (std::vector<int>{700, 800, 480, 600, 40000, 100000, 30}));
    EXPECT_EQ(configure.store.values["Pixcinch/Width/Green"], "0700");
    EXPECT_EQ(configure.store.values["Pixcinch/FileSize/Red"], "1e5");
    EXPECT_EQ(configure.store.values["Pixcinch/Resize/Percent"], "30");
    // An untouched box is stored too, although the store held nothing for it before.
    EXPECT_EQ(configure.store.values["Pixcinch/Height/Red"], "600");
}

// Nothing is applied or stored while a box holds a number its value cannot
// take; the message names the box by its caption and the keyboard goes to it.
TEST(ConfigurePresenter, OkRefusesAnUnusableNumberInItsBox) {
    // The first two numbers lie one above their limits, 32767 and 2147483647, and 96 lies one
    // above 95. 4.5 is both below 5 and not whole.
    const struct {
        const char* box;
        const char* text;
        const char* message;
    } cases[] = {
        {"txtRedWidth", "32768",
         "\"32768\" in the box \"Red width >\" is out of range. Enter a whole number from 0 to "
         "32767."},
        {"txtGreenFileSize", "2147483648",
         "\"2147483648\" in the box \"Green file size <=\" is out of range. Enter a whole number "
         "from 0 to 2147483647."},
        {"txtResize", "4.5",
         "\"4.5\" in the box \"Rezise %\" is not a percentage the picture can be shrunk to. Enter "
         "a whole number from 5 to 95."},
        {"txtResize", "96",
         "\"96\" in the box \"Rezise %\" is not a percentage the picture can be shrunk to. Enter "
         "a whole number from 5 to 95."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigureFixture configure;
        configure.presenter.Load();
        configure.journal.clear();
        // A valid change in an earlier box must not be applied either.
        configure.view.Type("txtGreenWidth", "700");
        configure.view.Type(c.box, c.text);
        configure.presenter.OkClicked();

        // The whole journal is compared, so a refused OK neither runs the callback nor closes the
        // dialog.
        EXPECT_EQ(configure.journal,
                  (Journal{std::string("Message ") + c.message, std::string("Focus ") + c.box}));
        EXPECT_EQ(configure.Values(), kDefaults);
        EXPECT_EQ(configure.store.writes, 0);
        EXPECT_FALSE(configure.view.closed);
    }
}

TEST(ConfigurePresenter, AStoreThatRefusesIsReportedAndTheValuesStillApply) {
    ConfigureFixture configure;
    // Set after the fixture has loaded its thresholds, so that first load is not affected.
    configure.store.failure = Status::Failure("the settings folder is read-only");
    configure.presenter.Load();
    configure.journal.clear();
    configure.view.Type("txtResize", "30");
    configure.presenter.OkClicked();

    // Limits and details settings both fail to save, but one message reports both, and the dialog
    // still closes as confirmed.
    EXPECT_EQ(configure.journal,
              (Journal{"ApplyPercent 30",
                       "Message The values could not be saved, so they apply only until Pixcinch "
                       "is closed.\nthe settings folder is read-only\nThe choice of what details "
                       "leave with a picture could not be saved, so pictures keep what they kept "
                       "before.",
                       "Close confirmed"}));
    EXPECT_EQ(configure.thresholds.ResizePercent, 30);
}

TEST(ConfigurePresenter, DefaultValuesThenCancelChangesNothing) {
    ConfigureFixture configure;
    // Differs from the default 640; otherwise defaults applied by mistake would look the same as
    // values left alone.
    configure.store.values["Pixcinch/Width/Green"] = "700";
    (void)LoadThresholds(configure.thresholds, configure.store);
    const std::vector<int> before = configure.Values();
    configure.presenter.Load();
    configure.presenter.DefaultValuesClicked();

    const char* const boxes[] = {"txtGreenWidth",    "txtYellowWidth",    "txtRedWidth",
                                 "txtGreenHeight",   "txtYellowHeight",   "txtRedHeight",
                                 "txtGreenFileSize", "txtYellowFileSize", "txtRedFileSize",
                                 "txtResize"};
    // Matched to boxes by index, so both lists must keep the same order and length. Each yellow
    // entry repeats its green one.
    const char* const defaults[] = {"640", "640",   "800",   "480",    "480",
                                    "600", "40000", "40000", "100000", "50"};
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        EXPECT_EQ(configure.view.texts[boxes[i]], defaults[i]) << boxes[i];

    configure.journal.clear();
    configure.presenter.CancelClicked();
    EXPECT_EQ(configure.journal, Journal{"Close dismissed"});
    EXPECT_EQ(configure.Values(), before);
    // Planting a text directly in store.values does not count as a write, so 0 holds despite the
    // 700 above.
    EXPECT_EQ(configure.store.writes, 0);
}

// The two details settings: stored under their own keys beside the seven,
// shown checked as stored, "Keep the location" greyed while all details are
// removed, and both cleared by Default Values.
TEST(ConfigurePresenter, TheDetailsSettingsAreStoredAndShown) {
    ConfigureFixture configure;
    // Needs no second LoadThresholds: the presenter's Load reads the details settings from the
    // store itself.
    configure.store.values["Pixcinch/Details/KeepLocation"] = "1";
    configure.presenter.Load();
    EXPECT_TRUE(configure.view.checked["chkKeepLocation"]);
    EXPECT_FALSE(configure.view.checked["chkRemoveAll"]);

    configure.journal.clear();
    configure.view.Click("chkRemoveAll");
    configure.presenter.DetailsToggled();
    EXPECT_EQ(configure.journal, Journal{"Disable chkKeepLocation"});
    configure.presenter.OkClicked();
    // Greying the box leaves its tick alone, so the choice is stored as "1" even while it has no
    // effect.
    EXPECT_EQ(configure.store.values["Pixcinch/Details/KeepLocation"], "1");
    EXPECT_EQ(configure.store.values["Pixcinch/Details/RemoveAll"], "1");
    // With both settings at "1", removing everything wins over keeping the location.
    EXPECT_EQ(ReadDetailsRule(configure.store), DetailsRule::Nothing);
    EXPECT_EQ(configure.store.values["Pixcinch/Resize/Percent"], "50");

    configure.journal.clear();
    configure.presenter.DefaultValuesClicked();
    EXPECT_FALSE(configure.view.checked["chkKeepLocation"]);
    EXPECT_FALSE(configure.view.checked["chkRemoveAll"]);
    // Clearing "remove all" also lifts the greying, and that is the last thing the view is told.
    EXPECT_EQ(configure.journal.back(), "Enable chkKeepLocation");
}
