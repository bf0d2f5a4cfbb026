/*
 * Opens real ConfigureWindow objects, works them with simulated typing and clicks, and checks the
 * four things such a window can touch: the Thresholds it was given, the settings store, the
 * message boxes and the callback for the slider. The tests share one pattern: fill Thresholds from
 * a store with LoadThresholds, build the window over both, act on it, then compare values, stored
 * texts and counters. The window works on the caller's objects, so these are declared before it
 * and outlive it. Controls are found by object name, which makes those names part of what the
 * tests rely on.
 */
#include "frontends/qt/windows/dialogs/configure_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fakes/fake_platform.h"
#include "frontends/qt/qt_text.h"
#include "layout_checks.h"

using namespace pixcinch;
using pixcinch::fakes::FakeMessageBoxes;
using pixcinch::fakes::MemorySettingsStore;

namespace {

// A store that takes nothing: a full disk or a read-only settings folder.
class RefusingStore final : public SettingsStore {
public:
    // Answers with the default it is handed, so that loading from this store behaves like a first
    // start and only the writes fail.
    std::string ReadSetting(const std::string&, const std::string&, const std::string&,
                            const std::string& defaultText) const override {
        return defaultText;
    }
    Status WriteSetting(const std::string&, const std::string&, const std::string&,
                        const std::string&) override {
        // storeFailureIsReported looks for this text inside the message shown to the user, so the
        // two must be changed together.
        return Status::Failure("the settings folder is read-only");
    }
};

// The order here is the order of the expected lists below: widths, heights and file sizes, each as
// green, yellow, red, and the percentage last.
const char* const kTenBoxes[] = {
    "txtGreenWidth", "txtYellowWidth",   "txtRedWidth",       "txtGreenHeight", "txtYellowHeight",
    "txtRedHeight",  "txtGreenFileSize", "txtYellowFileSize", "txtRedFileSize", "txtResize"};

// Reads the boxes in the order of kTenBoxes, so that a whole window can be compared with one list.
// The lookup is not checked, so each name in that array must exist in the window.
QStringList TenTexts(const QWidget& window) {
    QStringList texts;
    for (const char* name : kTenBoxes)
        texts << window.findChild<QLineEdit*>(QLatin1String(name))->text();
    return texts;
}

// Never returns null: a wrong name ends the whole test program through qFatal. QVERIFY cannot be
// used here, because on failure it returns without a value, which a function returning a pointer
// does not allow.
QLineEdit* Box(const QWidget& window, const QString& name) {
    auto* box = window.findChild<QLineEdit*>(name);
    if (!box)
        qFatal("no box %s", qPrintable(name));
    return box;
}

// Clicks the middle of the button, which is what mouseClick does when it gets no position. The
// named button must exist in the window.
void Click(const QWidget& window, const char* button) {
    QTest::mouseClick(window.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

// Selecting the old text first makes the first key replace it; without that the keys would be
// added to what is there. The text arrives as key events, so the window reacts as it does to a
// user, which a call of setText would not show.
void Retype(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Compares value by value along kThresholdRows, so a difference counts only if its threshold has a
// row in that table.
bool SameValues(const Thresholds& a, const Thresholds& b) {
    for (const ThresholdRow& row : kThresholdRows)
        if (a.Value(row.threshold) != b.Value(row.threshold))
            return false;
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once for each row, with QFETCH reading
// the columns by name.
class ConfigureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstOpeningShowsTheDefaults();
    void showsValuesInForceAndFitsItsCaptions();
    void greenTextIsMirroredWhileTyping_data();
    void greenTextIsMirroredWhileTyping();
    void okAppliesThenMovesSliderThenStoresTextsAsTyped_data();
    void okAppliesThenMovesSliderThenStoresTextsAsTyped();
    void leavingWithoutOkChangesNothing_data();
    void leavingWithoutOkChangesNothing();
    void unusableNumberIsRefusedInItsBox_data();
    void unusableNumberIsRefusedInItsBox();
    void storeFailureIsReported();
    void detailsCheckBoxesAreStoredAndFitTheWindow();
};

// With an empty store the loading must report nothing, and the window must show the built-in
// values.
void ConfigureWindowTest::firstOpeningShowsTheDefaults() {
    MemorySettingsStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    QVERIFY(LoadThresholds(thresholds, store).empty());

    ConfigureWindow window(thresholds, store, messages, {});
    // Read in the order of kTenBoxes: green and yellow start equal in each group (640, 480,
    // 40000), red is higher (800, 600, 100000), and the percentage is 50.
    QCOMPARE(TenTexts(window), QStringList({"640", "640", "800", "480", "480", "600", "40000",
                                            "40000", "100000", "50"}));
    QCOMPARE(window.windowTitle(), QStringLiteral("Configure"));
    // The yellow boxes repeat the green ones, so the user must not be able to type there. The last
    // argument names the box at fault if the check fails.
    for (const char* yellow : {"txtYellowWidth", "txtYellowHeight", "txtYellowFileSize"})
        QVERIFY2(!Box(window, QLatin1String(yellow))->isEnabled(), yellow);
    QVERIFY(messages.shown.empty());
}

void ConfigureWindowTest::showsValuesInForceAndFitsItsCaptions() {
    MemorySettingsStore store;
    // Two texts that are not plain numbers but still have a value: "0640px" counts as 640, and
    // "&H1F4" is hexadecimal, 256 + 15 * 16 + 4 = 500.
    store.values[MemorySettingsStore::Address("Pixcinch", "Width", "Green")] = "0640px";
    store.values[MemorySettingsStore::Address("Pixcinch", "FileSize", "Red")] = "&H1F4";
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);

    ConfigureWindow window(thresholds, store, messages, {});
    // Numbers as they are in force, not the stored texts.
    QCOMPARE(Box(window, "txtGreenWidth")->text(), QStringLiteral("640"));
    QCOMPARE(Box(window, "txtYellowWidth")->text(), QStringLiteral("640"));
    QCOMPARE(Box(window, "txtRedFileSize")->text(), QStringLiteral("500"));

    // Comparing with an empty list, rather than asking for a count, makes a failure print the
    // names of the labels that do not fit.
    QCOMPARE(pixcinch::testing::ClippedLabels(window), QStringList());
    // A caption that had to grow must not run under its box.
    for (const char* pair : {"GreenFileSize", "YellowFileSize", "GreenHeight", "YellowHeight"}) {
        // Caption and box share the end of their names, so "GreenHeight" leads to lblGreenHeight
        // and txtGreenHeight. In Qt right() is the last column still inside the caption, so it has
        // to be smaller than the box's x, not equal to it.
        const QWidget* caption = window.findChild<QWidget*>(QStringLiteral("lbl") + pair);
        QVERIFY2(caption->geometry().right() < Box(window, QStringLiteral("txt") + pair)->x(),
                 pair);
    }
}

// One row for each pair of boxes; the columns hold object names, which the test hands to Box.
void ConfigureWindowTest::greenTextIsMirroredWhileTyping_data() {
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("yellow");
    QTest::newRow("width") << "txtGreenWidth"
                           << "txtYellowWidth";
    QTest::newRow("height") << "txtGreenHeight"
                            << "txtYellowHeight";
    QTest::newRow("file size") << "txtGreenFileSize"
                               << "txtYellowFileSize";
}

void ConfigureWindowTest::greenTextIsMirroredWhileTyping() {
    QFETCH(QString, green);
    QFETCH(QString, yellow);
    MemorySettingsStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);
    ConfigureWindow window(thresholds, store, messages, {});

    // With the old number selected, the 7 replaces it. The yellow box is read after this single
    // key, so the copy has to follow each change and not wait until the green box is left; the two
    // zeros then extend 7 to 700 in both.
    Box(window, green)->selectAll();
    QTest::keyClick(Box(window, green), Qt::Key_7);
    QCOMPARE(Box(window, yellow)->text(), QStringLiteral("7"));
    QTest::keyClicks(Box(window, green), "00");
    QCOMPARE(Box(window, yellow)->text(), QStringLiteral("700"));

    // This button changes the green box from code and not by keys, and the yellow box has to
    // follow that too.
    Click(window, "cmdDefaultValues");
    QCOMPARE(Box(window, yellow)->text(), Box(window, green)->text());
}

// Enter in a box must do all that a click on OK does, so both rows go through the same checks.
void ConfigureWindowTest::okAppliesThenMovesSliderThenStoresTextsAsTyped_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter in a box") << true;
}

void ConfigureWindowTest::okAppliesThenMovesSliderThenStoresTextsAsTyped() {
    QFETCH(bool, byEnter);
    MemorySettingsStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);

