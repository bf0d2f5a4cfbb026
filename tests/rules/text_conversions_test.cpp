#include "rules/text_conversions.h"

#include <QtTest>
#include <limits>
#include <optional>

using pixcinch::FormatDigits;
using pixcinch::IntWidth;
using pixcinch::ParseWhole;
using pixcinch::PercentLabel;

Q_DECLARE_METATYPE(IntWidth)

namespace {

// Stands for "does not fit" in the table; no width holds it.
constexpr qint64 kNoFit = std::numeric_limits<qint64>::min();

}  // namespace

class TextConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void parseWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<IntWidth>("width");
        QTest::addColumn<qint64>("expected");
        const IntWidth w16 = IntWidth::Bits16;
        const IntWidth w32 = IntWidth::Bits32;

        // How a stored or typed text is read.
        QTest::newRow("trailing unit") << "640px" << w16 << qint64(640);
        QTest::newRow("empty") << "" << w16 << qint64(0);
        QTest::newRow("blank inside") << "6 40" << w16 << qint64(640);
        QTest::newRow("tab and line feed inside") << "\t6\n4 0\n" << w16 << qint64(640);
        QTest::newRow("leading zero") << "0640" << w16 << qint64(640);
        QTest::newRow("plus sign") << "+7" << w16 << qint64(7);
        QTest::newRow("blank after sign") << "- 5" << w16 << qint64(-5);
        QTest::newRow("no number") << "abc" << w16 << qint64(0);
        QTest::newRow("sign only") << "-" << w16 << qint64(0);
        QTest::newRow("second sign stops") << "5-3" << w16 << qint64(5);
        QTest::newRow("second point stops") << "1.2.3" << w16 << qint64(1);
        QTest::newRow("decimal comma stops") << "1,5" << w16 << qint64(1);
        QTest::newRow("C hex prefix is not read") << "0x10" << w16 << qint64(0);
        QTest::newRow("infinity is no number") << "inf" << w16 << qint64(0);
        QTest::newRow("NaN is no number") << "nan" << w16 << qint64(0);
        QTest::newRow("non-ASCII digit stops") << "\uFF16\uFF14\uFF10" << w16 << qint64(0);
        QTest::newRow("non-ASCII after digits") << "12\u20AC" << w16 << qint64(12);

        // Rounding: nearest, halves to the even neighbour.
        QTest::newRow("12.5 to even") << "12.5" << w16 << qint64(12);
        QTest::newRow("13.5 to even") << "13.5" << w16 << qint64(14);
        QTest::newRow("-2.5 to even") << "-2.5" << w16 << qint64(-2);
        QTest::newRow("12.51 up") << "12.51" << w16 << qint64(13);
        QTest::newRow("bare fraction") << ".5" << w16 << qint64(0);
        QTest::newRow("point without fraction") << "5." << w16 << qint64(5);

        // Exponents.
        QTest::newRow("exponent") << "1e3" << w16 << qint64(1000);
        QTest::newRow("fraction and exponent") << "1.5e1" << w16 << qint64(15);
        QTest::newRow("D exponent") << "2D2" << w16 << qint64(200);
        QTest::newRow("negative exponent") << "25e-1" << w16 << qint64(2);
        QTest::newRow("exponent without digits") << "7e" << w16 << qint64(7);
        QTest::newRow("vanishing exponent") << "1e-400" << w16 << qint64(0);

        // Hexadecimal and octal, either letter case.
        QTest::newRow("&H") << "&H280" << w16 << qint64(640);
        QTest::newRow("&h") << "&h280" << w16 << qint64(640);
        QTest::newRow("&H lower digits") << "&Hff" << w16 << qint64(255);
        QTest::newRow("&O") << "&O1200" << w16 << qint64(640);
        QTest::newRow("&o stops at 8") << "&o178" << w16 << qint64(15);
        QTest::newRow("&H without digits") << "&H" << w16 << qint64(0);

        // &H and &O digits are a bit pattern: 16-bit when it fits, else 32-bit;
        // a trailing & asks for 32 bits, a trailing % for 16.
        QTest::newRow("&HFFFF is -1") << "&HFFFF" << w16 << qint64(-1);
        QTest::newRow("&hab56 wraps") << "&hab56" << w16 << qint64(-21674);
        QTest::newRow("&H7FFF") << "&H7FFF" << w16 << qint64(32767);
        QTest::newRow("&H8000") << "&H8000" << w16 << qint64(-32768);
        QTest::newRow("&O177777 is -1") << "&O177777" << w16 << qint64(-1);
        QTest::newRow("leading zeros do not widen") << "&H0000FFFF" << w32 << qint64(-1);
        QTest::newRow("&H10000 is 32-bit") << "&H10000" << w32 << qint64(65536);
        QTest::newRow("&H10000 too wide for 16") << "&H10000" << w16 << kNoFit;
        QTest::newRow("&HFFFFFFFF is -1") << "&HFFFFFFFF" << w32 << qint64(-1);
        QTest::newRow("&H80000000") << "&H80000000" << w32 << qint64(-2147483648LL);
        QTest::newRow("& suffix keeps 65535") << "&HFFFF&" << w32 << qint64(65535);
        QTest::newRow("& suffix, then too wide for 16") << "&HFFFF&" << w16 << kNoFit;
        QTest::newRow("& suffix on 32 bits") << "&HFFFFFFFF&" << w32 << qint64(-1);
        QTest::newRow("& suffix, octal") << "&O37777777777&" << w32 << qint64(-1);
        QTest::newRow("% suffix") << "&HFFFF%" << w16 << qint64(-1);
        QTest::newRow("% suffix, octal") << "&O177777%" << w16 << qint64(-1);
        QTest::newRow("% suffix, too wide") << "&H10000%" << w32 << kNoFit;
        QTest::newRow("&H past 32 bits") << "&H100000000" << w32 << kNoFit;
        QTest::newRow("& suffix past 32 bits") << "&H100000000&" << w32 << kNoFit;
        QTest::newRow("&O past 32 bits") << "&O40000000000" << w32 << kNoFit;

        // The edges of each width.
        QTest::newRow("16-bit max") << "32767" << w16 << qint64(32767);
        QTest::newRow("16-bit max + 1") << "32768" << w16 << kNoFit;
        QTest::newRow("16-bit min") << "-32768" << w16 << qint64(-32768);
        QTest::newRow("16-bit min - 1") << "-32769" << w16 << kNoFit;
        QTest::newRow("rounds past 16-bit max") << "32767.5" << w16 << kNoFit;
        QTest::newRow("rounds back to 16-bit min") << "-32768.5" << w16 << qint64(-32768);
        QTest::newRow("32768 fits 32-bit") << "32768" << w32 << qint64(32768);
        QTest::newRow("32-bit max") << "2147483647" << w32 << qint64(2147483647);
        QTest::newRow("32-bit max + 1") << "2147483648" << w32 << kNoFit;
        QTest::newRow("32-bit min") << "-2147483648" << w32 << qint64(-2147483648LL);
        QTest::newRow("exponent too large") << "1e10" << w32 << kNoFit;
        QTest::newRow("beyond double") << "1e400" << w32 << kNoFit;
        QTest::newRow("hex too large") << "&HFFFFFFFFFF" << w32 << kNoFit;
        QTest::newRow("many digits") << "99999999999999999999999" << w32 << kNoFit;
    }

    void parseWhole() {
        QFETCH(QString, text);
        QFETCH(IntWidth, width);
        QFETCH(qint64, expected);
        const std::optional<std::int32_t> parsed = ParseWhole(text, width);
        if (expected == kNoFit) {
            QVERIFY2(!parsed, qPrintable(QStringLiteral("read as %1").arg(parsed.value_or(0))));
        } else {
            QVERIFY(parsed.has_value());
            QCOMPARE(qint64(*parsed), expected);
        }
    }

    void formatDigitsDropsTheSign_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("positive") << 640 << "640";
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("negative") << -5 << "5";
        QTest::newRow("32-bit min") << int(INT32_MIN) << "2147483648";
    }

    void formatDigitsDropsTheSign() {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatDigits(value), expected);
    }

    void percentLabel_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("50") << 50 << "50%";
        QTest::newRow("5") << 5 << "5%";
        QTest::newRow("negative keeps its sign") << -5 << "-5%";
    }

    void percentLabel() {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(PercentLabel(value), expected);
    }
};

QTEST_GUILESS_MAIN(TextConversionsTest)
#include "text_conversions_test.moc"
