// The Shrink Several Pictures window in Qt over fake services: it can be made
// larger, its list taking the room while the controls below keep to the
// bottom; a picture that cannot be read leaves the numbers in view with their
// headings whole and its reason in a tool tip; Delete removes rows.

#include "frontends/qt/windows/several/several_window.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QtTest>

#include "windows/main_window_rig.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

struct Rig : MainWindowRig {
    std::unique_ptr<SeveralWindow> several;

    // Two photos and a file that is no picture.
    void Open() {
        const QStringList names{WriteJpeg(pictures.filePath("first.jpg"), 1920, 1280),
                                WriteJpeg(pictures.filePath("second.jpg"), 800, 600),
                                pictures.filePath("unreadable.jpg")};
        QFile junk(names.last());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is no picture at all");
        junk.close();
        std::vector<std::string> paths;
        for (const QString& name : names)
            paths.push_back(U(name));
        several = std::make_unique<SeveralWindow>(platform, thresholds, paths);
        several->show();
        QVERIFY(QTest::qWaitForWindowExposed(several.get()));
        platform.work.FinishAll();
    }
    template <typename T>
    T* Find(const char* name) const {
        T* found = several->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QTreeWidget* List() const { return Find<QTreeWidget>("lstPictures"); }
    // Answers every prediction asked for: a megabyte per percent squared.
    void Predict() {
        auto& asked = platform.editors.predictions;
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (!asked[i]->cancelled && asked[i]->done)
                std::exchange(asked[i]->done, nullptr)(
                    PredictedRun{asked[i]->percent * 10,
                                 asked[i]->percent * 7,
                                 std::int64_t(1'000'000) * asked[i]->percent * asked[i]->percent,
                                 {}});
    }
    // Where a control is within the window.
    QRect InWindow(QWidget* control) const {
        return QRect(control->mapTo(several.get(), QPoint(0, 0)), control->size());
    }
};

}  // namespace

class SeveralWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theListTakesTheRoomAWindowMadeLargerGains() {
        Rig rig;
        rig.Open();
        QWidget& window = *rig.several;
        QVERIFY(window.minimumSize() != window.maximumSize());
        QTreeWidget* list = rig.List();
        QPushButton* close = rig.Find<QPushButton>("cmdClose");
        const QRect listBefore = rig.InWindow(list);
        const QRect closeBefore = rig.InWindow(close);
        const int nameBefore = list->columnWidth(0);
        const QSize before = window.size();

        window.resize(before + QSize(300, 200));
        QTRY_COMPARE(window.size(), before + QSize(300, 200));
        QCOMPARE(rig.InWindow(list).size(), listBefore.size() + QSize(300, 200));
        QCOMPARE(rig.InWindow(close).topLeft(), closeBefore.topLeft() + QPoint(300, 200));
        QCOMPARE(rig.InWindow(rig.Find<QPushButton>("cmdAdd")).top(), closeBefore.top() + 200);
        // The columns fill the wider list, the names' among them growing.
        int sum = 0;
        for (int column = 0; column < list->columnCount(); ++column)
            sum += list->columnWidth(column);
        QCOMPARE(sum, list->viewport()->width());
        QVERIFY(list->columnWidth(0) > nameBefore);

