#include "core/report/size_report.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "core/rules/thresholds.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/posix_file_system.h"

using namespace pixcinch;

Q_DECLARE_METATYPE(IndicatorColor)

namespace {

QByteArray Encode(int width, int height, const char* format, int quality = 50) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot encode the fixture");
    return bytes;
}

// A JPEG of the given pixel size and exactly `size` bytes: the encoded
// picture, padded with comment segments right after its start marker.
QByteArray JpegOfExactly(int width, int height, qint64 size) {
    const QByteArray encoded = Encode(width, height, "JPEG");
    qint64 missing = size - encoded.size();
    if (missing < 4)
        qFatal("the encoded fixture is too large to pad to %lld bytes", size);
    QByteArray padding;
    while (missing > 0) {
        // A segment is its 2-byte marker, a 2-byte length and up to 65533 bytes.
        qint64 segment = qMin<qint64>(missing, 65537);
        if (missing - segment > 0 && missing - segment < 4)
            segment -= 4;
        const int length = int(segment - 2);
        padding += char(0xFF);
        padding += char(0xFE);
        padding += char(length >> 8);
        padding += char(length & 0xFF);
        padding += QByteArray(length - 2, 'c');
        missing -= segment;
    }
    return encoded.left(2) + padding + encoded.mid(2);
}

// An APP1 segment holding an Exif block with nothing but the orientation.
QByteArray ExifOrientation(int orientation) {
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += QByteArray(7, '\0');  // the value's other byte, padding, no next IFD
    const int length = int(exif.size()) + 2;
    return QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif;
}

QString WriteFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

Thresholds Defaults() {
    Thresholds thresholds;
    if (!ApplyThresholds(thresholds, DefaultThresholdTexts()))
        qFatal("the default texts do not apply");
    return thresholds;
}

// The real file system, except that sizes cannot be read: the file vanished
// between measuring the picture and asking its size.
class SizelessFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) const override { return real.FileExists(path); }
    PathKind KindOf(const std::string& path) const override { return real.KindOf(path); }
    Status RemoveFilesMatching(const std::string& folder,
                               const std::vector<std::string>& patterns) override {
        return real.RemoveFilesMatching(folder, patterns);
    }
    Status DeleteFile(const std::string& path) override { return real.DeleteFile(path); }
    Result<std::int64_t> FileSize(const std::string& path) const override {
        return Status::Failure("Cannot find \"" + path + "\"");
    }
    Status RenameFile(const std::string& from, const std::string& to) override {
        return real.RenameFile(from, to);
    }
    Status ReplaceFile(const std::string& from, const std::string& to) override {
        return real.ReplaceFile(from, to);
    }

private:
    PosixFileSystem real;
};

}  // namespace

