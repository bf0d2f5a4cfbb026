/*
 * Plays whole shrink runs against a fake clock and a fake editor, and checks the records sent, the
 * outcomes reported and the times they came. StartResize launches an editor, moving the clock lets
 * a due step send its record, and the editor's reply starts the wait for the next step. With
 * automatic answers a test only moves the clock; without them it must reply by hand or the run
 * stands still. A few tests use no runner and ask KeysForRun or KeysForStep directly.
 */
#include "core/automation/key_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/automation/key_script_runner.h"
#include "core/automation/keynotation.h"
#include "fakes/fake_platform.h"

using namespace pixcinch;
using pixcinch::fakes::FakeClock;
using pixcinch::fakes::FakeEditorChannel;
using pixcinch::fakes::FakeEditorLauncher;

namespace {

using Records = std::vector<std::string>;

// What the notation types, or why it types something else.
std::string Typed(const std::string& notation) {
    const keys::ParsedKeys parsed = keys::ParseKeys(notation);
    if (!parsed.ok())
        return "error: " + parsed.error;
    const keys::TypedText typed = keys::PlainText(parsed.strokes);
    return typed.ok ? typed.text : "<not plain text>";
}

// Gives an empty string past the end, so a run that stopped early fails its comparison instead of
// reading outside the vector.
std::string RecordAt(const Records& records, std::size_t index) {
    return index < records.size() ? records[index] : std::string();
}

// A runner on a fake clock and a fake editor, with the window's inputs as
// plain fields the test may change during a run.
struct Harness {
    FakeClock clock;
    FakeEditorLauncher editors;
    KeyScriptInputs inputs;
    // Replaces inputs.percent each time the runner asks for its inputs, so a value written into
    // inputs.percent has no effect.
    int percent = 50;
    std::vector<RunOutcome> outcomes;
    std::vector<long long> finishedAt;
    std::vector<int> progress;
    // Declared last so that it is destroyed first: it was given the clock and the editors, and its
    // handlers write to the fields above.
    std::unique_ptr<KeyScriptRunner> runner;

    explicit Harness(ScriptVariant variant = ScriptVariant::Version6OrLater,
                     bool autoAnswer = true) {
        editors.autoAnswer = autoAnswer;
        inputs.variant = variant;
        inputs.fileName = "/home/ann/photo.jpg";
        inputs.appPath = "/opt/tools";
        inputs.keysTempDir = "/tmp/pixcinch-1000";
        // The callbacks capture this, so a Harness must stay where it was built. The runner gets
        // the fields as they are when it asks, which lets a test change inputs after construction.
        runner = std::make_unique<KeyScriptRunner>(clock, editors, [this] {
            KeyScriptInputs now = inputs;
            now.percent = percent;
            return now;
        });
        runner->SetProgressHandler([this](int step) { progress.push_back(step); });
        runner->SetFinishedHandler([this](const RunOutcome& outcome) {
            outcomes.push_back(outcome);
            finishedAt.push_back(clock.now);
        });
    }

    // Needs a run that got as far as launching an editor. After a restart this is the newest
    // editor, and records() holds only what that one received.
    FakeEditorChannel& editor() { return *editors.last(); }
    Records records() const { return editors.records(); }