        // Smaller than designed, the list gives up height down to a few rows
        // and the buttons stay in the window.
        window.resize(before - QSize(0, 80));
        QTRY_COMPARE(window.size(), before - QSize(0, 80));
        QCOMPARE(rig.InWindow(list).height(), listBefore.height() - 80);
        QVERIFY(window.rect().contains(rig.InWindow(close)));
        QVERIFY(window.minimumHeight() > 0 && window.minimumHeight() < before.height() - 80);
    }

    void aLongReasonLeavesTheNumbersInViewAndShowsInATip() {
        Rig rig;
        rig.Open();
        QTreeWidget* list = rig.List();
        QCOMPARE(list->topLevelItemCount(), 3);
        QTreeWidgetItem* bad = list->topLevelItem(2);
        QTreeWidgetItem* good = list->topLevelItem(0);
        QCOMPARE(good->text(1), QStringLiteral("1920"));
        int sum = 0;
        for (int column = 0; column < list->columnCount(); ++column) {
            sum += list->columnWidth(column);
            // Every heading whole, and every number.
            QVERIFY2(list->columnWidth(column) >= list->header()->sectionSizeHint(column),
                     qPrintable(list->headerItem()->text(column)));
            const int number = list->fontMetrics().horizontalAdvance(good->text(column));
            if (column > 0)
                QVERIFY(list->columnWidth(column) > number);
        }
        QVERIFY2(sum <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(sum).arg(list->viewport()->width())));
        // The text that did not fit is whole in the tip of its cell.
        QString reason;
        for (int column = 1; column < list->columnCount(); ++column)
            if (bad->text(column).size() > reason.size())
                reason = bad->text(column);
        QVERIFY(reason.size() > 20);
        bool tipped = false;
        for (int column = 1; column < list->columnCount(); ++column)
            tipped = tipped || (bad->text(column) == reason &&
                                bad->toolTip(column).contains(reason.toHtmlEscaped()));
        QVERIFY(tipped);
    }

    // A total that grows longer than its label was laid out for is shown whole.
    void aLongerTotalWidensItsLabel() {
        Rig rig;
        rig.Open();
        rig.Predict();
        auto* limit = rig.Find<QLineEdit>("txtLimit");
        limit->setFocus();
        QTest::keyClicks(limit, "0,001");
        for (int i = 0; i < 10; ++i)
            rig.Predict();
        auto* total = rig.Find<QLabel>("lblTotal");
        QVERIFY2(total->text().contains("over the limit"), qPrintable(total->text()));
        QVERIFY2(total->width() >= total->sizeHint().width(),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(total->width()).arg(total->sizeHint().width())));
        QVERIFY(rig.several->rect().contains(rig.InWindow(total)));
    }

    // A row's thumbnail is the editor's pixels beside its name, asked for at
    // the room the row keeps for it; rows without one keep that room too.
    void aRowShowsItsThumbnailBesideItsName() {
        Rig rig;
        rig.Open();
        auto& asked = rig.platform.pictures.previews;
        QCOMPARE(asked.size(), std::size_t(2));  // the two that could be measured
        const int side = asked[0]->maxWidth;
        QCOMPARE(asked[0]->maxHeight, side);
        QVERIFY(side >= 48);
        RgbPicture green{side, side / 2, {}};
        for (int i = 0; i < side * (side / 2); ++i)
            green.rgb.insert(green.rgb.end(), {10, 200, 30});
        asked[0]->done(green);

        const auto decoration = [&](int row) {
            return rig.List()->topLevelItem(row)->data(0, Qt::DecorationRole).value<QPixmap>();
        };
        const QImage shown = decoration(0).toImage();
        QCOMPARE(shown.pixel(shown.rect().center()), qRgb(10, 200, 30));
        QCOMPARE(QColor::fromRgba(shown.pixel(0, 0)).alpha(), 0);  // centred, the rest left clear
        QCOMPARE(decoration(1).deviceIndependentSize(), decoration(0).deviceIndependentSize());
        QCOMPARE(QColor::fromRgba(decoration(1).toImage().pixel(side / 2, side / 2)).alpha(), 0);
    }

    void deleteInTheListRemovesTheSelectedRows() {
        Rig rig;
        rig.Open();
        QTreeWidget* list = rig.List();
        list->setFocus();
        list->topLevelItem(1)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("unreadable.jpg"));
        // Nothing selected: the presenter says what to do, as for the button.
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(rig.Messages().last(),
                 QStringLiteral("Select the pictures to remove from the list first."));
    }

    // In a text box Ctrl+V pastes text, as everywhere; in the list it is
    // the window's Paste, which here finds a copied file to add.
    void ctrlVPastesTextInABoxAndPicturesElsewhere() {
        Rig rig;
        rig.Open();
        rig.platform.clip.holding.files = {
            U(WriteJpeg(rig.pictures.filePath("third.jpg"), 64, 48))};
        const int rows = rig.List()->topLevelItemCount();
        auto* side = rig.Find<QLineEdit>("txtSide");
        side->setFocus();
        QTest::keyClick(side, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rig.List()->topLevelItemCount(), rows);
        rig.List()->setFocus();
        QTest::keyClick(rig.List(), Qt::Key_V, Qt::ControlModifier);
        rig.platform.work.FinishAll();
        QCOMPARE(rig.List()->topLevelItemCount(), rows + 1);
    }
};

QTEST_MAIN(SeveralWindowTest)
#include "several_window_test.moc"
