/*
 * Checks which manual the instructions window loads and what it does when none can be shown. The
 * window does this work in its constructor, so a test first lays out files in a temporary folder
 * and points FakeAppInfo at it, then builds the window and reads the view, the messages and the
 * clipboard. The fakes are declared before the window, with the clipboard ahead of
 * OrderedMessages, which keeps a reference to it.
 */
#include "frontends/qt/windows/dialogs/instructions_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "fakes/fake_platform.h"
#include "frontends/qt/qt_text.h"
#include "layout_checks.h"

using namespace pixcinch;
using pixcinch::fakes::FakeAppInfo;
using pixcinch::fakes::FakeClipboard;

namespace {

// The window must look for exactly this name; the files written by the tests are found only if
// both agree.
const QString kManual = QStringLiteral("Pixcinch Instructions.rtf");

// Records how far the clipboard had got when each message was shown.
class OrderedMessages final : public MessageBoxes {
public:
    explicit OrderedMessages(const FakeClipboard& clipboard) : m_clipboard(clipboard) {}
    struct Shown {
        QString text;
        int code;
        QString title;
        // Zero means that the message came before the clipboard was touched.
        int clearsBefore;
    };
    std::vector<Shown> shown;
    // Answers at once where a real message box would wait for a click, so building the window does
    // not block the test.
    int ShowMessage(const std::string& text, int code, const std::string& title) override {
        shown.push_back({Q(text), code, Q(title), m_clipboard.clears});
        return MessageAnswer::Ok;
    }

private:
    const FakeClipboard& m_clipboard;
};

// Comparing sizes catches a short write, and empty content still creates a file because 0 equals
// 0. The file is closed when the function returns, so the window finds the bytes already on disk.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Plain text drops the formatting and separates paragraphs with a line break, so tests compare
// words and not rich-text codes.
QString Shown(const QWidget& window) {
    return window.findChild<QTextEdit*>("RichTextBox1")->toPlainText();
}

}  // namespace

class InstructionsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsManualBesideProgram();
    void showsShippedManual();
    void prefersTheInstalledManual();
    void fallsBackWhenManualCannotBeShown_data();
    void fallsBackWhenManualCannotBeShown();
    void manualPath_data();
    void manualPath();
};

