#include "core/automation/key_script.h"

#include <QtTest>
#include <memory>

#include "core/automation/key_script_runner.h"
#include "core/automation/keynotation.h"
#include "fakes/fake_platform.h"

using namespace pixcinch;
using pixcinch::testing::FakeClock;
using pixcinch::testing::FakeEditorChannel;
using pixcinch::testing::FakeEditorLauncher;

Q_DECLARE_METATYPE(ScriptVariant)
Q_DECLARE_METATYPE(RunOutcome::Kind)

namespace {

// What the notation types, or why it types something else.
QString Typed(const QString& notation) {
    const keys::ParsedKeys parsed = keys::ParseKeys(notation.toStdString());
    if (!parsed.ok())
        return QStringLiteral("error: ") + QString::fromStdString(parsed.error);
    const keys::TypedText typed = keys::PlainText(parsed.strokes);
    return typed.ok ? QString::fromStdString(typed.text) : QStringLiteral("<not plain text>");
}

// A runner on a fake clock and a fake editor, with the window's inputs as
// plain fields the test may change during a run.
struct Harness {
    FakeClock clock;
    FakeEditorLauncher editors;
    KeyScriptInputs inputs;
    int percent = 50;
    std::vector<RunOutcome> outcomes;
    std::vector<qint64> finishedAt;
    QList<int> progress;
    std::unique_ptr<KeyScriptRunner> runner;

    explicit Harness(ScriptVariant variant = ScriptVariant::Version6OrLater,
                     bool autoAnswer = true) {
        editors.autoAnswer = autoAnswer;
        inputs.variant = variant;
        inputs.fileName = "/home/ann/photo.jpg";
        inputs.appPath = "/opt/tools";
        inputs.keysTempDir = "/tmp/pixcinch-1000";
        runner = std::make_unique<KeyScriptRunner>(clock, editors, [this] {
            KeyScriptInputs now = inputs;
            now.percent = percent;
            return now;
        });
        runner->SetProgressHandler([this](int step) { progress << step; });
        runner->SetFinishedHandler([this](const RunOutcome& outcome) {
            outcomes.push_back(outcome);
            finishedAt.push_back(clock.now);
        });
    }

    FakeEditorChannel& editor() { return *editors.last(); }
    QStringList records() const { return editors.last() ? editors.last()->records : QStringList(); }

    // Lets the next step fire and answers it, when the editor does not answer by itself.
    void AnswerSteps(int count, const QString& answer = QStringLiteral("ok")) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(kStepIntervalMs);
            editor().Reply(answer);
        }
    }
};

}  // namespace

class KeyScriptTest : public QObject {
    Q_OBJECT

private slots:
    void sendsTheSixteenRecordsOfItsVariant_data() {
        QTest::addColumn<float>("osVersion");
        QTest::addColumn<QStringList>("expected");
        const QStringList older{
            "%F", "O", "/home/ann/photo.jpg", "{ENTER}", "%I", "S", "50", "{TAB}", "50", "{ENTER}",
            "%F", "A", "/opt/tools/smaller",  "{ENTER}", "%F", "x"};
        QStringList newer = older;
        newer[4] = "^w";
        newer[5] = "%h";
        // The work folder arrives in keystroke notation already: sent as it is.
        newer[12] = "/tmp/ann{~}1/pixcinch-1000/smaller";
        QTest::newRow("5.1") << 5.1f << older;
        QTest::newRow("5.99") << 5.99f << older;
        QTest::newRow("6.0") << 6.0f << newer;
        QTest::newRow("6.1") << 6.1f << newer;
        QTest::newRow("10") << 10.0f << newer;
    }

    void sendsTheSixteenRecordsOfItsVariant() {
        QFETCH(float, osVersion);
        QFETCH(QStringList, expected);
        Harness h(VariantFor(osVersion));
        h.inputs.keysTempDir = "/tmp/ann{~}1/pixcinch-1000";
        QVERIFY(h.runner->StartResize());
        h.clock.Advance(20'000);
        QCOMPARE(h.records(), expected);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.outcomes[0].kind, RunOutcome::Kind::Finished);
    }

