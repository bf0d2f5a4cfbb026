/*
 * Runs ComputeStartState against a fake program path and a fake environment, then checks the
 * folders and the work file it derives. The table covers both sides of version 6: from there on
 * the work file goes into the folder the environment hands out, below it the file sits beside the
 * program. The remaining tests take the folder's key notation back to plain text and follow a
 * refused work folder into the resulting state.
 */
#include "core/windows/main/start_state.h"

#include <QtTest>

#include "core/automation/keynotation.h"
#include "fakes/fake_platform.h"

using namespace pixcinch;
using pixcinch::testing::FakeAppInfo;
using pixcinch::testing::FakeEnvironment;

namespace {

// Marks a table cell whose value must not be given to the fake at all, which differs from giving
// it an empty string. It is used for TMP and for the private folder.
const QString kNotSet = QStringLiteral("<not set>");

}  // namespace

class StartStateTest : public QObject {
    Q_OBJECT

private slots:
    void workFileAndKeysFolder_data() {
        QTest::addColumn<float>("version");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<QString>("tmp");
        QTest::addColumn<QString>("privateFolder");  // what the system gives as the work folder
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("workFile");
        // The folder in key notation: characters with a special meaning there stand in braces, so
        // "~" is expected as "{~}".
        QTest::addColumn<QString>("keysTempDir");

        // Version 6 or later: a private folder, under TMP when it is set.
        QTest::newRow("10, TMP set") << 10.0f << "/"
                                     << "/opt/pixcinch"
                                     << "/home/ann/tmp"
                                     << "/home/ann/tmp/pixcinch-1000"
                                     << "/opt/pixcinch/"
                                     << "/home/ann/tmp/pixcinch-1000/smaller.jpg"
                                     << "/home/ann/tmp/pixcinch-1000";
        QTest::newRow("10, TMP unset")
            << 10.0f << "/"
            << "/opt/pixcinch" << kNotSet << "/run/user/1000/pixcinch-1000"
            << "/opt/pixcinch/"
            << "/run/user/1000/pixcinch-1000/smaller.jpg"
            << "/run/user/1000/pixcinch-1000";
        // Only KeysTempDir is escaped; the work file keeps the plain path because it names a real
        // file. Here "a~b (c)" becomes "a{~}b {(}c{)}".
        QTest::newRow("10, specials in TMP") << 10.0f << "/"
                                             << "/opt/pixcinch"
                                             << "/tmp/a~b (c)"
                                             << "/tmp/a~b (c)/pixcinch-0"
                                             << "/opt/pixcinch/"
                                             << "/tmp/a~b (c)/pixcinch-0/smaller.jpg"
                                             << "/tmp/a{~}b {(}c{)}/pixcinch-0";
        // The boundary itself counts as version 6 or later. The given folder equals TMP here, so
        // the work file must land directly in it, with no subfolder added.
        QTest::newRow("exactly 6, short names")
            << 6.0f << "\\"
            << "C:\\Tools"
            << "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp"
            << "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp"
            << "C:\\Tools\\"
            << "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp\\smaller.jpg"
            << "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp";

        // Below 6: beside the program, whatever TMP says.
        QTest::newRow("5.1, program folder") << 5.1f << "/"
                                             << "/opt/tools"
                                             << "/tmp" << kNotSet << "/opt/tools/"
                                             << "/opt/tools/smaller.jpg"
                                             << "/tmp";
        // The path already ends in a separator, so AppDir stays "/" and the work file is
        // "/smaller.jpg", not "//smaller.jpg". With TMP unset, the keys folder is empty.
        QTest::newRow("5.1, root") << 5.1f << "/"
                                   << "/" << kNotSet << kNotSet << "/"
                                   << "/smaller.jpg"
                                   << "";
        QTest::newRow("5.1, drive root") << 5.1f << "\\"
                                         << "D:\\" << kNotSet << kNotSet << "D:\\"
                                         << "D:\\smaller.jpg"
                                         << "";
        // Just below the boundary, so 5.99 must not be rounded up to 6. The keys folder still
        // comes from TMP, escaped, although the work file does not.
        QTest::newRow("5.99, Windows folder") << 5.99f << "\\"
                                              << "C:\\Tools"
                                              << "C:\\TE~1" << kNotSet << "C:\\Tools\\"
                                              << "C:\\Tools\\smaller.jpg"
                                              << "C:\\TE{~}1";
    }

