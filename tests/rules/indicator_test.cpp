#include "rules/indicator.h"

#include <QtTest>

using pixcinch::ClassifyBytes;
using pixcinch::ClassifyPixels;
using pixcinch::FillColor;
using pixcinch::IndicatorColor;

Q_DECLARE_METATYPE(IndicatorColor)

namespace {

enum class Measure { Pixels, Bytes };

}  // namespace

Q_DECLARE_METATYPE(Measure)

class IndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        QTest::addColumn<Measure>("measure");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("red");
        QTest::addColumn<IndicatorColor>("expected");
        const auto G = IndicatorColor::Green;
        const auto Y = IndicatorColor::Yellow;
        const auto R = IndicatorColor::Red;
        const auto px = Measure::Pixels;
        const auto by = Measure::Bytes;

        // Either side of every default threshold.
        QTest::newRow("width 640") << px << 640LL << 640 << 800 << G;
        QTest::newRow("width 641") << px << 641LL << 640 << 800 << Y;
        QTest::newRow("width 800") << px << 800LL << 640 << 800 << Y;
        QTest::newRow("width 801") << px << 801LL << 640 << 800 << R;
        QTest::newRow("height 480") << px << 480LL << 480 << 600 << G;
        QTest::newRow("height 481") << px << 481LL << 480 << 600 << Y;
        QTest::newRow("height 600") << px << 600LL << 480 << 600 << Y;
        QTest::newRow("height 601") << px << 601LL << 480 << 600 << R;
        QTest::newRow("size 40000") << by << 40000LL << 40000 << 100000 << G;
        QTest::newRow("size 40001") << by << 40001LL << 40000 << 100000 << Y;
        QTest::newRow("size 100000") << by << 100000LL << 40000 << 100000 << Y;
        QTest::newRow("size 100001") << by << 100001LL << 40000 << 100000 << R;

        // Green set above red: Yellow cannot occur, above red wins.
        QTest::newRow("swapped, between") << px << 700LL << 800 << 640 << R;
        QTest::newRow("swapped, below both") << px << 600LL << 800 << 640 << G;
        QTest::newRow("swapped bytes, between") << by << 50000LL << 100000 << 40000 << R;

        QTest::newRow("equal, at") << px << 500LL << 500 << 500 << G;
        QTest::newRow("equal, above") << px << 501LL << 500 << 500 << R;

        // Thresholds read from empty texts.
        QTest::newRow("zero, 1 pixel") << px << 1LL << 0 << 0 << R;
        QTest::newRow("zero, 1 byte") << by << 1LL << 0 << 0 << R;
        QTest::newRow("zero, empty file") << by << 0LL << 0 << 0 << G;

        // A file larger than any 32-bit threshold is still compared correctly.
        QTest::newRow("5 GB file") << by << 5'000'000'000LL << 40000 << 2147483647 << R;
        QTest::newRow("negative thresholds") << px << 1LL << -10 << -5 << R;
    }

    void classify() {
        QFETCH(Measure, measure);
        QFETCH(qint64, value);
        QFETCH(int, green);
        QFETCH(int, red);
        QFETCH(IndicatorColor, expected);
        const IndicatorColor got =
            measure == Measure::Pixels
                ? ClassifyPixels(float(value), std::int16_t(green), std::int16_t(red))
                : ClassifyBytes(value, green, red);
        QCOMPARE(got, expected);
    }

    void fillColors() {
        const QColor menu(12, 34, 56);
        QCOMPARE(FillColor(IndicatorColor::Green, menu), QColor(0, 255, 0));
        QCOMPARE(FillColor(IndicatorColor::Yellow, menu), QColor(255, 255, 0));
        QCOMPARE(FillColor(IndicatorColor::Red, menu), QColor(255, 0, 0));
        QCOMPARE(FillColor(IndicatorColor::Unset, menu), menu);
    }
};

QTEST_GUILESS_MAIN(IndicatorTest)
#include "indicator_test.moc"
