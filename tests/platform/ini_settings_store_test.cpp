/*
 * Writes settings through IniSettingsStore into a temporary folder and checks what comes back. One
 * data-driven test writes a text with one store and reads it with a second one on the same folder.
 * The others cover the default given for a setting that was not written and the failure reported
 * when the folder cannot exist.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"

using namespace pixcinch;

class IniSettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    // The real store, in a folder of the test's own (never the user's config).
    void iniStoreKeepsExactTexts_data() {
        // The rows include texts that an INI reader or writer could change: blanks that get
        // trimmed, a comma taken as a list separator, a semicolon or hash taken as a comment, a
        // line feed that ends the entry.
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
            QVERIFY(store.WriteSetting("Pixcinch", "Width", "Green", U(text)));
        }
        // A new store reads from the file, not from a cache.
        const IniSettingsStore reopened(dir.path());
        // No row holds "default", so a lost value cannot pass for a stored one, not even in the
        // empty row.
        QCOMPARE(Q(reopened.ReadSetting("Pixcinch", "Width", "Green", "default")), text);
    }

    void iniStoreGivesTheDefaultForWhatIsMissing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        IniSettingsStore store(dir.path());
        QCOMPARE(Q(store.ReadSetting("Pixcinch", "Width", "Green", "640")), QStringLiteral("640"));
        // Each read below differs from this entry in exactly one of its three parts, so a store
        // that ignored that part would return 900.
        QVERIFY(store.WriteSetting("Pixcinch", "Width", "Red", "900").ok());
        QCOMPARE(Q(store.ReadSetting("Pixcinch", "Width", "Green", "640")), QStringLiteral("640"));
        QCOMPARE(Q(store.ReadSetting("Pixcinch", "Height", "Red", "600")), QStringLiteral("600"));
        QCOMPARE(Q(store.ReadSetting("Other", "Width", "Red", "800")), QStringLiteral("800"));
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
        QVERIFY2(Q(written.reason()).contains(blocker), written.reason().c_str());
    }
};

QTEST_GUILESS_MAIN(IniSettingsStoreTest)
#include "ini_settings_store_test.moc"