    void workFileAndKeysFolder() {
        QFETCH(float, version);
        QFETCH(QString, separator);
        QFETCH(QString, appPath);
        QFETCH(QString, tmp);
        QFETCH(QString, privateFolder);
        QFETCH(QString, appDir);
        QFETCH(QString, workFile);
        QFETCH(QString, keysTempDir);
        FakeAppInfo app;
        app.path = appPath;
        FakeEnvironment environment;
        environment.version = version;
        environment.separator = separator.at(0);
        if (tmp != kNotSet)
            environment.variables.insert("TMP", tmp);
        // Rows below version 6 leave this out, as their work file must come from the program path
        // alone.
        if (privateFolder != kNotSet)
            environment.workDirectory = Result<QString>(privateFolder);

        const MainWindowState state = ComputeStartState(app, environment);

        QCOMPARE(Q(state.AppDir), appDir);
        QCOMPARE(state.OsVersion, version);
        QCOMPARE(Q(state.WorkFile), workFile);
        QCOMPARE(Q(state.KeysTempDir), keysTempDir);
        QVERIFY(state.WorkFileProblem.empty());
        // The private folder is asked for under TMP, and only where it is used.
        const QStringList expectedBases =
            version >= 6 ? QStringList{tmp == kNotSet ? QString() : tmp} : QStringList{};
        // Comparing the whole list also checks the number of requests: exactly one from version 6
        // on, with an empty base when TMP is unset, and none below it.
        QCOMPARE(environment.workDirectoryBases, expectedBases);
    }

    // Whatever the folder is called, the editor is typed exactly its name.
    void keysFolderTypesTheFolder() {
        FakeAppInfo app;
        FakeEnvironment environment;
        // Mixes characters that key notation may treat as modifiers, groups or key names with a
        // blank and a non-ASCII letter.
        const QString folder = QStringLiteral("/tmp/%x^y+z~{1}[2](3) \u00e9/pixcinch-0");
        environment.workDirectory = Result<QString>(folder);
        const MainWindowState state = ComputeStartState(app, environment);
        // Parsing the notation and reading it back as text undoes the escaping, so a character
        // left unescaped would show up as a parse error or a different text.
        const keys::ParsedKeys parsed = keys::ParseKeys(state.KeysTempDir);
        QVERIFY2(parsed.ok(), parsed.error.c_str());
        const keys::TypedText typed = keys::PlainText(parsed.strokes);
        QVERIFY(typed.ok);
        QCOMPARE(QString::fromStdString(typed.text), folder);
    }

    // A refusal must not fall back to another folder: both paths stay empty and the reason arrives
    // unchanged in WorkFileProblem. AppDir does not depend on the work folder and is still filled
    // in.
    void refusedPrivateFolderLeavesNoWorkFile() {
        FakeAppInfo app;
        FakeEnvironment environment;
        environment.variables.insert("TMP", "/tmp");
        environment.workDirectory =
            Result<QString>(Status::Failure("The work folder \"/tmp/pixcinch-0\" is a link"));

        const MainWindowState state = ComputeStartState(app, environment);

        QVERIFY(state.WorkFile.empty());
        QVERIFY(state.KeysTempDir.empty());
        QCOMPARE(Q(state.WorkFileProblem),
                 QStringLiteral("The work folder \"/tmp/pixcinch-0\" is a link"));
        QCOMPARE(Q(state.AppDir), QStringLiteral("/opt/pixcinch/"));
    }
};

QTEST_GUILESS_MAIN(StartStateTest)
#include "start_state_test.moc"