class SizeReportTest : public QObject {
    Q_OBJECT

private slots:
    void columnAgainstTheDefaults_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<IndicatorColor>("widthColor");
        QTest::addColumn<IndicatorColor>("heightColor");
        QTest::addColumn<IndicatorColor>("sizeColor");
        QTest::addColumn<QStringList>("why");
        const auto G = IndicatorColor::Green;
        const auto Y = IndicatorColor::Yellow;
        const auto R = IndicatorColor::Red;
        QTest::newRow("just above red") << 801 << 601 << 100001LL << R << R << R
                                        << QStringList{"above 800", "above 600", "above 100000"};
        QTest::newRow("at green") << 640 << 480 << 40000LL << G << G << G
                                  << QStringList{"up to 640", "up to 480", "up to 40000"};
        QTest::newRow("just above green")
            << 641 << 480 << 40001LL << Y << G << Y
            << QStringList{"above 640 and up to 800", "up to 480", "above 40000 and up to 100000"};
    }

    void columnAgainstTheDefaults() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, bytes);
        QFETCH(IndicatorColor, widthColor);
        QFETCH(IndicatorColor, heightColor);
        QFETCH(IndicatorColor, sizeColor);
        QFETCH(QStringList, why);
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, "photo.jpg", JpegOfExactly(width, height, bytes));
        QCOMPARE(QFileInfo(path).size(), bytes);

        const Result<ColumnReport> report = MeasureColumn(U(path), Defaults(), PosixFileSystem());

        QVERIFY2(report, report.reason().c_str());
        QCOMPARE(Q(report->width.text), QString::number(width));
        QCOMPARE(Q(report->height.text), QString::number(height));
        QCOMPARE(Q(report->fileSize.text), QString::number(bytes));
        QCOMPARE(report->width.color, widthColor);
        QCOMPARE(report->height.color, heightColor);
        QCOMPARE(report->fileSize.color, sizeColor);
        QCOMPARE(
            (QStringList{Q(report->width.why), Q(report->height.why), Q(report->fileSize.why)}),
            why);
    }

    // The thresholds are those passed in now, not some earlier copy.
    void columnAgainstZeroThresholds() {
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, "photo.jpg", JpegOfExactly(16, 8, 4000));
        const Result<ColumnReport> report = MeasureColumn(U(path), Thresholds(), PosixFileSystem());
        QVERIFY2(report, report.reason().c_str());
        QCOMPARE(report->width.color, IndicatorColor::Red);
        QCOMPARE(report->height.color, IndicatorColor::Red);
        QCOMPARE(report->fileSize.color, IndicatorColor::Red);
        QCOMPARE(Q(report->fileSize.why), QStringLiteral("above 0"));
    }

    void unmeasurableFileIsNamedWithItsProblem_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("notMeant");  // a wrong cause that must not be named
        const QString noCause = QStringLiteral("\x01");
        QTest::newRow("missing") << "missing"
                                 << "does not exist" << noCause;
        QTest::newRow("empty") << "empty"
                               << "empty" << noCause;
        QTest::newRow("PNG named .jpg") << "png"
                                        << "not a JPEG picture; it seems to be a PNG" << noCause;
        QTest::newRow("text named .jpg") << "text"
                                         << "not a JPEG picture; it seems to be a text" << noCause;
        QTest::newRow("one binary byte") << "byte"
                                         << "not a JPEG picture"
                                         << "text";
        QTest::newRow("start marker, then junk") << "junk"
                                                 << "damaged"
                                                 << "not a JPEG";
        QTest::newRow("truncated") << "truncated"
                                   << "part of its data is missing"
                                   << "Premature end";
        QTest::newRow("65535 x 65535") << "huge"
                                       << "at most 65,500 pixels wide and high"
                                       << "memory";
        QTest::newRow("folder named .jpg") << "folder"
                                           << "folder" << noCause;
    }

    void unmeasurableFileIsNamedWithItsProblem() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QFETCH(QString, notMeant);
        QTemporaryDir dir;
        const QString path = dir.filePath("holiday photo.jpg");
        const QByteArray whole = Encode(320, 240, "JPEG", 90);
        if (kind == "empty")
            WriteFixture(dir, "holiday photo.jpg", {});
        else if (kind == "png")
            WriteFixture(dir, "holiday photo.jpg", Encode(64, 48, "PNG"));
        else if (kind == "text")
            WriteFixture(dir, "holiday photo.jpg", "Dear Ann,\nthe photos are attached.\n");
        else if (kind == "byte")
            WriteFixture(dir, "holiday photo.jpg", "\xd8");
        else if (kind == "junk")
            WriteFixture(dir, "holiday photo.jpg",
                         QByteArray("\xff\xd8", 2) + QByteArray(200, 'x') + "\x01\x02");
        else if (kind == "truncated")
            WriteFixture(dir, "holiday photo.jpg", whole.left(whole.size() / 2));
        else if (kind == "huge") {
            QByteArray huge = whole;
            const int sof = int(huge.indexOf(QByteArray("\xff\xc0", 2)));
            QVERIFY(sof > 0);
            huge.replace(sof + 5, 4, QByteArray("\xff\xff\xff\xff", 4));
            WriteFixture(dir, "holiday photo.jpg", huge);
        } else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));

        const Result<ColumnReport> report = MeasureColumn(U(path), Defaults(), PosixFileSystem());

        QVERIFY(!report);
        const QString reason = Q(report.reason());
        QVERIFY2(reason.contains(path), qPrintable(reason));
        QVERIFY2(reason.contains(problem), qPrintable(reason));
        QVERIFY2(!reason.contains(notMeant, Qt::CaseInsensitive), qPrintable(reason));
        // Each cause is said once ("The file is empty. (the file is empty)").
        const QString cause = problem.section(QLatin1Char(' '), 0, 1);
        QVERIFY2(reason.count(cause, Qt::CaseInsensitive) == 1, qPrintable(reason));
    }

    // Both columns show the picture as it is seen: a quarter turn swaps the
    // sides, and the thresholds judge the swapped numbers.
    void orientationTurnsTheColumn_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<IndicatorColor>("widthColor");
        QTest::addColumn<IndicatorColor>("heightColor");
        const auto G = IndicatorColor::Green;
        const auto Y = IndicatorColor::Yellow;
        const auto R = IndicatorColor::Red;
        // Stored 600 x 801.
        QTest::newRow("1, upright") << 1 << "600"
                                    << "801" << G << R;
        QTest::newRow("3, upside down") << 3 << "600"
                                        << "801" << G << R;
        for (int o : {5, 6, 7, 8})
            QTest::newRow(qPrintable(QStringLiteral("%1, quarter turn").arg(o))) << o << "801"
                                                                                 << "600" << R << Y;
    }

    void orientationTurnsTheColumn() {
        QFETCH(int, orientation);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(IndicatorColor, widthColor);
        QFETCH(IndicatorColor, heightColor);
        QTemporaryDir dir;
        const QByteArray stored = Encode(600, 801, "JPEG");
        const QString path = WriteFixture(
            dir, "phone.jpg", stored.left(2) + ExifOrientation(orientation) + stored.mid(2));

        const Result<ColumnReport> report = MeasureColumn(U(path), Defaults(), PosixFileSystem());

        QVERIFY2(report, report.reason().c_str());
        QCOMPARE(Q(report->width.text), width);
        QCOMPARE(Q(report->height.text), height);
        QCOMPARE(report->width.color, widthColor);
        QCOMPARE(report->height.color, heightColor);
    }

    void fileSizeFailureIsReported() {
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, "photo.jpg", JpegOfExactly(16, 8, 4000));
        const Result<ColumnReport> report =
            MeasureColumn(U(path), Defaults(), SizelessFileSystem());
        QVERIFY(!report);
        QVERIFY2(Q(report.reason()).contains(path), report.reason().c_str());
    }
};

QTEST_MAIN(SizeReportTest)
#include "size_report_test.moc"