    // What the main window would find when it moves its slider.
    int percentSeen = -1;
    // Starts at -1, a count of writes that cannot occur, so that a callback that never ran is not
    // mistaken for one that saw no writes.
    int writesSeen = -1;
    int calls = 0;
    // The callback notes the state at the moment it is called. A percentage of 30 shows that the
    // new values were already in force, and a write count of 0 shows that nothing had been stored
    // yet; together they pin the order that the test's name gives.
    ConfigureWindow window(thresholds, store, messages, [&] {
        ++calls;
        percentSeen = thresholds.ResizePercent;
        writesSeen = store.writes;
    });
    // Shown first, so that the window being invisible later proves that OK closed it.
    window.show();
    // "0700" and "1e5" are chosen because their text differs from their number, 700 and 100000.
    // Only so can the checks below tell whether the store received what was typed or a number
    // turned back into text.
    Retype(Box(window, "txtGreenWidth"), "0700");
    Retype(Box(window, "txtRedFileSize"), "1e5");
    Retype(Box(window, "txtResize"), "30");
    if (byEnter)
        QTest::keyClick(Box(window, "txtResize"), Qt::Key_Return);
    else
        Click(window, "cmdOkay");

    QVERIFY(messages.shown.empty());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(!window.isVisible());
    QCOMPARE(thresholds.GreenWidth, 700);
    QCOMPARE(thresholds.RedFileSize, 100000);
    QCOMPARE(thresholds.ResizePercent, 30);
    // Exactly one call, although three boxes were changed.
    QCOMPARE(calls, 1);
    QCOMPARE(percentSeen, 30);
    QCOMPARE(writesSeen, 0);

    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "Width", "Green"))),
             QStringLiteral("0700"));
    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "FileSize", "Red"))),
             QStringLiteral("1e5"));
    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "Resize", "Percent"))),
             QStringLiteral("30"));
    // A box nobody touched is stored as well, with the text it showed.
    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "Height", "Red"))),
             QStringLiteral("600"));

    // Plays the next start of the program: the texts in the store must be read back to the same
    // values, and a new window then shows the numbers, 700 and 100000, instead of the texts as
    // typed.
    Thresholds nextStart;
    QVERIFY(LoadThresholds(nextStart, store).empty());
    QVERIFY(SameValues(nextStart, thresholds));
    ConfigureWindow reopened(nextStart, store, messages, {});
    QCOMPARE(Box(reopened, "txtGreenWidth")->text(), QStringLiteral("700"));
    QCOMPARE(Box(reopened, "txtRedFileSize")->text(), QStringLiteral("100000"));
}

