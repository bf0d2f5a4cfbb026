/*
 * Feeds filter strings of description and pattern pairs, joined by "|", through QtNameFilters and
 * compares the resulting list. Qt runs nameFilters once for each row that nameFilters_data adds.
 */
#include <QtTest>

#include "core/windows/main/main_presenter.h"
#include "frontends/qt/platform/qt_services.h"

using namespace pixcinch;

// The file dialog's filter, turned into the name filters Qt's dialog takes.
class NameFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void nameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // The description already shows its pattern, so it must come back as it is and not as "jpg
        // files (*.jpg) (*.jpg)".
        QTest::newRow("pattern in the description")
            << "jpg files (*.jpg)|*.jpg" << QStringList{"jpg files (*.jpg)"};
        QTest::newRow("pattern added") << "Pictures|*.jpg" << QStringList{"Pictures (*.jpg)"};
        QTest::newRow("several patterns")
            << "JPEG|*.jpg;*.jpeg" << QStringList{"JPEG (*.jpg *.jpeg)"};
        QTest::newRow("two pairs")
            << "jpg files (*.jpg)|*.jpg|All|*.*" << QStringList{"jpg files (*.jpg)", "All (*.*)"};
        QTest::newRow("the open dialog's")
            << QString::fromLatin1(kOpenFileFilter)
            << QStringList{
                   "Pictures (*.jpg *.jpeg *.jpe *.jfif *.heic *.heif *.hif *.png *.webp *.avif)",
                   "jpg files (*.jpg)", "JPEG pictures (*.jpg *.jpeg *.jpe *.jfif)"};
        QTest::newRow("empty") << "" << QStringList{};
        // A description with no "|" after it makes no pair and gives no name filter.
        QTest::newRow("pattern missing") << "Pictures" << QStringList{};
    }

    void nameFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(QtNameFilters(filter), expected);
    }
};

// Starts without a GUI application object, so the test needs no display.
QTEST_GUILESS_MAIN(NameFiltersTest)
#include "name_filters_test.moc"