void InstructionsWindowTest::showsManualBesideProgram() {
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(kManual), "{\\rtf1\\ansi {\\b Welcome}\\par Pick a photo.}"));
    FakeAppInfo app;
    app.path = U(dir.path());
    FakeClipboard clipboard;
    OrderedMessages messages(clipboard);

    InstructionsWindow window(app, messages, clipboard);
    // The braces limit bold to "Welcome", and \par ends the paragraph, which becomes the line
    // break. The space after \par only ends the control word and is not part of the text.
    QCOMPARE(Shown(window), QStringLiteral("Welcome\nPick a photo."));
    QVERIFY(messages.shown.empty());
    // The test does not set this text: it is what the fake clipboard starts with, so finding it
    // shows that nothing was copied.
    QCOMPARE(Q(clipboard.text), QStringLiteral("(untouched)"));
    QCOMPARE(clipboard.clears, 0);

    auto* view = window.findChild<QTextEdit*>("RichTextBox1");
    QVERIFY(view->isReadOnly());
    QCOMPARE(window.windowTitle(), QStringLiteral("Instructions"));
    QCOMPARE(pixcinch::testing::ClippedLabels(window), QStringList());
    QVERIFY(window.rect().contains(window.findChild<QPushButton*>("cmdExit")->geometry()));
    QVERIFY(window.rect().contains(view->geometry()));

    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void InstructionsWindowTest::showsShippedManual() {
    const QString binDir = qEnvironmentVariable("PIXCINCH_BIN_DIR");
    // The manual is put in place by the build, so a run without it is skipped and not counted as a
    // failure.
    if (binDir.isEmpty() || !QFile::exists(QDir(binDir).filePath(kManual)))
        QSKIP("the manual has not been placed beside the programs of this build");
    FakeAppInfo app;
    app.path = U(binDir);
    FakeClipboard clipboard;
    OrderedMessages messages(clipboard);

    InstructionsWindow window(app, messages, clipboard);
    QVERIFY(messages.shown.empty());
    QVERIFY(Shown(window).startsWith(QStringLiteral("Pixcinch Instructions")));
    QCOMPARE(clipboard.clears, 0);

    // Long enough to scroll, and opened at its beginning.
    window.show();
    // The scroll bar's range follows from the laid-out size of the text, so it is read only once
    // the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto* view = window.findChild<QTextEdit*>("RichTextBox1");
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

// Installed, the program lives in bin/ and its manual in the data folder; a
// copy beside the program (the build tree's) is only the second choice.
void InstructionsWindowTest::prefersTheInstalledManual() {
    QTemporaryDir root;
    const QString bin = root.filePath("usr/bin");
    // The data folder is given relative to the program's folder. cleanPath resolves any ".." in
    // the joined path, so the prefix check on the next line compares real locations and confirms
    // that the test writes inside its temporary tree.
    const QString data = QDir::cleanPath(bin + '/' + Q(AppInfo::DataDirFromAppPath()));
    QVERIFY(data.startsWith(root.path() + "/usr/"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(data));
    // The two manuals differ in their words, which is how the test can tell which one was opened.
    QVERIFY(Write(QDir(data).filePath(kManual), "{\\rtf1 Installed manual}"));
    QVERIFY(Write(QDir(bin).filePath(kManual), "{\\rtf1 Manual beside the program}"));
    FakeAppInfo app;
    app.path = U(bin);
    FakeClipboard clipboard;
    OrderedMessages messages(clipboard);

    InstructionsWindow window(app, messages, clipboard);
    QCOMPARE(Shown(window), QStringLiteral("Installed manual"));
    QVERIFY(messages.shown.empty());
}

void InstructionsWindowTest::fallsBackWhenManualCannotBeShown_data() {
    QTest::addColumn<QString>("kind");  // what lies at the manual's path
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << "nothing" << QByteArray();
    QTest::newRow("not rich text") << "file" << QByteArray("Pixcinch manual\nStep 1\n");
    // Two groups are opened and neither is closed, as in a file that was only partly copied.
    QTest::newRow("unbalanced braces") << "file" << QByteArray("{\\rtf1 cut short {\\b here");
    QTest::newRow("empty file") << "file" << QByteArray("");
    // Something does exist at the path here, so asking whether it exists is not enough to decide
    // that the manual can be read.
    QTest::newRow("a folder of that name") << "folder" << QByteArray();
}

void InstructionsWindowTest::fallsBackWhenManualCannotBeShown() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(kManual);
    // For "nothing" neither branch runs and the folder stays empty.
    if (kind == "file")
        QVERIFY(Write(path, content));
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(kManual));
    FakeAppInfo app;
    app.path = U(dir.path());
    FakeClipboard clipboard;
    OrderedMessages messages(clipboard);

    InstructionsWindow window(app, messages, clipboard);

    QCOMPARE(messages.shown.size(), std::size_t(1));
    // All five cases give the same message, even when a file is there but cannot be shown.
    QCOMPARE(messages.shown[0].text, QStringLiteral("Pixcinch Instructions.rtf file missing!"));
    QCOMPARE(messages.shown[0].code, 0);
    QCOMPARE(messages.shown[0].title, QStringLiteral("Pixcinch"));
    // With the single clear counted below, this fixes the order: the user is told first, and the
    // clipboard is changed afterwards.
    QCOMPARE(messages.shown[0].clearsBefore, 0);
    QCOMPARE(Shown(window), QStringLiteral("Please download instructions ---> url on clipboard"));
    QCOMPARE(clipboard.clears, 1);
    // The host is a macro holding a string literal, joined to its neighbours at compile time. The
    // space in the file name has to appear as %20 in the address.
    QCOMPARE(Q(clipboard.text), QStringLiteral("https://" PIXCINCH_DOWNLOAD_HOST
                                               "/Pixcinch/Pixcinch%20Instructions.rtf"));
    // The user's file is only read, never replaced.
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void InstructionsWindowTest::manualPath_data() {
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/opt/pixcinch"
                            << "/opt/pixcinch/Pixcinch Instructions.rtf";
    // The root already ends in a separator, so no second one may be added.
    QTest::newRow("file-system root") << "/"
                                      << "/Pixcinch Instructions.rtf";
    // The same holds for a path ending in a backslash, which must be kept as it is and not turned
    // into a slash.
    QTest::newRow("drive root") << "D:\\"
                                << "D:\\Pixcinch Instructions.rtf";
}

void InstructionsWindowTest::manualPath() {
    QFETCH(QString, appPath);
    QFETCH(QString, expected);
    // ManualPath is static and works on the text alone, so the drive row can run on a system
    // without drive letters.
    QCOMPARE(InstructionsWindow::ManualPath(appPath), expected);
}

QTEST_MAIN(InstructionsWindowTest)
#include "instructions_window_test.moc"