// The numbers are matched by the if chain in the test, whose last branch takes every value other
// than 0 and 1 as Escape.
void ConfigureWindowTest::leavingWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("closing the window") << 1;
    QTest::newRow("Escape") << 2;
}

void ConfigureWindowTest::leavingWithoutOkChangesNothing() {
    QFETCH(int, how);
    MemorySettingsStore store;
    // The stored values differ from the defaults (700 against 640, 30 against 50). Pressing the
    // button for the default values therefore really changes the boxes, and there is something to
    // lose if leaving applied them.
    store.values[MemorySettingsStore::Address("Pixcinch", "Width", "Green")] = "0700";
    store.values[MemorySettingsStore::Address("Pixcinch", "Resize", "Percent")] = "30";
    const auto storedBefore = store.values;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);
    const Thresholds before = thresholds;
    int calls = 0;

    ConfigureWindow window(thresholds, store, messages, [&] { ++calls; });
    window.show();
    // Waits until the window is on the screen, so that closing and Escape act on a visible dialog.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Click(window, "cmdDefaultValues");
    QCOMPARE(TenTexts(window), QStringList({"640", "640", "800", "480", "480", "600", "40000",
                                            "40000", "100000", "50"}));
    if (how == 0)
        Click(window, "cmdCancel");
    else if (how == 1)
        window.close();
    else
        QTest::keyClick(&window, Qt::Key_Escape);

    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(SameValues(thresholds, before));
    QCOMPARE(calls, 0);
    // The write count is checked beside the contents, because writing the old values again would
    // leave the contents equal.
    QCOMPARE(store.writes, 0);
    QCOMPARE(store.values, storedBefore);
}

