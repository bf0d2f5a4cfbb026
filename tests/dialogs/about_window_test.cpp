/*
 * Drives the about window through its widgets, with fakes standing in for the launcher, the search
 * for a system information tool and the message boxes. The tests find controls by object name,
 * then compare the texts shown, press keys or click, and read what the fakes recorded. The fakes
 * are declared before the window that is given them, so they outlive it.
 */
#include "frontends/qt/windows/dialogs/about_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "fakes/fake_platform.h"
#include "layout_checks.h"

using namespace pixcinch;
using pixcinch::fakes::FakeLauncher;
using pixcinch::fakes::FakeMessageBoxes;
using pixcinch::fakes::FakeSystemInfoTool;

namespace {

// A missing label yields a text naming it, so the comparison fails with a readable message instead
// of following a null pointer.
QString LabelText(const QWidget& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

}  // namespace

// Qt Test runs the private slots as tests, except that systemInfo_data only supplies the rows for
// systemInfo. Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void texts();
    void noticeBreaksLinesWithCarriageReturnsAlone();
    void okIsDefaultAndCancel();
    void systemInfo_data();
    void systemInfo();
};

void AboutWindowTest::texts() {
    FakeLauncher launcher;
    FakeSystemInfoTool systemInfo;
    FakeMessageBoxes messages;
    AboutWindow window(launcher, systemInfo, messages);

    QCOMPARE(window.windowTitle(), QStringLiteral("About Pixcinch"));
    QCOMPARE(LabelText(window, "lblTitle"), QStringLiteral("Pixcinch"));
    // The version macro has to be a string literal, because it is joined to the text before it at
    // compile time.
    QCOMPARE(LabelText(window, "lblVersion"), QStringLiteral("Version " PIXCINCH_PROJECT_VERSION));
    QCOMPARE(LabelText(window, "lblDescription"),
             QStringLiteral("This program is designed to shrink JPG pictures for emailing."));
    QVERIFY(LabelText(window, "lblDisclaimer").startsWith(QStringLiteral("Copyright")));
    QVERIFY(LabelText(window, "Label1").contains(QLatin1Char('@')));
    QVERIFY(!window.findChild<QLabel*>("picIcon")->pixmap().isNull());
    QCOMPARE(pixcinch::testing::ClippedLabels(window), QStringList());
    // Merely building the window must neither show a message nor start a program.
    QVERIFY(messages.shown.empty());
    QVERIFY(launcher.launched.empty());

    // One family of letters throughout, as the system resolves it.
    QSet<QString> families;
    // QFontInfo reports the font really used, not the one requested. Unnamed widgets are skipped,
    // and so is picIcon, which holds a picture.
    for (const QWidget* text : window.findChildren<QWidget*>())
        if (qobject_cast<const QLabel*>(text) || qobject_cast<const QPushButton*>(text))
            if (!text->objectName().isEmpty() && text->objectName() != "picIcon")
                families << QFontInfo(text->font()).family();
    QCOMPARE(families.size(), 1);
}

void AboutWindowTest::noticeBreaksLinesWithCarriageReturnsAlone() {
    const QString notice = AboutWindow::NoticeText();
    QVERIFY(!notice.contains(QLatin1Char('\n')));
    const QStringList lines = notice.split(QChar(13));
    // Guards the fixed indexes below, as a failed QVERIFY leaves the function.
    QVERIFY(lines.size() >= 5);
    // Three paragraphs, an empty line after each of the first two.
    QVERIFY(!lines[0].isEmpty());
    QVERIFY(lines[1].isEmpty());
    QVERIFY(!lines[2].isEmpty());
    QVERIFY(lines[3].isEmpty());
    QVERIFY(!lines[4].isEmpty());
    // QString() equals any empty string, so this counts empty lines. A carriage return at the very
    // end would add a third and fail.
    QCOMPARE(lines.count(QString()), 2);

    FakeLauncher launcher;
    FakeSystemInfoTool systemInfo;
    FakeMessageBoxes messages;
    AboutWindow window(launcher, systemInfo, messages);
    const auto* label = window.findChild<QLabel*>("lblShareware");
    // The label shows the same lines joined by line feeds, while its accessible description keeps
    // the raw notice with its carriage returns.
    QCOMPARE(label->text(), lines.join(QLatin1Char('\n')));
    QCOMPARE(label->accessibleDescription(), notice);
}

void AboutWindowTest::okIsDefaultAndCancel() {
    FakeLauncher launcher;
    FakeSystemInfoTool systemInfo;
    FakeMessageBoxes messages;
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Each key closes the window, so each gets a new one.
        AboutWindow window(launcher, systemInfo, messages);
        QVERIFY(window.findChild<QPushButton*>("cmdOK")->isDefault());
        window.show();
        // Showing a window is asynchronous; the key is sent only once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key(key));
        // On failure the key is printed in hexadecimal, for example 1000000 for Escape.
        QVERIFY2(!window.isVisible(), qPrintable(QString::number(key, 16)));
    }
    QVERIFY(launcher.launched.empty());
}

// A launch is counted even when it fails, so the last row expects one launch and a message. With
// no tool found, the starts value plays no part.
void AboutWindowTest::systemInfo_data() {
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("launches");
    QTest::addColumn<bool>("refused");
    QTest::newRow("found and started") << true << true << 1 << false;
    QTest::newRow("none found") << false << true << 0 << true;
    QTest::newRow("found but will not start") << true << false << 1 << true;
}

void AboutWindowTest::systemInfo() {
    QFETCH(bool, found);
    QFETCH(bool, starts);
    QFETCH(int, launches);
    QFETCH(bool, refused);
    FakeLauncher launcher;
    if (!starts)
        launcher.result = Status::Failure("permission denied");
    FakeSystemInfoTool systemInfo;
    if (found)
        systemInfo.program = std::string("/usr/bin/hardinfo");
    FakeMessageBoxes messages;
    AboutWindow window(launcher, systemInfo, messages);
    window.show();

    QTest::mouseClick(window.findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);

    // QCOMPARE needs both sides to have the same type, hence the cast from the container's size.
    QCOMPARE(int(launcher.launched.size()), launches);
    // The first entry is read only when a launch is expected, as the list is otherwise empty.
    if (launches) {
        QCOMPARE(launcher.launched[0].program, std::string("/usr/bin/hardinfo"));
        QVERIFY(launcher.launched[0].arguments.empty());
    }
    if (refused) {
        QCOMPARE(messages.shown.size(), std::size_t(1));
        // Both failures give this one text; the launcher's own "permission denied" is not shown.
        QCOMPARE(messages.shown[0].text,
                 std::string("System Information Is Unavailable At This Time"));
        QCOMPARE(messages.shown[0].code, 0);
    } else {
        QVERIFY(messages.shown.empty());
    }
    // Whatever the outcome, the button leaves the window open.
    QVERIFY(window.isVisible());
}

QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
