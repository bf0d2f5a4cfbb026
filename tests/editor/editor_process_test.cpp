#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/automation/keynotation.h"

namespace {

QString EditorPath() {
    return QDir(qEnvironmentVariable("PIXCINCH_BIN_DIR")).filePath("pixcinch-editor");
}

// A path written so that the editor types exactly its characters.
QByteArray Literal(const QString& path) {
    return QByteArray::fromStdString(pixcinch::keys::EscapeLiteral(path.toStdString()));
}

// The main program's script for each variant: open, stretch by percent, save, quit.
QList<QByteArray> Script(bool older, const QString& picture, const QString& saveDir, int percent) {
    const QByteArray digits = QByteArray::number(percent);
    QList<QByteArray> records = {"%F", "O", Literal(picture), "{ENTER}"};
    records << (older ? QList<QByteArray>{"%I", "S"} : QList<QByteArray>{"^w", "%h"});
    records << digits << "{TAB}" << digits << "{ENTER}"
            << "%F"
            << "A" << Literal(saveDir + "/smaller") << "{ENTER}"
            << "%F"
            << "x";
    return records;
}

struct Run {
    QList<QByteArray> answers;
    QByteArray errors;
    bool exitedNormally = false;
    int exitCode = -1;
};

Run RunEditor(const QList<QByteArray>& records) {
    QProcess editor;
    editor.start(EditorPath(), {});
    Run run;
    if (!editor.waitForStarted(10'000)) {
        return run;
    }
    for (const QByteArray& record : records) {
        editor.write(record + "\n");
    }
    editor.closeWriteChannel();
    if (!editor.waitForFinished(60'000)) {
        editor.kill();
        editor.waitForFinished();
        return run;
    }
    run.exitedNormally = editor.exitStatus() == QProcess::NormalExit;
    run.exitCode = editor.exitCode();
    run.answers = editor.readAllStandardOutput().split('\n');
    if (!run.answers.isEmpty() && run.answers.last().isEmpty()) {
        run.answers.removeLast();
    }
    run.errors = editor.readAllStandardError();
    return run;
}

bool MakePicture(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image.save(path, "JPEG", 90);
}

struct Predicted {
    int exitCode = -1;
    QByteArray output;
};

Predicted Predict(int percent, const QString& picture, const QString& scratch) {
    QProcess editor;
    editor.start(EditorPath(), {"--predict", QString::number(percent), picture, scratch});
    Predicted predicted;
    if (editor.waitForFinished(60'000) && editor.exitStatus() == QProcess::NormalExit) {
        predicted.exitCode = editor.exitCode();
        predicted.output = editor.readAllStandardOutput();
    }
    return predicted;
}

QSize PixelSize(const QString& path) {
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

}  // namespace

class EditorProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(EditorPath()).isExecutable(), qPrintable(EditorPath()));
    }

    // Both variants of the script, with a plain and with an awkward path.
    void shrinksThroughTheKeyScript_data() {
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("below 6") << true << "plain"
                                 << "photo.jpg";
        QTest::newRow("6 or more") << false << "plain"
                                   << "photo.jpg";
        QTest::newRow("awkward path") << false << "a+b%c^d~e{f}[g] Ünïcødé 写真"
                                      << "Photo (1).jpg";
    }
    void shrinksThroughTheKeyScript() {
        QFETCH(bool, older);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString dir = temp.filePath(folder);
        QVERIFY(QDir().mkpath(dir));
        const QString picture = dir + "/" + name;
        QVERIFY(MakePicture(picture, 200, 100));

        const Run run = RunEditor(Script(older, picture, dir, 37));
        QVERIFY2(run.exitedNormally, run.errors.constData());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.answers, QList<QByteArray>(16, "ok"));
        QCOMPARE(PixelSize(dir + "/smaller.jpg"), QSize(74, 37));
        QCOMPARE(PixelSize(picture), QSize(200, 100));
    }

