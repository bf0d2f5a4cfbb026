// The editor program started for a prediction, through the real launcher:
// its answer arrives on the event thread, and dropping the job stops it. And
// the launcher pointed at a stand-in for a taken-over editor
// (tests/editor_protocol/hostile_editor.cpp) that floods, stalls or fills
// its folder: it is ended, the answer is a refusal, and the window's memory
// stays bounded.

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/watched_launcher.h"
#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/posix_file_system.h"

using namespace pixcinch;

namespace {

QString EditorPath() {
    return QDir(qEnvironmentVariable("PIXCINCH_BIN_DIR")).filePath("pixcinch-editor");
}

QString HostileEditorPath() {
    return QDir(qEnvironmentVariable("PIXCINCH_BIN_DIR")).filePath("hostile-editor");
}

// The most memory this process has held, in KiB.
long PeakKiB() {
    // The kernel keeps this peak for the whole process and it does not fall when memory is freed.
    // A test therefore takes it before and after, and the difference shows even a short spike.
    // From "VmHWM:   5120 kB" the six characters of the label are cut, the rest is trimmed, and
    // the first word gives 5120.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Short deadlines, so a stalled editor is not waited for long.
editor_protocol::EditorLimits ShortDeadlines() {
    // Only measuring and predicting get 1.5 seconds; the other limits keep their defaults.
    editor_protocol::EditorLimits limits;
    limits.measure.deadlineMs = 1500;
    limits.predict.deadlineMs = 1500;
    return limits;
}

// Hidden names are listed too, so a leftover temporary file that starts with a dot would make a
// comparison fail.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// QtTest runs each private slot as a test, and one with a _data partner once per row. Answers from
// predictions and sessions arrive through the event loop, which the QTRY macros and qWait keep
// turning; a plain blocking wait would hold them back.
class EditorLauncherTest : public QObject {
    Q_OBJECT

private slots:
    void predictsInTheEditorProgram() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString picture = temp.filePath("photo.jpg");
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QVERIFY(image.save(picture, "JPEG", 90));
        // The work folder lies beside the picture rather than around it, so the listing at the end
        // shows only what the prediction left.
        const QString scratch = temp.filePath("work");
        QVERIFY(QDir().mkpath(scratch));

        ProcessEditorLauncher launcher({EditorPath()});
        // Declared before the job, so it is destroyed after it: the callback writes into this
        // variable, and the job must be gone first.
        std::optional<Result<PredictedRun>> answer;
        auto job = launcher.StartPrediction(U(picture), 37, U(scratch),
                                            [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30'000);
        QVERIFY2(answer->ok(), answer->reason().c_str());
        // 37 percent of 200 x 100 is 74 x 37. The arrow reads the run itself, which is there only
        // because ok() was checked first.
        QCOMPARE((*answer)->width, 74);
        QCOMPARE((*answer)->height, 37);
        QVERIFY((*answer)->bytes > 0);
        // Its file stays, for the Compare window to show.
        QCOMPARE(Entries(scratch), QStringList{"prediction.jpg"});
    }

    void aDroppedPredictionNeverAnswers() {
        const QString photo =
            QDir(qEnvironmentVariable("PIXCINCH_PHOTOS")).filePath("phone-4000x3000-orient3.jpg");
        QVERIFY(QFile::exists(photo));
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        ProcessEditorLauncher launcher({EditorPath()});
        bool answered = false;
        auto job = launcher.StartPrediction(U(photo), 95, U(scratch.path()),
                                            [&](const Result<PredictedRun>&) { answered = true; });
        // The prediction must still be running when this wait ends. An answer within these 50 ms
        // would set the flag and fail the test, so the photo has to be large enough to keep the
        // editor busy.
        QTest::qWait(50);
        job.reset();
        // The event loop turns for another half second, so an answer already on its way would be
        // delivered and noticed.
        QTest::qWait(500);
        QVERIFY(!answered);

        // The next prediction clears what the stopped one left behind.
        std::optional<Result<PredictedRun>> answer;
        // The same launcher and the same folder are used again, so anything the stopped run left
        // there would appear in the listing below.
        job = launcher.StartPrediction(U(photo), 5, U(scratch.path()),
                                       [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30'000);
        QVERIFY2(answer->ok(), answer->reason().c_str());
        QCOMPARE(Entries(scratch.path()), QStringList{"prediction.jpg"});
    }

    void aHostileEditorIsEndedAndRefused_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("failure");
        using F = editor_protocol::EditorFailure;
        QTest::newRow("a prediction that floods") << "predict"
                                                  << "flood" << int(F::TooMuchOutput);
        QTest::newRow("a prediction of endless lines") << "predict"
                                                       << "flood-lines" << int(F::TooMuchOutput);
        QTest::newRow("a prediction that stalls") << "predict"
                                                  << "stall" << int(F::TimedOut);
        QTest::newRow("a measure that floods") << "measure"
                                               << "flood" << int(F::TooMuchOutput);
        QTest::newRow("a measure that stalls") << "measure"
                                               << "stall" << int(F::TimedOut);
    }
    void aHostileEditorIsEndedAndRefused() {
        QFETCH(QString, mode);
        QFETCH(QString, picture);
        QFETCH(int, failure);
        QTemporaryDir scratch;
        // Taken before the launcher exists, so memory used by earlier tests is already in the
        // baseline.
        const long before = PeakKiB();
        ProcessEditorLauncher launcher({HostileEditorPath()}, ShortDeadlines());
        const std::string path = U(scratch.filePath(picture));
        QElapsedTimer clock;
        clock.start();
        std::optional<Result<std::string>> answer;
        // Declared outside the branch so that the job lives through the wait and the checks, and
        // after the answer so that it is destroyed before it.
        std::unique_ptr<PredictionJob> job;
        if (mode == QLatin1String("measure")) {
            // Measuring blocks and returns its answer directly, so there is nothing to wait for in
            // this branch.
            answer = launcher.MeasureInEditor(path);
        } else {
            job = launcher.StartPrediction(path, 50, U(scratch.path()),
                                           [&](const Result<PredictedRun>& r) {
                                               // Both branches end in the same type, so the checks
                                               // below serve both. The word "run" only marks a
                                               // success, which the next check would reject.
                                               answer = r ? Result<std::string>(std::string("run"))
                                                          : Result<std::string>(r.status());
                                           });
            QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20'000);
        }
        QVERIFY(!answer->ok());
        QCOMPARE(Q(answer->reason()),
                 Q(editor_protocol::FailureText(editor_protocol::EditorFailure(failure))));
        // The wait above allows 20 seconds, so an editor ended late still gets this far and fails
        // here, with a message that says why. The deadlines set for these runs are 1.5 seconds.
        QVERIFY2(clock.elapsed() < 10'000, "the editor was not ended in time");
        // However fast it writes, the window keeps no more than an answer's cap.
        const long grown = PeakKiB() - before;
        qInfo("peak memory %ld KiB, grown by %ld KiB, after %lld ms", PeakKiB(), grown,
              clock.elapsed());
        // The peak is in KiB, so the bound is 64 MiB. Output that was collected first and refused
        // afterwards would still count, even if it had been freed by now.
        QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
    }

    // The same "flood-lines" counts as too much output in a prediction but as malformed here,
    // where a line must answer something that was asked. The exit handler gets the short
    // FailureReason, whereas a refused prediction carries FailureText.
    void aSessionThatBreaksTheProtocolIsEnded_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("how");
        using F = editor_protocol::EditorFailure;
        QTest::newRow("a line without end")
            << "flood" << Q(editor_protocol::FailureReason(F::TooMuchOutput));
        QTest::newRow("answers nobody asked for")
            << "flood-lines" << Q(editor_protocol::FailureReason(F::Malformed));
    }
    void aSessionThatBreaksTheProtocolIsEnded() {
        QFETCH(QString, picture);
        QFETCH(QString, how);
        QTemporaryDir scratch;
        const long before = PeakKiB();
        ProcessEditorLauncher launcher({HostileEditorPath()});
        auto started = launcher.StartEditor(U(scratch.filePath(picture)), U(scratch.path()));
        QVERIFY(started.ok());
        // Copying the shared pointer keeps the channel alive for the checks after the session has
        // ended.
        std::shared_ptr<EditorChannel> channel = *started;
        std::optional<std::string> ended;
        channel->SetExitHandler([&](const std::string& h) { ended = h; });
        channel->Send("keys");
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10'000);
        QCOMPARE(Q(*ended), how);
        // The channel must already count as stopped once its handler has been told, so a caller
        // may rely on IsRunning from then on.
        QVERIFY(!channel->IsRunning());
        QVERIFY(PeakKiB() - before < 64 * 1024);
    }

    void anEditorThatFillsItsFolderIsEnded() {
        QTemporaryDir scratch;
        const QString picture = scratch.filePath("fill");
        {
            // The inner block closes the file before the editor starts. Until then some of the
            // 1000 bytes could still sit in the write buffer.
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'p'));
        }
        const QString work = scratch.filePath("work");
        QVERIFY(QDir().mkpath(work));
        // The process launcher, file system and clock are declared ahead of the watching launcher
        // that is built on them, so they outlive it.
        ProcessEditorLauncher editors({HostileEditorPath()});
        PosixFileSystem files;
        QtClock clock;
        editor_protocol::WatchedEditorLauncher launcher(editors, files, clock);
        auto started = launcher.StartEditor(U(picture), U(work));
        QVERIFY(started.ok());
        std::optional<std::string> ended;
        (*started)->SetExitHandler([&](const std::string& h) { ended = h; });
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 20'000);
        QCOMPARE(Q(*ended),
                 Q(editor_protocol::FailureReason(editor_protocol::EditorFailure::WorkFolderFull)));
        // What it wrote is gone; the picture is as it was.
        QCOMPARE(Entries(work), QStringList());
        // The picture lies outside the work folder, so clearing that folder must leave its 1000
        // bytes alone.
        QCOMPARE(QFileInfo(picture).size(), qint64(1000));
    }

    // A program that cannot be started is reported through the same callback as any other failure,
    // so callers need just one path for errors. The photo does not exist either, yet the reason
    // names the editor.
    void aMissingEditorIsAnAnswerToo() {
        QTemporaryDir scratch;
        ProcessEditorLauncher launcher({scratch.filePath("no-such-editor")});
        std::optional<Result<PredictedRun>> answer;
        auto job = launcher.StartPrediction(U(scratch.filePath("photo.jpg")), 50, U(scratch.path()),
                                            [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10'000);
        QVERIFY(!answer->ok());
        // Named, so the user knows where it was looked for.
        QCOMPARE(answer->reason(), "The image editor \"" + U(scratch.filePath("no-such-editor")) +
                                       "\" was not found");
    }
};

// A core application is enough here: the tests need an event loop and QImage, but no window
// system.
QTEST_GUILESS_MAIN(EditorLauncherTest)
#include "editor_launcher_test.moc"
