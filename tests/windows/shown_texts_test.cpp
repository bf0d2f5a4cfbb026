// Every text the Qt windows show is plain text, and a file's name shows as
// it is spelled: markup in it is letters, a character that turns text round
// is written out.

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "frontends/qt/windows/common/built_controls.h"
#include "frontends/qt/windows/several/several_window.h"
#include "windows/main_window_rig.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

using Rig = MainWindowRig;

const QString kTagged = QStringLiteral("holiday <u>underlined <font color=red>red.jpg");

// A tool tip as Qt shows it: rich text when it guesses so, else as it is.
QString ShownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Shows `text` in the program's own message box and reads what it shows.
struct SeenBox {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};
SeenBox ShowInMessageBox(const QString& text) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        seen = {label->textFormat(), label->text()};
        box->accept();
    });
    QtMessageBoxes().ShowMessage(U(text), MessageCode::OkOnly, "");
    return seen;
}

void WriteNotes(const QString& path) {
    QFile notes(path);
    if (!notes.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    notes.write("shopping list");
}

}  // namespace

class ShownTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Every label and status line built from any window's table, whatever it
    // is given, shows it as plain text.
    void everyTableTextIsPlain_data() {
        QTest::addColumn<const WindowDesign*>("design");
        QTest::newRow("main") << &MainWindowDesign();
        QTest::newRow("several") << &SeveralWindowDesign();
        QTest::newRow("configure") << &ConfigureWindowDesign();
        QTest::newRow("about") << &AboutWindowDesign();
        QTest::newRow("instructions") << &InstructionsWindowDesign();
    }
    void everyTableTextIsPlain() {
        QFETCH(const WindowDesign*, design);
        QMainWindow window;
        auto* client = new QWidget(&window);
        BuiltControls controls(*design, &window, client, window.menuBar(), window.statusBar());
        int texts = 0;
        for (const ControlDesign& row : design->controls) {
            // The manual's view is rich by design, but what the program puts in it is not.
            if (auto* view = controls.get<QTextEdit>(row.name)) {
                ++texts;
                controls.SetText(row.name, U(kTagged));
                QCOMPARE(view->toPlainText(), kTagged);
            }
            auto* label = controls.get<QLabel>(row.name);
            if (!label || row.kind == ControlKind::Picture)
                continue;
            ++texts;
            controls.SetText(row.name, U(kTagged));
            QVERIFY2(label->textFormat() == Qt::PlainText, row.name.data());
            QCOMPARE(label->text(), kTagged);
        }
        QVERIFY(texts > 0);
    }

    // The message box, and the tool tips of circles, the prediction and list cells.
    void messagesAndToolTipsArePlain() {
        const QString text = kTagged + QStringLiteral("\n\nTom & Jerry.jpg");
        const SeenBox seen = ShowInMessageBox(text);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, text);

        // A prediction the editor refused tells why in the tool tip.
        Rig rig;
        rig.Open();
        rig.platform.dialog.answers = {
            U(WriteJpeg(rig.pictures.filePath(QStringLiteral("photo.jpg")), 160, 120))};
        rig.Click("cmdSelectFile");
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs);
        QVERIFY(!rig.platform.editors.predictions.empty());
        rig.platform.editors.predictions.back()->done(Status::Failure(U(kTagged)));
        const QLabel* prediction = rig.Find<QLabel>("lblPrediction");
        QCOMPARE(ShownToolTip(prediction->toolTip()), kTagged);
        QCOMPARE(prediction->accessibleDescription(), kTagged);

        IndicatorCircle circle(QStringLiteral("Original width"));
        circle.SetColor(IndicatorColor::Red, kTagged);
        QCOMPARE(ShownToolTip(circle.toolTip()), QStringLiteral("Original width: red, ") + kTagged);
        QCOMPARE(circle.accessibleDescription(), circle.accessibleName());
    }

    // A name shows as the core writes it (markup as letters, an override
    // spelled out) in the file-name label, in the refusal's message box, and
    // in the Shrink Several list's cell and tool tip.
    void namesShowAsTyped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << kTagged << kTagged;
        QTest::newRow("override") << QStringLiteral("photo\u202Egpj.exe")
                                  << QStringLiteral("photo<U+202E>gpj.exe");
        QTest::newRow("ampersand")
            << QStringLiteral("Tom & Jerry.jpg") << QStringLiteral("Tom & Jerry.jpg");
    }
    void namesShowAsTyped() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Rig rig;
        rig.Open();
        const QString path = rig.pictures.filePath(name);
        const QString shownPath = rig.pictures.filePath(shown);
        WriteNotes(path);
        rig.window->OpenPicture(path);
        rig.platform.work.FinishAll();

        const QLabel* label = rig.Find<QLabel>("lblFileName");
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), shownPath);
        QCOMPARE(rig.Messages().size(), 1);
        const QString refusal = rig.Messages().front();
        QVERIFY2(refusal.startsWith("\"" + shownPath + "\" cannot be measured."),
                 qPrintable(refusal));
        const SeenBox seen = ShowInMessageBox(refusal);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, refusal);

        SeveralWindow several(rig.platform, rig.thresholds, {U(path)});
        rig.platform.work.FinishAll();
        const QTreeWidgetItem* row =
            several.findChild<QTreeWidget*>("lstPictures")->topLevelItem(0);
        QVERIFY(row);
        QCOMPARE(row->text(0), shown);
        QVERIFY2(ShownToolTip(row->toolTip(0)).startsWith(shownPath + "\n"),
                 qPrintable(row->toolTip(0)));
    }
};

QTEST_MAIN(ShownTextsTest)
#include "shown_texts_test.moc"