    // Lets the next step fire and answers it, when the editor does not answer by itself.
    void AnswerSteps(int count, const std::string& answer = "ok") {
        // Each pass waits out the interval, which sends a step, and then answers it. After
        // AnswerSteps(2) on a fresh run the third record is due one interval later.
        for (int i = 0; i < count; ++i) {
            clock.Advance(kStepIntervalMs);
            editor().Reply(answer);
        }
    }
};

TEST(KeyScript, SendsTheSixteenRecordsOfItsVariant) {
    // Step n is at index n - 1: the file name is step 3 and the save name step 13. The percentage,
    // 50 by default in a Harness, is typed at indexes 6 and 8.
    const Records older{
        "%F", "O", "/home/ann/photo.jpg", "{ENTER}", "%I", "S", "50", "{TAB}", "50", "{ENTER}",
        "%F", "A", "/opt/tools/smaller",  "{ENTER}", "%F", "x"};
    Records newer = older;
    newer[4] = "^w";
    newer[5] = "%h";
    // The work folder arrives in keystroke notation already: sent as it is.
    newer[12] = "/tmp/ann{~}1/pixcinch-1000/smaller";
    // The variants divide at exactly 6: 5.99 still gives the older keys, 6.0 already the newer
    // ones.
    const struct {
        float osVersion;
        const Records& expected;
    } cases[] = {{5.1f, older}, {5.99f, older}, {6.0f, newer}, {6.1f, newer}, {10.0f, newer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.osVersion);
        Harness h(VariantFor(c.osVersion));
        h.inputs.keysTempDir = "/tmp/ann{~}1/pixcinch-1000";
        ASSERT_TRUE(h.runner->StartResize());
        h.clock.Advance(20'000);
        EXPECT_EQ(h.records(), c.expected);
        ASSERT_EQ(h.outcomes.size(), 1u);
        EXPECT_EQ(h.outcomes[0].kind, RunOutcome::Kind::Finished);
    }
}

TEST(KeyScript, StepsComeOneSecondApartAndTheReportTwoSecondsAfterTheLast) {
    Harness h;
    ASSERT_TRUE(h.runner->StartResize());
    EXPECT_TRUE(h.runner->IsRunning());
    for (int step = 1; step <= kKeyStepCount; ++step) {
        // Stopping one millisecond short of each second catches a step that comes early, and the
        // last millisecond one that comes late.
        h.clock.Advance(999);
        ASSERT_EQ(h.records().size(), std::size_t(step - 1));
        h.clock.Advance(1);
        ASSERT_EQ(h.records().size(), std::size_t(step));
    }
    // The sixteenth step went out at 16,000, and the final delay of 2,000 puts the outcome at
    // 18,000.
    h.clock.Advance(1999);
    EXPECT_TRUE(h.outcomes.empty());
    h.clock.Advance(1);
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.finishedAt[0], 18'000);
    // Progress runs from 1 to 17, one call more than there are records, so a handler must accept a
    // step above kKeyStepCount.
    ASSERT_EQ(h.progress.size(), std::size_t(kKeyStepCount + 1));
    EXPECT_EQ(h.progress.front(), 1);
    EXPECT_EQ(h.progress.back(), 17);
    EXPECT_FALSE(h.runner->IsRunning());
    EXPECT_EQ(h.clock.ArmedCount(), 0);
    EXPECT_FALSE(h.editor().IsRunning());
}

// Both percentage steps type what the slider said when the run started,
// so a picture never loses its proportions; the next run reads it anew.
TEST(KeyScript, ARunTypesThePercentageItStartedWith) {
    Harness h;
    h.percent = 30;
    ASSERT_TRUE(h.runner->StartResize());
    // Step 7 is sent at 7,000 while the slider says 5, and step 9 at 9,000 while it says 95.
    // Reading the slider at each step would type 5 and 95 instead of 30 twice.
    h.percent = 5;
    h.clock.Advance(7'000);
    h.percent = 95;
    h.clock.Advance(13'000);
    EXPECT_EQ(RecordAt(h.records(), 6), "30");
    EXPECT_EQ(RecordAt(h.records(), 8), "30");

    ASSERT_TRUE(h.runner->StartResize());
    h.clock.Advance(20'000);
    EXPECT_EQ(RecordAt(h.records(), 6), "95");
    EXPECT_EQ(RecordAt(h.records(), 8), "95");
}

// A size in pixels switches the resize dialog to pixels and types the two
// sides; everything else, and a percentage's keys, stay as they were.
TEST(KeyScript, ASizeInPixelsIsTypedIntoTheResizeDialog) {
    for (const ScriptVariant variant :
         {ScriptVariant::BelowVersion6, ScriptVariant::Version6OrLater}) {
        KeyScriptInputs inputs;
        inputs.variant = variant;
        inputs.fileName = "/pics/in.jpg";
        inputs.keysTempDir = "/work";
        SetTarget(inputs, 37);
        KeyScriptInputs plain = inputs;
        plain.percent = 37;
        EXPECT_EQ(KeysForRun(inputs), KeysForRun(plain));

        SetTarget(inputs, ShrinkTarget::Pixels(1600, 1067));
        std::vector<std::string> pixels = KeysForRun(inputs);
        EXPECT_EQ(pixels[4], "^w");
        EXPECT_EQ(pixels[5], "%x%h");
        EXPECT_EQ(pixels[6], "1600");
        EXPECT_EQ(pixels[8], "1067");
        // The newer variant's percentage run is the yardstick for the twelve records not replaced
        // below. The save name at index 12 is among them, so a run in pixels must save under /work
        // even when it was set up for the older variant.
        inputs.variant = ScriptVariant::Version6OrLater;
        SetTarget(inputs, 37);
        std::vector<std::string> newer = KeysForRun(inputs);
        for (std::size_t step : {4u, 5u, 6u, 8u})
            pixels[step] = newer[step];
        EXPECT_EQ(pixels, newer);
    }
    EXPECT_EQ(ShrinkTarget::Pixels(1600, 1067).PredictArgument(), "1600x1067");
    EXPECT_EQ(ShrinkTarget(37).PredictArgument(), "37");
}

TEST(KeyScript, PathsAreTypedExactly) {
    // These names hold characters the notation gives a meaning of their own. A file called
    // {ENTER}.jpg has to arrive as those letters and braces, not as a key press.
    for (const char* name : {"DOCUME~1", "100% sure", "a^b+c", "copy (2)", "{x}[y]", "{ENTER}",
                             "\u00e9t\u00e9 \u65e5\u672c"}) {
        SCOPED_TRACE(name);
        // The older variant builds its save name from appPath, a plain path that still has to be
        // escaped; the newer one takes keysTempDir, which is already in notation.
        Harness h(ScriptVariant::BelowVersion6);
        h.inputs.fileName = std::string("/home/ann/") + name + ".jpg";
        h.inputs.appPath = std::string("/opt/") + name;
        ASSERT_TRUE(h.runner->StartResize());
        h.clock.Advance(13'000);
        EXPECT_EQ(Typed(RecordAt(h.records(), 2)), h.inputs.fileName);
        EXPECT_EQ(Typed(RecordAt(h.records(), 12)), h.inputs.appPath + "/smaller");
    }
}

// The save name is the program's folder or the work folder, typed as it
// comes; at a root the older variant types two separators before smaller.
TEST(KeyScript, SaveName) {
    const auto older = ScriptVariant::BelowVersion6;
    const auto newer = ScriptVariant::Version6OrLater;
    const struct {
        const char* name;
        ScriptVariant variant;
        const char* appPath;
        const char* keysTempDir;
        char separator;
        const char* expected;
    } cases[] = {
        {"older, root", older, "/", "", '/', "//smaller"},
        {"older, drive root", older, "D:\\", "", '\\', "D:\\\\smaller"},
        {"older, folder", older, "C:\\Tools", "C:\\TEMP", '\\', "C:\\Tools\\smaller"},
        {"newer, short names", newer, "C:\\Tools", "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp",
         '\\', "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp\\smaller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyScriptInputs inputs;
        inputs.variant = c.variant;
        inputs.appPath = c.appPath;
        inputs.keysTempDir = c.keysTempDir;
        inputs.separator = c.separator;
        // KeysForStep counts from 1, so 13 is the record found at index 12 elsewhere.
        EXPECT_EQ(KeysForStep(13, inputs), c.expected);
    }
}

TEST(KeyScript, NextStepWaitsForALateAnswer) {
    Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
    ASSERT_TRUE(h.runner->StartResize());
    h.clock.Advance(1'000);
    EXPECT_EQ(h.records().size(), 1u);
    h.clock.Advance(5'000);
    EXPECT_EQ(h.records().size(), 1u);  // no answer, no next step

    h.editor().Reply("ok");  // at 6000
    // The stray reply comes at 6,500. If it restarted the wait, step 2 would be sent at 7,500, not
    // at 7,000 as checked below.
    h.clock.Advance(500);
    h.editor().Reply("ok");  // nobody asked: must not restart the wait
    h.clock.Advance(499);
    EXPECT_EQ(h.records().size(), 1u);
    h.clock.Advance(1);
    EXPECT_EQ(h.records().size(), 2u);
    EXPECT_EQ(h.clock.now, 7'000);
    h.clock.Advance(10'000);
    EXPECT_EQ(h.records(), (Records{"%F", "O"}));  // step 2 awaits its own answer
}

TEST(KeyScript, EditorThatNeverAnswersFailsTheRun) {
    Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
    ASSERT_TRUE(h.runner->StartResize());
    h.clock.Advance(1'000);
    // The timeout counts from the sending of the first record at 1,000, not from the start of the
    // run.
    h.clock.Advance(KeyScriptRunner::kAnswerTimeoutMs - 1);
    EXPECT_TRUE(h.outcomes.empty());
    h.clock.Advance(1);
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.outcomes[0].kind, RunOutcome::Kind::Failed);
    EXPECT_FALSE(h.outcomes[0].problem.empty());
    EXPECT_FALSE(h.editor().IsRunning());
    EXPECT_FALSE(h.runner->IsRunning());
    EXPECT_EQ(h.clock.ArmedCount(), 0);
    h.clock.Advance(100'000);
    EXPECT_EQ(h.records().size(), 1u);
    EXPECT_EQ(h.outcomes.size(), 1u);
}

TEST(KeyScript, EditorExit) {
    const struct {
        const char* name;
        int exitAtStep;
        // Whether the step is answered before the exit, which decides if the runner is then
        // waiting for a reply or for its own timer.
        bool answeredFirst;
        RunOutcome::Kind kind;
    } cases[] = {
        {"mid-run, awaiting an answer", 3, false, RunOutcome::Kind::Failed},
        {"mid-run, between steps", 3, true, RunOutcome::Kind::Failed},
        // Quitting is what step 16 asks for.
        {"quits after answering", 16, true, RunOutcome::Kind::Finished},
        {"quits without answering", 16, false, RunOutcome::Kind::Finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
        ASSERT_TRUE(h.runner->StartResize());
        // For an exit at step 3, two steps are answered by 2,000 and the next interval sends the
        // third at 3,000, still unanswered.
        h.AnswerSteps(c.exitAtStep - 1);
        h.clock.Advance(kStepIntervalMs);
        ASSERT_EQ(h.records().size(), std::size_t(c.exitAtStep));
        if (c.answeredFirst)
            h.editor().Reply("ok");
        h.editor().Exit("the image editor stopped unexpectedly");
        h.clock.Advance(60'000);

        ASSERT_EQ(h.outcomes.size(), 1u);
        EXPECT_EQ(h.outcomes[0].kind, c.kind);
        EXPECT_EQ(h.records().size(), std::size_t(c.exitAtStep));
        EXPECT_EQ(h.clock.ArmedCount(), 0);
        if (c.kind == RunOutcome::Kind::Failed) {
            EXPECT_NE(h.outcomes[0].problem.find("stopped unexpectedly"), std::string::npos)
                << h.outcomes[0].problem;
            // A failure is reported at the moment of the exit, 3,000 for step 3.
            EXPECT_EQ(h.finishedAt[0], c.exitAtStep * 1000LL);
        } else {
            // Quitting at step 16 does not shorten the final delay: 16,000 plus 2,000.
            EXPECT_EQ(h.finishedAt[0], 18'000);
        }
    }
}

TEST(KeyScript, EditorErrorIsKeptForTheReport) {
    Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
    ASSERT_TRUE(h.runner->StartResize());
    h.AnswerSteps(2);
    // An error reply counts as an answer, so the thirteen steps after it still go out and the run
    // ends as Finished. The text is kept without its "error: " prefix.
    h.AnswerSteps(1, "error: cannot open \"/home/ann/photo.jpg\"");
    h.AnswerSteps(13);
    h.clock.Advance(kFinalDelayMs);
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.outcomes[0].kind, RunOutcome::Kind::Finished);
    EXPECT_EQ(h.outcomes[0].lastEditorError, "cannot open \"/home/ann/photo.jpg\"");

    // A new run starts without the old error.
    ASSERT_TRUE(h.runner->StartResize());
    h.AnswerSteps(kKeyStepCount);
    h.clock.Advance(kFinalDelayMs);
    ASSERT_EQ(h.outcomes.size(), 2u);
    EXPECT_EQ(h.outcomes[1].kind, RunOutcome::Kind::Finished);
    EXPECT_EQ(h.outcomes[1].lastEditorError, "");
}

TEST(KeyScript, RestartDuringARunStartsOverWithANewEditor) {
    Harness h;
    ASSERT_TRUE(h.runner->StartResize());
    h.clock.Advance(5'000);
    // The shared pointer keeps the replaced editor alive, so the test can still make it speak
    // after the runner has moved on.
    const std::shared_ptr<FakeEditorChannel> first = h.editors.started.at(0);
    EXPECT_EQ(first->records.size(), 5u);

    ASSERT_TRUE(h.runner->StartResize());
    EXPECT_FALSE(first->IsRunning());
    EXPECT_EQ(h.editors.started.size(), 2u);
    // The stopped editor's last words must not touch the new run.
    first->Reply("ok");
    first->Exit("killed");
    h.clock.Advance(999);
    EXPECT_EQ(h.records().size(), 0u);
    h.clock.Advance(1);
    EXPECT_EQ(h.records(), Records{"%F"});

    h.clock.Advance(30'000);
    EXPECT_EQ(first->records.size(), 5u);
    EXPECT_EQ(h.records().size(), std::size_t(kKeyStepCount));
    // The abandoned run reports no outcome, so there is one entry, timed from the restart at
    // 5,000.
    ASSERT_EQ(h.outcomes.size(), 1u);
    EXPECT_EQ(h.outcomes[0].kind, RunOutcome::Kind::Finished);
    EXPECT_EQ(h.finishedAt[0], 5'000 + 18'000);
}

TEST(KeyScript, EditorThatCannotStartArmsNothing) {
    Harness h;
    h.editors.failure = Status::Failure("The image editor \"/opt/tools/editor\" was not found");
    const Status started = h.runner->StartResize();
    EXPECT_FALSE(started);
    EXPECT_EQ(started.reason(), "The image editor \"/opt/tools/editor\" was not found");
    EXPECT_FALSE(h.runner->IsRunning());
    EXPECT_EQ(h.clock.ArmedCount(), 0);
    h.clock.Advance(30'000);
    EXPECT_TRUE(h.outcomes.empty());
    EXPECT_TRUE(h.progress.empty());
}

// The notation cannot type a line break, and a record ends at one: such a
// name must be refused before any editor starts, not typed cut in two.
TEST(KeyScript, NameWithALineBreakStartsNothing) {
    Harness h;
    h.inputs.fileName = "/home/ann/two\nlines.jpg";
    // The clock has not moved, so the refusal has to come from StartResize itself.
    const Status started = h.runner->StartResize();
    EXPECT_FALSE(started);
    EXPECT_NE(started.reason().find("line break"), std::string::npos);
    EXPECT_TRUE(h.editors.started.empty());
    EXPECT_EQ(h.clock.ArmedCount(), 0);
}

}  // namespace
