// Runs every seed and every crash reproducer the fuzzer ever produced through
// the reader with the normal compiler, so a fixed fault cannot come back
// unnoticed between fuzzing sessions.

#include <QDir>
#include <QTest>
#include <QTextDocument>

#include "frontends/qt/rtf/rtfreader.h"

class RtfCorpusReplay : public QObject {
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void RtfCorpusReplay::replay_data() {
    QTest::addColumn<QString>("path");
    int count = 0;
    for (const char* folder : {"corpus/rtf", "regressions"}) {
        const QDir dir(QStringLiteral(PIXCINCH_FUZZ_DIR "/") + QLatin1String(folder));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
            if (file.fileName() == QLatin1String("README.md")) {
                continue;
            }
            QTest::newRow(qPrintable(QLatin1String(folder) + '/' + file.fileName()))
                << file.filePath();
            ++count;
        }
    }
    QVERIFY2(count > 0, "no seed files found");
}

void RtfCorpusReplay::replay() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    const auto result = pixcinch::rtf::LoadRichText(document, file.readAll());
    QCOMPARE(result.detail.isEmpty(), result.ok());
    document.size();
}

QTEST_MAIN(RtfCorpusReplay)
#include "rtf_corpus_replay.moc"
