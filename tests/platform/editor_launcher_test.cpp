// The editor program started for a prediction, through the real launcher:
// its answer arrives on the event thread, and dropping the job stops it.

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"

using namespace pixcinch;

namespace {

QString EditorPath() {
    return QDir(qEnvironmentVariable("PIXCINCH_BIN_DIR")).filePath("pixcinch-editor");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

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
        const QString scratch = temp.filePath("work");
        QVERIFY(QDir().mkpath(scratch));

        ProcessEditorLauncher launcher({EditorPath()});
        std::optional<Result<PredictedRun>> answer;
        auto job = launcher.StartPrediction(U(picture), 37, U(scratch),
                                            [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30'000);
        QVERIFY2(answer->ok(), answer->reason().c_str());
        QCOMPARE((*answer)->width, 74);
        QCOMPARE((*answer)->height, 37);
        QVERIFY((*answer)->bytes > 0);
        QCOMPARE(Entries(scratch), QStringList());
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
        QTest::qWait(50);
        job.reset();
        QTest::qWait(500);
        QVERIFY(!answered);

        // The next prediction clears what the stopped one left behind.
        std::optional<Result<PredictedRun>> answer;
        job = launcher.StartPrediction(U(photo), 5, U(scratch.path()),
                                       [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30'000);
        QVERIFY2(answer->ok(), answer->reason().c_str());
        QCOMPARE(Entries(scratch.path()), QStringList());
    }

    void aMissingEditorIsAnAnswerToo() {
        QTemporaryDir scratch;
        ProcessEditorLauncher launcher({scratch.filePath("no-such-editor")});
        std::optional<Result<PredictedRun>> answer;
        auto job = launcher.StartPrediction(U(scratch.filePath("photo.jpg")), 50, U(scratch.path()),
                                            [&](const Result<PredictedRun>& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10'000);
        QVERIFY(!answer->ok());
        QVERIFY2(Q(answer->reason()).contains(QLatin1String("could not be started")),
                 answer->reason().c_str());
    }
};

QTEST_GUILESS_MAIN(EditorLauncherTest)
#include "editor_launcher_test.moc"
