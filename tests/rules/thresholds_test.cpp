#include "rules/thresholds.h"

#include <QTemporaryDir>
#include <QtTest>

#include "fakes/fake_platform.h"
#include "platform/qt/qt_services.h"

using namespace pixcinch;
using pixcinch::testing::MemorySettingsStore;

namespace {

QString Address(const ThresholdRow& row) {
    return MemorySettingsStore::Address(QStringLiteral("Pixcinch"), QLatin1String(row.section),
                                        QLatin1String(row.key));
}

QList<int> Values(const Thresholds& thresholds) {
    QList<int> values;
    for (const ThresholdRow& row : kThresholdRows)
        values << thresholds.Value(row.threshold);
    return values;
}

ThresholdTexts Texts(const QStringList& list) {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = list.at(qsizetype(i));
    return texts;
}

// Takes nothing after the first `accepted` writes: a disk that fills up.
class FillingStore final : public SettingsStore {
public:
    int accepted = 0;
    QStringList written;
    QString ReadSetting(const QString&, const QString&, const QString&,
                        const QString& defaultText) const override {
        return defaultText;
    }
    Status WriteSetting(const QString&, const QString& section, const QString& key,
                        const QString&) override {
        if (written.size() >= accepted)
            return Status::Failure(QStringLiteral("disk full"));
        written << section + QLatin1Char('/') + key;
        return Status::Ok();
    }
};

}  // namespace

class ThresholdsTest : public QObject {
    Q_OBJECT

private slots:
    void emptyStoreGivesTheDefaults() {
        const MemorySettingsStore store;
        Thresholds thresholds;
        QCOMPARE(Values(thresholds), (QList<int>{0, 0, 0, 0, 0, 0, 0}));
        QVERIFY(LoadThresholds(thresholds, store).isEmpty());
        QCOMPARE(Values(thresholds), (QList<int>{640, 800, 480, 600, 40000, 100000, 50}));
    }

    void storedTextsAreParsedAndUnfitOnesTakeTheirDefault() {
        MemorySettingsStore store;
        const QStringList stored{"0640", "abc", "99999", "", "99999", "&H186A0", "12.5"};
        for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
            store.values.insert(Address(kThresholdRows[i]), stored.at(qsizetype(i)));

        Thresholds thresholds;
        const QStringList replaced = LoadThresholds(thresholds, store);

        // 99999 does not fit the 16-bit GreenHeight but does fit GreenFileSize.
        QCOMPARE(Values(thresholds), (QList<int>{640, 0, 480, 0, 99999, 100000, 12}));
        QCOMPARE(replaced.size(), 1);
        QVERIFY2(replaced.first().contains(QLatin1String("Height/Green")), qPrintable(replaced[0]));
        QVERIFY(replaced.first().contains(QLatin1String("99999")));
        // Loading never writes: the odd text stays for the user to see and fix.
        QCOMPARE(store.writes, 0);
        QCOMPARE(store.values.value(Address(kThresholdRows[2])), QStringLiteral("99999"));
    }

    void applyIsAllOrNothing_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("refused");  // empty when all are applied
        QTest::addColumn<QList<int>>("expected");
        const QList<int> before{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("all fit") << QStringList{"100", "200", "", "abc", "3e5", "&H10", "95"}
                                 << QString() << QList<int>{100, 200, 0, 0, 300000, 16, 95};
        QTest::newRow("first does not fit")
            << QStringList{"32768", "200", "300", "400", "500", "600", "70"} << "GreenWidth"
            << before;
        QTest::newRow("last does not fit")
            << QStringList{"100", "200", "300", "400", "500", "600", "40000"} << "ResizePercent"
            << before;
        QTest::newRow("32-bit value too large")
            << QStringList{"100", "200", "300", "400", "500", "2147483648", "70"} << "RedFileSize"
            << before;
    }

    void applyIsAllOrNothing() {
        QFETCH(QStringList, texts);
        QFETCH(QString, refused);
        QFETCH(QList<int>, expected);
        Thresholds thresholds;
        for (int i = 0; i < kThresholdCount; ++i)
            thresholds.SetValue(kThresholdRows[std::size_t(i)].threshold, i + 1);

        const Status applied = ApplyThresholds(thresholds, Texts(texts));

        QCOMPARE(applied.ok(), refused.isEmpty());
        if (!refused.isEmpty())
            QVERIFY2(applied.reason().contains(refused), qPrintable(applied.reason()));
        QCOMPARE(Values(thresholds), expected);
    }

    void saveWritesTheTextsUnchanged() {
        MemorySettingsStore store;
        const QStringList texts{"0640", "abc", " 4 80", "", "4e4", "&H186A0", "50%"};
        QVERIFY(SaveThresholds(store, Texts(texts)));
        QCOMPARE(store.writes, kThresholdCount);
        for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
            QCOMPARE(store.values.value(Address(kThresholdRows[i])), texts.at(qsizetype(i)));
    }

    void saveStopsAtTheFirstRefusedWrite() {
        FillingStore store;
        store.accepted = 2;
        const Status saved = SaveThresholds(store, DefaultThresholdTexts());
        QVERIFY(!saved);
        QCOMPARE(saved.reason(), QStringLiteral("disk full"));
        QCOMPARE(store.written, (QStringList{"Width/Green", "Width/Red"}));
    }

    // The real store, in a folder of the test's own (never the user's config).
    void iniStoreKeepsExactTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zero") << "0640";
        QTest::newRow("letters") << "abc";
        QTest::newRow("blanks around and inside") << " 6 40 ";
        QTest::newRow("comma") << "a,b";
        QTest::newRow("comma and blank") << "1, 2";
        QTest::newRow("quotes") << "\"q\"";
        QTest::newRow("non-ASCII") << "\u00e9";
        QTest::newRow("at sign first") << "@x";
        QTest::newRow("empty") << "";
        QTest::newRow("semicolon and equals") << "a;b=c";
        QTest::newRow("hash first") << "#1";
        QTest::newRow("backslashes") << "C:\\Tools\\";
        QTest::newRow("line feed") << "a\nb";
    }

    void iniStoreKeepsExactTexts() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            IniSettingsStore store(dir.path());
            QVERIFY(store.WriteSetting("Pixcinch", "Width", "Green", text));
        }
        // A new store reads from the file, not from a cache.
        const IniSettingsStore reopened(dir.path());
        QCOMPARE(reopened.ReadSetting("Pixcinch", "Width", "Green", "default"), text);
    }

    void iniStoreGivesTheDefaultForWhatIsMissing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        IniSettingsStore store(dir.path());
        QCOMPARE(store.ReadSetting("Pixcinch", "Width", "Green", "640"), QStringLiteral("640"));
        QVERIFY(store.WriteSetting("Pixcinch", "Width", "Red", "900"));
        QCOMPARE(store.ReadSetting("Pixcinch", "Width", "Green", "640"), QStringLiteral("640"));
        QCOMPARE(store.ReadSetting("Pixcinch", "Height", "Red", "600"), QStringLiteral("600"));
        QCOMPARE(store.ReadSetting("Other", "Width", "Red", "800"), QStringLiteral("800"));
    }

    void iniStoreReportsAWriteThatCannotHappen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A file where the settings folder should be: refused even for root.
        const QString blocker = dir.filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        IniSettingsStore store(blocker);
        const Status written = store.WriteSetting("Pixcinch", "Width", "Green", "640");
        QVERIFY(!written);
        QVERIFY2(written.reason().contains(blocker), qPrintable(written.reason()));
    }
};

QTEST_GUILESS_MAIN(ThresholdsTest)
#include "thresholds_test.moc"