// Each row is a text that OK must refuse, with the caption and the advice expected in the message.
// The thresholds are refused just outside their number type, the percentage already outside the
// narrower range of the slider.
void ConfigureWindowTest::unusableNumberIsRefusedInItsBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");  // the message names the box by it
    QTest::addColumn<QString>("advice");   // what the message tells the user to enter

    // 32767 is the largest signed 16-bit number, so 32768 is the first one too large.
    QTest::newRow("width beyond 16 bits") << "txtRedWidth"
                                          << "32768"
                                          << "Red width >"
                                          << "Enter a whole number from 0 to 32767.";
    // -32769 is one below the smallest signed 16-bit number, -32768. The advice still names 0 as
    // the lower end.
    QTest::newRow("height below 16 bits") << "txtGreenHeight"
                                          << "-32769"
                                          << "Green height <="
                                          << "Enter a whole number from 0 to 32767.";
    // File sizes have 32 bits, so the limit here is 2147483647 and this text is one above it.
    QTest::newRow("file size beyond 32 bits") << "txtGreenFileSize"
                                              << "2147483648"
                                              << "Green file size <="
                                              << "Enter a whole number from 0 to 2147483647.";
    // &H10000 is 65536, which needs a 17th bit. It must be refused and not cut down to its low 16
    // bits, which would give 0.
    QTest::newRow("hexadecimal beyond 16 bits") << "txtRedHeight"
                                                << "&H10000"
                                                << "Red height >"
                                                << "Enter a whole number from 0 to 32767.";
    QTest::newRow("percentage below the slider") << "txtResize"
                                                 << "3"
                                                 << "Rezise %"
                                                 << "Enter a whole number from 5 to 95.";
    QTest::newRow("percentage above the slider") << "txtResize"
                                                 << "96"
                                                 << "Rezise %"
                                                 << "Enter a whole number from 5 to 95.";
    // 4.5 lies halfway between 4 and 5. Rounding it up would give 5, which is allowed; the refusal
    // expected here holds the window to rounding it to 4.
    QTest::newRow("percentage rounding below 5") << "txtResize"
                                                 << "4.5"
                                                 << "Rezise %"
                                                 << "Enter a whole number from 5 to 95.";
    // Too large for 16 bits and for the slider alike; the advice must be the slider's range, since
    // that is what the user can enter.
    QTest::newRow("percentage beyond 16 bits") << "txtResize"
                                               << "70000"
                                               << "Rezise %"
                                               << "Enter a whole number from 5 to 95.";
}

void ConfigureWindowTest::unusableNumberIsRefusedInItsBox() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, advice);
    MemorySettingsStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);
    const Thresholds before = thresholds;
    int calls = 0;

    ConfigureWindow window(thresholds, store, messages, [&] { ++calls; });
    window.show();
    // hasFocus is true only in the active window, so without this wait the focus check below could
    // fail for no fault of the dialog.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A valid change in an earlier box must not be applied either.
    Retype(Box(window, "txtGreenWidth"), "700");
    // No row uses txtGreenWidth, so the 700 typed just before stays in its box while another box
    // gets the unusable text.
    Retype(Box(window, box), text);
    // Moves the focus away from the box under test, so that finding it there afterwards proves
    // that the window put it back.
    Box(window, "txtGreenWidth")->setFocus();
    Click(window, "cmdOkay");

    QCOMPARE(messages.shown.size(), std::size_t(1));
    // The message must quote both the caption and the text as typed, and end with the advice. The
    // caption is compared letter for letter, so the rows above have to follow the window's own
    // spelling.
    const QString shown = Q(messages.shown.front().text);
    QVERIFY2(shown.contains(QLatin1Char('"') + caption + QLatin1Char('"')), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(shown));
    QVERIFY2(shown.endsWith(advice), qPrintable(shown));
    QVERIFY(window.isVisible());
    QVERIFY(Box(window, box)->hasFocus());
    // The refusal has to come before anything is applied: the valid 700 is not in force either,
    // the callback has not run and nothing is stored.
    QVERIFY(SameValues(thresholds, before));
    QCOMPARE(calls, 0);
    QCOMPARE(store.writes, 0);

    // Putting it right lets OK through.
    Retype(Box(window, box), box == "txtResize" ? "95" : "5");
    // The corrected text is 95 for the percentage, the upper limit itself, which must be accepted,
    // and 5 for the other boxes. The message count stays at one, and the 700 typed before the
    // refusal now takes effect.
    Click(window, "cmdOkay");
    QCOMPARE(messages.shown.size(), std::size_t(1));
    QVERIFY(!window.isVisible());
    QCOMPARE(thresholds.GreenWidth, 700);
    QCOMPARE(calls, 1);
}