    void stepsComeOneSecondApartAndTheReportTwoSecondsAfterTheLast() {
        Harness h;
        QVERIFY(h.runner->StartResize());
        QVERIFY(h.runner->IsRunning());
        for (int step = 1; step <= kKeyStepCount; ++step) {
            h.clock.Advance(999);
            QCOMPARE(h.records().size(), step - 1);
            h.clock.Advance(1);
            QCOMPARE(h.records().size(), step);
        }
        h.clock.Advance(1999);
        QVERIFY(h.outcomes.empty());
        h.clock.Advance(1);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.finishedAt[0], qint64(18'000));
        QCOMPARE(h.progress.size(), kKeyStepCount + 1);
        QCOMPARE(h.progress.first(), 1);
        QCOMPARE(h.progress.last(), 17);
        QVERIFY(!h.runner->IsRunning());
        QCOMPARE(h.clock.ArmedCount(), 0);
        QVERIFY(!h.editor().IsRunning());
    }

    // Both percentage steps type what the slider said when the run started,
    // so a picture never loses its proportions; the next run reads it anew.
    void aRunTypesThePercentageItStartedWith() {
        Harness h;
        h.percent = 30;
        QVERIFY(h.runner->StartResize());
        h.percent = 5;
        h.clock.Advance(7'000);
        h.percent = 95;
        h.clock.Advance(13'000);
        QCOMPARE(h.records().value(6), QStringLiteral("30"));
        QCOMPARE(h.records().value(8), QStringLiteral("30"));

        QVERIFY(h.runner->StartResize());
        h.clock.Advance(20'000);
        QCOMPARE(h.records().value(6), QStringLiteral("95"));
        QCOMPARE(h.records().value(8), QStringLiteral("95"));
    }

    void pathsAreTypedExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("tilde") << "DOCUME~1";
        QTest::newRow("percent") << "100% sure";
        QTest::newRow("caret and plus") << "a^b+c";
        QTest::newRow("parentheses") << "copy (2)";
        QTest::newRow("braces and brackets") << "{x}[y]";
        QTest::newRow("named-key look-alike") << "{ENTER}";
        QTest::newRow("beyond ASCII") << "\u00e9t\u00e9 \u65e5\u672c";
    }

    void pathsAreTypedExactly() {
        QFETCH(QString, name);
        Harness h(ScriptVariant::BelowVersion6);
        h.inputs.fileName = U(QStringLiteral("/home/ann/") + name + QStringLiteral(".jpg"));
        h.inputs.appPath = U(QStringLiteral("/opt/") + name);
        QVERIFY(h.runner->StartResize());
        h.clock.Advance(13'000);
        QCOMPARE(Typed(h.records().value(2)), Q(h.inputs.fileName));
        QCOMPARE(Typed(h.records().value(12)), Q(h.inputs.appPath + "/smaller"));
    }

    // The save name is the program's folder or the work folder, typed as it
    // comes; at a root the older variant types two separators before smaller.
    void saveName_data() {
        QTest::addColumn<ScriptVariant>("variant");
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<QString>("keysTempDir");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        const auto older = ScriptVariant::BelowVersion6;
        const auto newer = ScriptVariant::Version6OrLater;
        QTest::newRow("older, root") << older << "/"
                                     << ""
                                     << "/"
                                     << "//smaller";
        QTest::newRow("older, drive root") << older << "D:\\"
                                           << ""
                                           << "\\"
                                           << "D:\\\\smaller";
        QTest::newRow("older, folder") << older << "C:\\Tools"
                                       << "C:\\TEMP"
                                       << "\\"
                                       << "C:\\Tools\\smaller";
        QTest::newRow("newer, short names")
            << newer << "C:\\Tools"
            << "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp"
            << "\\"
            << "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp\\smaller";
    }

    void saveName() {
        QFETCH(ScriptVariant, variant);
        QFETCH(QString, appPath);
        QFETCH(QString, keysTempDir);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        KeyScriptInputs inputs;
        inputs.variant = variant;
        inputs.appPath = U(appPath);
        inputs.keysTempDir = U(keysTempDir);
        inputs.separator = char(separator.at(0).unicode());
        QCOMPARE(Q(KeysForStep(13, inputs)), expected);
    }

    void nextStepWaitsForALateAnswer() {
        Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
        QVERIFY(h.runner->StartResize());
        h.clock.Advance(1'000);
        QCOMPARE(h.records().size(), 1);
        h.clock.Advance(5'000);
        QCOMPARE(h.records().size(), 1);  // no answer, no next step

        h.editor().Reply("ok");  // at 6000
        h.clock.Advance(500);
        h.editor().Reply("ok");  // nobody asked: must not restart the wait
        h.clock.Advance(499);
        QCOMPARE(h.records().size(), 1);
        h.clock.Advance(1);
        QCOMPARE(h.records().size(), 2);
        QCOMPARE(h.clock.now, qint64(7'000));
        h.clock.Advance(10'000);
        QCOMPARE(h.records(), (QStringList{"%F", "O"}));  // step 2 awaits its own answer
    }

    void editorThatNeverAnswersFailsTheRun() {
        Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
        QVERIFY(h.runner->StartResize());
        h.clock.Advance(1'000);
        h.clock.Advance(KeyScriptRunner::kAnswerTimeoutMs - 1);
        QVERIFY(h.outcomes.empty());
        h.clock.Advance(1);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.outcomes[0].kind, RunOutcome::Kind::Failed);
        QVERIFY(!h.outcomes[0].problem.empty());
        QVERIFY(!h.editor().IsRunning());
        QVERIFY(!h.runner->IsRunning());
        QCOMPARE(h.clock.ArmedCount(), 0);
        h.clock.Advance(100'000);
        QCOMPARE(h.records().size(), 1);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
    }

    void editorExit_data() {
        QTest::addColumn<int>("exitAtStep");
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<RunOutcome::Kind>("kind");
        QTest::newRow("mid-run, awaiting an answer") << 3 << false << RunOutcome::Kind::Failed;
        QTest::newRow("mid-run, between steps") << 3 << true << RunOutcome::Kind::Failed;
        // Quitting is what step 16 asks for.
        QTest::newRow("quits after answering") << 16 << true << RunOutcome::Kind::Finished;
        QTest::newRow("quits without answering") << 16 << false << RunOutcome::Kind::Finished;
    }

    void editorExit() {
        QFETCH(int, exitAtStep);
        QFETCH(bool, answeredFirst);
        QFETCH(RunOutcome::Kind, kind);
        Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
        QVERIFY(h.runner->StartResize());
        h.AnswerSteps(exitAtStep - 1);
        h.clock.Advance(kStepIntervalMs);
        QCOMPARE(h.records().size(), exitAtStep);
        if (answeredFirst)
            h.editor().Reply("ok");
        h.editor().Exit("the image editor stopped unexpectedly");
        h.clock.Advance(60'000);

        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.outcomes[0].kind, kind);
        QCOMPARE(h.records().size(), exitAtStep);
        QCOMPARE(h.clock.ArmedCount(), 0);
        if (kind == RunOutcome::Kind::Failed) {
            QVERIFY2(Q(h.outcomes[0].problem).contains("stopped unexpectedly"),
                     h.outcomes[0].problem.c_str());
            QCOMPARE(h.finishedAt[0], qint64(exitAtStep) * 1000);
        } else {
            QCOMPARE(h.finishedAt[0], qint64(18'000));
        }
    }

    void editorErrorIsKeptForTheReport() {
        Harness h(ScriptVariant::Version6OrLater, /*autoAnswer=*/false);
        QVERIFY(h.runner->StartResize());
        h.AnswerSteps(2);
        h.AnswerSteps(1, "error: cannot open \"/home/ann/photo.jpg\"");
        h.AnswerSteps(13);
        h.clock.Advance(kFinalDelayMs);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.outcomes[0].kind, RunOutcome::Kind::Finished);
        QCOMPARE(Q(h.outcomes[0].lastEditorError),
                 QStringLiteral("cannot open \"/home/ann/photo.jpg\""));

        // A new run starts without the old error.
        QVERIFY(h.runner->StartResize());
        h.AnswerSteps(kKeyStepCount);
        h.clock.Advance(kFinalDelayMs);
        QCOMPARE(h.outcomes.size(), std::size_t(2));
        QCOMPARE(h.outcomes[1].kind, RunOutcome::Kind::Finished);
        QCOMPARE(Q(h.outcomes[1].lastEditorError), QString());
    }

    void restartDuringARunStartsOverWithANewEditor() {
        Harness h;
        QVERIFY(h.runner->StartResize());
        h.clock.Advance(5'000);
        const std::shared_ptr<FakeEditorChannel> first = h.editors.started.at(0);
        QCOMPARE(first->records.size(), 5);

        QVERIFY(h.runner->StartResize());
        QVERIFY(!first->IsRunning());
        QCOMPARE(h.editors.started.size(), std::size_t(2));
        // The stopped editor's last words must not touch the new run.
        first->Reply("ok");
        first->Exit("killed");
        h.clock.Advance(999);
        QCOMPARE(h.records().size(), 0);
        h.clock.Advance(1);
        QCOMPARE(h.records(), QStringList{"%F"});

        h.clock.Advance(30'000);
        QCOMPARE(first->records.size(), 5);
        QCOMPARE(h.records().size(), kKeyStepCount);
        QCOMPARE(h.outcomes.size(), std::size_t(1));
        QCOMPARE(h.outcomes[0].kind, RunOutcome::Kind::Finished);
        QCOMPARE(h.finishedAt[0], qint64(5'000 + 18'000));
    }

    void editorThatCannotStartArmsNothing() {
        Harness h;
        h.editors.failure = Status::Failure("The image editor \"/opt/tools/editor\" was not found");
        const Status started = h.runner->StartResize();
        QVERIFY(!started);
        QCOMPARE(Q(started.reason()),
                 QStringLiteral("The image editor \"/opt/tools/editor\" was not found"));
        QVERIFY(!h.runner->IsRunning());
        QCOMPARE(h.clock.ArmedCount(), 0);
        h.clock.Advance(30'000);
        QVERIFY(h.outcomes.empty());
        QVERIFY(h.progress.isEmpty());
    }

    // The notation cannot type a line break, and a record ends at one: such a
    // name must be refused before any editor starts, not typed cut in two.
    void nameWithALineBreakStartsNothing() {
        Harness h;
        h.inputs.fileName = "/home/ann/two\nlines.jpg";
        const Status started = h.runner->StartResize();
        QVERIFY(!started);
        QVERIFY(Q(started.reason()).contains(QLatin1String("line break")));
        QVERIFY(h.editors.started.empty());
        QCOMPARE(h.clock.ArmedCount(), 0);
    }
};

QTEST_GUILESS_MAIN(KeyScriptTest)
#include "key_script_test.moc"