    // The prediction plays the run's keys through the same editor code, so its
    // numbers are the run's to the byte, whatever the picture.
    void predictsExactlyWhatTheRunSaves_data() {
        QTest::addColumn<QString>("picture");  // a photograph, or empty for a made one
        QTest::addColumn<int>("percent");
        QTest::newRow("made, 37 %") << QString() << 37;
        QTest::newRow("CMYK, 50 %") << "cmyk-150x103-adobe.jpg" << 50;
        QTest::newRow("turned upside down, 5 %") << "phone-4000x3000-orient3.jpg" << 5;
        QTest::newRow("progressive 4:2:2, 95 %") << "sony-2560x1600-prog422-q90.jpg" << 95;
    }
    void predictsExactlyWhatTheRunSaves() {
        QFETCH(QString, picture);
        QFETCH(int, percent);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        if (picture.isEmpty()) {
            picture = temp.filePath("made.jpg");
            QVERIFY(MakePicture(picture, 200, 100));
        } else {
            picture = QDir(qEnvironmentVariable("PIXCINCH_PHOTOS")).filePath(picture);
            QVERIFY2(QFile::exists(picture), qPrintable(picture));
        }
        const QString scratch = temp.filePath("scratch");
        QVERIFY(QDir().mkpath(scratch));
        // What a prediction stopped half-way leaves behind.
        QFile leftover(scratch + "/.prediction.jpg.0badf00d.tmp");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        const Predicted predicted = Predict(percent, picture, scratch);
        QCOMPARE(predicted.exitCode, 0);
        const Run run = RunEditor(Script(false, picture, temp.path(), percent));
        QCOMPARE(run.answers, QList<QByteArray>(16, "ok"));
        const QString saved = temp.filePath("smaller.jpg");
        const QSize size = PixelSize(saved);
        QCOMPARE(predicted.output, QByteArray::number(size.width()) + ' ' +
                                       QByteArray::number(size.height()) + ' ' +
                                       QByteArray::number(QFileInfo(saved).size()) + '\n');
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aPictureThatCannotBeShrunkPredictsAReason() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString picture = temp.filePath("notes.jpg");
        QFile notes(picture);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("just some notes\n");
        notes.close();
        const Predicted predicted = Predict(50, picture, temp.path());
        QCOMPARE(predicted.exitCode, 1);
        QVERIFY2(predicted.output.startsWith("error: cannot open"), predicted.output.constData());
        QCOMPARE(predicted.output.count('\n'), 1);
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.jpg"});
    }

    // Bad input is answered with a reason; nothing crashes and nothing is written.
    void refusesWhatIsNotAPicture_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "cannot open";
        QTest::newRow("text named .jpg") << QByteArray("just some notes\n") << "cannot open";
        QTest::newRow("png named .jpg")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "cannot open";
        QTest::newRow("jpeg cut after its header") << QByteArray("cut") << "";
    }
    void refusesWhatIsNotAPicture() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString picture = temp.filePath("broken.jpg");
        if (content == "cut") {
            // A real header, then the coded data stops: the damage shows only when decoding.
            const QString whole = temp.filePath("whole.jpg");
            QVERIFY(MakePicture(whole, 300, 200));
            QFile in(whole);
            QVERIFY(in.open(QIODevice::ReadOnly));
            content = in.readAll();
            content.truncate(content.size() / 2);
        }
        if (!content.isEmpty()) {
            QFile out(picture);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }

        const Run run = RunEditor(Script(false, picture, temp.path(), 50));
        QVERIFY2(run.exitedNormally, run.errors.constData());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.answers.size(), 16);
        const QList<QByteArray> failures = [&] {
            QList<QByteArray> found;
            for (const QByteArray& answer : run.answers) {
                if (answer != "ok") {
                    found << answer;
                }
            }
            return found;
        }();
        QVERIFY2(!failures.isEmpty(), "no error answer");
        for (const QByteArray& failure : failures) {
            QVERIFY2(failure.startsWith("error: "), failure.constData());
        }
        QVERIFY2(QString::fromUtf8(failures.first()).contains(reason),
                 failures.first().constData());
        QVERIFY(!QFile::exists(temp.filePath("smaller.jpg")));
        if (QFile::exists(picture)) {
            QFile kept(picture);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        }
    }
};

QTEST_GUILESS_MAIN(EditorProcessTest)
#include "editor_process_test.moc"