void ConfigureWindowTest::storeFailureIsReported() {
    RefusingStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);
    // The callback is empty although OK is clicked below, so the window has to cope with having
    // none.
    ConfigureWindow window(thresholds, store, messages, {});
    window.show();
    Retype(Box(window, "txtResize"), "30");
    Click(window, "cmdOkay");

    // One message in all, even though this store refuses every write.
    QCOMPARE(messages.shown.size(), std::size_t(1));
    QVERIFY(Q(messages.shown.front().text).contains("the settings folder is read-only"));
    // In force for this session even though it will not be remembered.
    QCOMPARE(thresholds.ResizePercent, 30);
    // A failed write does not keep the window open: the values are applied, so there is nothing
    // left to correct in it.
    QVERIFY(!window.isVisible());
}

// The two check boxes below the design's controls: whole inside the grown
// window, "Keep the location" greyed while all details are removed, and
// both stored by OK.
void ConfigureWindowTest::detailsCheckBoxesAreStoredAndFitTheWindow() {
    MemorySettingsStore store;
    FakeMessageBoxes messages;
    Thresholds thresholds;
    (void)LoadThresholds(thresholds, store);
    ConfigureWindow window(thresholds, store, messages, {});
    window.show();
    auto* keep = window.findChild<QCheckBox*>(QStringLiteral("chkKeepLocation"));
    auto* removeAll = window.findChild<QCheckBox*>(QStringLiteral("chkRemoveAll"));
    QVERIFY(keep && removeAll);
    for (QCheckBox* box : {keep, removeAll}) {
        QVERIFY(!box->isChecked());
        // The first check catches a box that sticks out of the window, the second one that is too
        // narrow for its caption in the fonts of this system.
        QVERIFY(window.rect().contains(box->geometry()));
        QVERIFY(box->width() >= box->sizeHint().width());
    }
    QVERIFY(removeAll->geometry().top() >
            window.findChild<QPushButton*>(QStringLiteral("cmdOkay"))->geometry().bottom());

    // On the box itself: a check box takes clicks on its box and caption only.
    const auto tick = [](QCheckBox* box) {
        // The point lies 6 pixels from the left edge at half height, on the little box. The middle
        // of the control, where Click would press, can lie to the right of a short caption and
        // then does nothing.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    // Ticked and unticked again, to see the other box greyed and released. At OK only the location
    // box is ticked, which is why "1" and "0" are expected in the store.
    tick(removeAll);
    QVERIFY(!keep->isEnabled());
    tick(removeAll);
    QVERIFY(keep->isEnabled());
    tick(keep);
    Click(window, "cmdOkay");
    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "Details", "KeepLocation"))),
             QStringLiteral("1"));
    QCOMPARE(Q(store.Stored(MemorySettingsStore::Address("Pixcinch", "Details", "RemoveAll"))),
             QStringLiteral("0"));
    // A second window over the same thresholds and store must open with the tick in place.
    ConfigureWindow reopened(thresholds, store, messages, {});
    QVERIFY(reopened.findChild<QCheckBox*>(QStringLiteral("chkKeepLocation"))->isChecked());
}

// Makes the main function with its QApplication. The .moc file has to be included below it because
// the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(ConfigureWindowTest)
#include "configure_window_test.moc"
