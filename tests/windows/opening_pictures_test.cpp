// Opening a picture the ways people do besides Select File: named on the
// command line, or dropped onto the main window.

#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "windows/main_window_rig.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

// The main window, open, as a picture arrives by the command line or a drop.
struct Rig : MainWindowRig {
    // The base class name is needed because Open(const QString&) below hides the Open() that takes
    // no argument.
    Rig() { MainWindowRig::Open(); }

    // Drags the data in and drops it, as the window system delivers a drop.
    void Drop(const QMimeData& data) {
        const QPoint where = window->rect().center();
        QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        // Sending events directly skips the rule that a drop follows only an accepted drag, so the
        // acceptance is checked here. A failed QVERIFY returns from Drop alone, and the calling
        // test then runs on to its own checks.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // The tests read labels and messages as soon as Drop returns, so the pending work has to
        // be finished first.
        platform.work.FinishAll();
    }
    void Open(const QString& path) {
        window->OpenPicture(path);
        platform.work.FinishAll();
    }
};

}  // namespace

class OpeningPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void droppingOneJpegMeasuresItAndStartsARun() {
        Rig rig;
        // Any JPEG name, in any letter case.
        const QString photo = WriteJpeg(rig.pictures.filePath("Holiday Photo.JPEG"), 801, 601);
        QFile::copy(photo, rig.WorkFile());  // left over from an earlier run
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(photo)});

        rig.Drop(data);

        QVERIFY(rig.Messages().isEmpty());
        QVERIFY(rig.platform.dialog.shown.empty());
        QCOMPARE(Q(rig.platform.dialog.FileName()), photo);
        QCOMPARE(rig.Text("lblFileName"), photo);
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
        QCOMPARE(rig.Text("lblHeight"), QStringLiteral("601"));
        QVERIFY(!QFile::exists(rig.WorkFile()));
        QVERIFY(rig.window->IsShrinking());
        QCOMPARE(rig.platform.editors.started.size(), std::size_t(1));
        rig.platform.fakeClock.Advance(4'000);
        QCOMPARE(rig.Records().value(2), photo);
        QVERIFY(rig.window->findChild<QPushButton*>("cmdResize")->isEnabled());
        QVERIFY(rig.window->findChild<QPushButton*>("cmdSaveAs")->isEnabled());
        // As after Select File, the save dialog will show the same filter.
        QCOMPARE(Q(rig.platform.dialog.Filter()), QLatin1String(kOpenFileFilter));
    }

    void dropsOfAnythingElseChangeNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a GIF") << "gif"
                               << "is not a picture file";
        QTest::newRow("a folder with a JPEG name") << "folder"
                                                   << "is not a picture file";
        QTest::newRow("a web address") << "web"
                                       << "is not a file on this computer";
        QTest::newRow("plain text") << "text"
                                    << "Only a picture can be dropped here";
    }
    void dropsOfAnythingElseChangeNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        Rig rig;
        const QString first = WriteJpeg(rig.pictures.filePath("first.jpg"), 640, 480);
        rig.Open(first);
        const QString stale = WriteJpeg(rig.pictures.filePath("stale.jpg"), 10, 10);
        QFile::copy(stale, rig.WorkFile());
        const int runs = int(rig.platform.editors.started.size());

        QMimeData data;
        if (kind == "gif") {
            // Pixcinch does not open GIFs, whatever the file holds.
            const QString gif = rig.pictures.filePath("picture.gif");
            QImage(20, 20, QImage::Format_RGB32).save(gif, "PNG");
            data.setUrls({QUrl::fromLocalFile(gif)});
        } else if (kind == "folder") {
            QDir(rig.pictures.path()).mkdir("album.jpg");
            data.setUrls({QUrl::fromLocalFile(rig.pictures.filePath("album.jpg"))});
        } else if (kind == "web") {
            data.setUrls({QUrl("https://example.org/photo.jpg")});
        } else {
            data.setText(first);
        }
        rig.Drop(data);

        QCOMPARE(rig.Messages().size(), 1);
        QVERIFY2(rig.Messages().front().contains(said), qPrintable(rig.Messages().front()));
        QCOMPARE(Q(rig.platform.dialog.FileName()), first);
        QCOMPARE(rig.Text("lblFileName"), first);
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("640"));
        QCOMPARE(int(rig.platform.editors.started.size()), runs);
        QVERIFY(rig.window->IsShrinking());
        QVERIFY(QFile::exists(rig.WorkFile()));
    }

    // Several files dropped open the Shrink Several Pictures window over the
    // main window with all of them, each measured, one that is no picture
    // greyed with its reason; the main window's picture stays.
    void droppingSeveralFilesOpensTheSeveralWindow() {
        Rig rig;
        const QString first = WriteJpeg(rig.pictures.filePath("first.jpg"), 640, 480);
        rig.Open(first);
        const QString a = WriteJpeg(rig.pictures.filePath("a.jpg"), 801, 601);
        const QString b = WriteJpeg(rig.pictures.filePath("b.jpeg"), 300, 200);
        const QString notes = rig.pictures.filePath("notes.jpg");
        QFile text(notes);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("shopping list");
        // Closing writes the buffered text to disk before the drop reads the file.
        text.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(notes)});

        rig.Drop(data);
        // The window opens once the drop has ended, modal over the main window.
        QStringList rows;
        bool greyed = false;
        // The lambda waits for the event loop, which QTRY_VERIFY below runs. A check that fails
        // inside it leaves only the lambda; rows then stays empty and the wait below fails too.
        QTimer::singleShot(0, [&] {
            auto* several = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(several);
            QCOMPARE(several->objectName(), QStringLiteral("frmSeveral"));
            // The call in Drop came before this window opened, so the measuring that the window
            // asks for needs finishing again.
            rig.platform.work.FinishAll();
            auto* list = several->findChild<QTreeWidget*>("lstPictures");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1) +
                            " " + list->topLevelItem(i)->text(2);
            // Rows keep the order of the dropped files, so index 2 is notes.jpg. Greyed here means
            // drawn in the palette's disabled text colour.
            greyed = list->topLevelItem(2)->foreground(0).color() ==
                     list->palette().color(QPalette::Disabled, QPalette::Text);
            several->reject();
        });
        QTRY_VERIFY(!rows.isEmpty());

        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringLiteral("a.jpg 801 601"));
        QCOMPARE(rows[1], QStringLiteral("b.jpeg 300 200"));
        QVERIFY2(rows[2].startsWith("notes.jpg "), qPrintable(rows[2]));
        QVERIFY(greyed);
        // The bad file is reported in its own row, so the main window shows no message for it.
        QVERIFY(rig.Messages().isEmpty());
        QCOMPARE(Q(rig.platform.dialog.FileName()), first);
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("640"));
    }

    // A picture named on the command line that cannot be used is reported
    // exactly as the same choice in the open dialog would be.
    void anUnusablePathGetsTheMessagesOfSelectFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.jpg";
        QTest::newRow("not a picture") << "notes.jpg";
    }
    void anUnusablePathGetsTheMessagesOfSelectFile() {
        QFETCH(QString, name);
        Rig opened;
        const QString path = opened.pictures.filePath(name);
        // Only this row writes a file; for missing.jpg the path stays without one. Leaving the
        // block destroys the QFile, which closes it before the path is opened.
        if (name == "notes.jpg") {
            QFile notes(path);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("shopping list");
        }
        opened.Open(path);

        // The second rig is given the path in the first rig's folder, so messages that name the
        // file can match word for word.
        Rig chosen;
        chosen.platform.dialog.answers = {U(path)};
        chosen.window->findChild<QPushButton*>("cmdSelectFile")->click();
        chosen.platform.work.FinishAll();

        // Two empty lists would compare equal, so the first must be shown to hold something.
        QVERIFY(!opened.Messages().isEmpty());
        QCOMPARE(opened.Messages(), chosen.Messages());
        QVERIFY(opened.platform.editors.started.empty());
        QVERIFY(opened.Text("lblWidth").isEmpty());
        QCOMPARE(opened.Text("lblFileName"), chosen.Text("lblFileName"));
        QVERIFY(!opened.window->findChild<QPushButton*>("cmdResize")->isEnabled());
    }
};

QTEST_MAIN(OpeningPicturesTest)
#include "opening_pictures_test.moc"
