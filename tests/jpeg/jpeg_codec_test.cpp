// The codec against small fixtures made here (each named after the fault it
// shows) and against real photographs from PIXCINCH_PHOTOS.

#include "core/jpeg/jpeg_codec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/jpeg/exif.h"
#include "core/jpeg/oriented_buffer.h"

using namespace pixcinch::jpeg;

Q_DECLARE_METATYPE(pixcinch::jpeg::Problem)

namespace {

QByteArray EncodeJpeg(const QImage& image, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        qFatal("cannot encode the fixture: %s", qPrintable(writer.errorString()));
    }
    return bytes;
}

// A picture with texture in it, so that JPEG sizes behave like a photo's.
QImage TexturedImage(int width, int height, quint32 seed = 7) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(64));
            image.setPixel(x, y,
                           qRgb((x * 255 / width + noise) % 256, (y * 255 / height) % 256,
                                (x + y + noise) % 256));
        }
    }
    return image;
}

// A marker segment placed right after SOI.
QByteArray WithSegment(QByteArray jpeg, quint8 marker, const QByteArray& payload) {
    QByteArray segment;
    segment.append(char(0xFF)).append(char(marker));
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.insert(2, segment);
}

struct Segment {
    quint8 marker;
    QByteArray payload;
};

// The marker segments before the first scan.
QList<Segment> Segments(const QByteArray& jpeg) {
    QList<Segment> segments;
    int at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        segments.append({marker, jpeg.mid(at + 4, length - 2)});
        if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return segments;
}

int SofOffset(const QByteArray& jpeg) {
    const int at = int(jpeg.indexOf(QByteArray("\xFF\xC0", 2)));
    if (at < 0) {
        qFatal("fixture has no baseline SOF");
    }
    return at;
}

QByteArray ExifPayload(int orientation, const QByteArray& make = {}) {
    // Little-endian TIFF: header, IFD0 with Orientation, optionally Make and
    // a GPS IFD pointer (what a phone writes and what must not be sent away).
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const int entries = make.isEmpty() ? 1 : 3;
    auto u16 = [&](int v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const int dataAt = 8 + 2 + entries * 12 + 4;
    u16(entries);
    u16(0x0112);
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    if (!make.isEmpty()) {
        u16(0x010F);
        u16(2);
        u32(int(make.size()) + 1);
        u32(dataAt);
        u16(0x8825);
        u16(4);
        u32(1);
        u32(dataAt + int(make.size()) + 1);
    }
    u32(0);
    if (!make.isEmpty()) {
        tiff.append(make).append('\0');
        tiff.append(QByteArray("\x01\0\x01\0\x02\0\x02\0\0\0N\0\0\0\0\0", 18));  // GPSLatitudeRef
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write fixture %s", qPrintable(path));
    }
    return path;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string S(const QString& s) {
    return s.toStdString();
}

QString PhotosDir() {
    return qEnvironmentVariable("PIXCINCH_PHOTOS");
}

// Odd and broken JPEGs, each made from one small picture (see its SOURCES.md).
QString OdditiesDir() {
    return PhotosDir() + "/../jpeg-oddities";
}

// Stored pixels for an upright picture, given the orientation tag to record.
QImage StoredFor(const QImage& upright, int orientation) {
    const QTransform cw = QTransform().rotate(90);
    switch (orientation) {
        case 2:
            return upright.mirrored(true, false);
        case 3:
            return upright.transformed(QTransform().rotate(180));
        case 4:
            return upright.mirrored(false, true);
        case 5:
            return upright.transformed(cw).mirrored(true, false);
        case 6:
            return upright.transformed(QTransform().rotate(270));
        case 7:
            return upright.transformed(cw).mirrored(false, true);
        case 8:
            return upright.transformed(cw);
        default:
            return upright;
    }
}

int Distance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Mean absolute difference per channel of two same-sized pictures.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            sum += Distance(x.pixel(col, row), y.pixel(col, row));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

}  // namespace

class JpegCodecTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void problems_data();
    void problems();
    void validPicturesMeasure_data();
    void validPicturesMeasure();
    void oddFilesMeasureAndShrinkAlike_data();
    void oddFilesMeasureAndShrinkAlike();

    void shrinkSizes_data();
    void shrinkSizes();
    void shrinkRefusesBadPercentages_data();
    void shrinkRefusesBadPercentages();
    void dctScaleLeavesTheResamplerAFactorOfTwo_data();
    void dctScaleLeavesTheResamplerAFactorOfTwo();
    void shrinkWritesQuality85WhateverTheSource_data();
    void shrinkWritesQuality85WhateverTheSource();
    void shrinkTurnsUpright_data();
    void shrinkTurnsUpright();
    void orientedBufferTurnsEveryPixel_data();
    void orientedBufferTurnsEveryPixel();
    void shrinkKeepsIccDropsPrivateMetadata();
    void shrinkKeepsEveryColourLayout_data();
    void shrinkKeepsEveryColourLayout();
    void shrinkNeverGrowsTheFile_data();
    void shrinkNeverGrowsTheFile();
    void shrinkRealPhonePhotoUpright();
    void failedShrinkLeavesOutputUntouched_data();
    void failedShrinkLeavesOutputUntouched();
    void shrinkReplacesSymlinkNotItsTarget();

private:
    std::unique_ptr<QTemporaryDir> dir_;  // a fresh one per test
};

void JpegCodecTest::problems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // null: do not create
    QTest::addColumn<Problem>("probe");
    QTest::addColumn<Problem>("measure");
    QTest::addColumn<QString>("detailMentions");

    const QByteArray good = EncodeJpeg(TexturedImage(96, 64));
    const int sof = SofOffset(good);

    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        TexturedImage(8, 8).save(&b, "png");
    }
    // Qt cannot write GIF; a 1x1 one is short enough to spell out.
    const QByteArray gif(
        "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;", 35);
    QByteArray twelveBit = good;
    twelveBit[sof + 1] = char(0xC1);
    twelveBit[sof + 4] = 12;
    QByteArray lossless = good;
    lossless[sof + 1] = char(0xC3);
    QByteArray bomb = good;  // 65000 x 65000 declared in a few bytes
    bomb[sof + 5] = char(0xFD);
    bomb[sof + 6] = char(0xE8);
    bomb[sof + 7] = char(0xFD);
    bomb[sof + 8] = char(0xE8);
    const int scan = int(good.indexOf(QByteArray("\xFF\xDA", 2)));
    QByteArray corrupt = good;  // garbage in the middle of the entropy-coded data
    for (int i = scan + 40; i < scan + 120; ++i) {
        corrupt[i] = char(0xA5 ^ i);
    }

    QTest::newRow("good") << "good.jpg" << good << Problem::None << Problem::None << "";
    QTest::newRow("missing") << "missing.jpg" << QByteArray() << Problem::Missing
                             << Problem::Missing << "exist";
    QTest::newRow("folder") << "folder.jpg" << QByteArray() << Problem::Unreadable
                            << Problem::Unreadable << "folder";
    QTest::newRow("empty") << "empty.jpg" << QByteArray("") << Problem::Empty << Problem::Empty
                           << "empty";
    QTest::newRow("png named jpg")
        << "png.jpg" << png << Problem::NotJpeg << Problem::NotJpeg << "PNG";
    QTest::newRow("gif named jpg")
        << "gif.jpg" << gif << Problem::NotJpeg << Problem::NotJpeg << "GIF";
    QTest::newRow("text named jpg") << "text.jpg" << QByteArray("hello, world\n")
                                    << Problem::NotJpeg << Problem::NotJpeg << "text";
    QTest::newRow("12-bit") << "12bit.jpg" << twelveBit << Problem::Unsupported
                            << Problem::Unsupported << "12-bit";
    QTest::newRow("lossless") << "lossless.jpg" << lossless << Problem::Unsupported
                              << Problem::Unsupported << "lossless";
    QTest::newRow("65000x65000 bomb")
        << "bomb.jpg" << bomb << Problem::TooLarge << Problem::TooLarge << "65000";
    // The header is whole, so only decoding finds these.
    QTest::newRow("truncated scan") << "truncated.jpg" << good.left(good.size() * 2 / 3)
                                    << Problem::None << Problem::Damaged << "damaged";
    QTest::newRow("corrupt scan") << "corrupt.jpg" << corrupt << Problem::None << Problem::Damaged
                                  << "damaged";
    QTest::newRow("truncated header")
        << "header.jpg" << good.left(sof + 6) << Problem::Damaged << Problem::Damaged << "damaged";
    QTest::newRow("only SOI") << "soi.jpg" << QByteArray("\xFF\xD8\xFF", 3) << Problem::Damaged
                              << Problem::Damaged << "damaged";
}

void JpegCodecTest::problems() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Problem, probe);
    QFETCH(Problem, measure);
    QFETCH(QString, detailMentions);

    QString path = dir_->filePath(name);
    if (name == "folder.jpg") {
        QVERIFY(QDir(dir_->path()).mkpath(name));
    } else if (!content.isNull()) {
        path = Write(*dir_, name, content);
    }
    const Measurement probed = ProbeJpeg(S(path));
    const Measurement measured = MeasureJpeg(S(path));
    QCOMPARE(probed.problem, probe);
    QCOMPARE(measured.problem, measure);
    for (const Measurement& m : {probed, measured}) {
        if (m.ok()) {
            QVERIFY(m.detail.empty());
            QCOMPARE(m.width, 96);
            QCOMPARE(m.height, 64);
        } else {
            QVERIFY2(QString::fromStdString(m.detail).contains(detailMentions, Qt::CaseInsensitive),
                     m.detail.c_str());
        }
    }
}

void JpegCodecTest::validPicturesMeasure_data() {
    QTest::addColumn<QString>("photo");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Header sizes as stored; the orientation tag does not change them.
    QTest::newRow("phone, orientation 3") << "phone-4000x3000-orient3.jpg" << 4000 << 3000;
    QTest::newRow("progressive") << "photo-5312x2988-prog-q85.jpg" << 5312 << 2988;
    QTest::newRow("maker notes before SOF") << "sony-2560x1600-prog422-q90.jpg" << 2560 << 1600;
    QTest::newRow("CMYK") << "cmyk-150x103-adobe.jpg" << 150 << 103;
}

void JpegCodecTest::validPicturesMeasure() {
    QFETCH(QString, photo);
    QFETCH(int, width);
    QFETCH(int, height);
    const std::string path = S(PhotosDir() + "/" + photo);
    for (const Measurement& m : {ProbeJpeg(path), MeasureJpeg(path)}) {
        QVERIFY2(m.ok(), m.detail.c_str());
        QCOMPARE(m.width, width);
        QCOMPARE(m.height, height);
    }
}

void JpegCodecTest::oddFilesMeasureAndShrinkAlike_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("detailMentions");
    // libjpeg only warns about all of these; those that cost no pixel open.
    QTest::newRow("stray bytes after the start marker")
        << "junk-after-start-marker.jpg" << Problem::None << "";
    QTest::newRow("junk between segments") << "junk-between-segments.jpg" << Problem::None << "";
    QTest::newRow("JFIF 2.01") << "jfif-version-2.01.jpg" << Problem::None << "";
    QTest::newRow("Photoshop segment length short")
        << "photoshop-length-short.jpg" << Problem::None << "";
    QTest::newRow("motion-JPEG frame")
        << "motion-jpeg-no-huffman-tables.jpg" << Problem::None << "";
    QTest::newRow("zero padding before the end marker")
        << "padding-before-end-marker.jpg" << Problem::None << "";
    QTest::newRow("truncated in the scan")
        << "truncated-in-scan.jpg" << Problem::Damaged << "part of its data is missing";
    QTest::newRow("truncated, end marker added")
        << "truncated-then-end-marker.jpg" << Problem::Damaged << "part of its data is missing";
    QTest::newRow("no end marker")
        << "missing-end-marker.jpg" << Problem::Damaged << "part of its data is missing";
    QTest::newRow("progressive, cut between scans")
        << "progressive-cut-between-scans.jpg" << Problem::Damaged << "part of its data is missing";
    QTest::newRow("corrupt scan data")
        << "corrupt-scan-data.jpg" << Problem::Damaged << "compressed pixel data is corrupt";
    QTest::newRow("start marker, then junk") << "start-marker-then-junk.jpg" << Problem::Damaged
                                             << "no picture data follows its start marker";
    QTest::newRow("65535 x 65535") << "65535x65535.jpg" << Problem::TooLarge
                                   << "65535 x 65535 pixels, and a JPEG picture can be at most "
                                      "65,500 pixels wide and high";
    QTest::newRow("one byte") << "one-byte.jpg" << Problem::NotJpeg << "not a JPEG picture";
    QTest::newRow("empty") << "empty.jpg" << Problem::Empty << "empty";
}

void JpegCodecTest::oddFilesMeasureAndShrinkAlike() {
    QFETCH(QString, file);
    QFETCH(Problem, problem);
    QFETCH(QString, detailMentions);
    const std::string path = S(OdditiesDir() + "/" + file);
    const QString out = dir_->filePath("out.jpg");
    const Measurement measured = MeasureJpeg(path);
    const ShrinkResult shrunk = ShrinkJpeg(path, S(out), 50, 50);
    // The size report and the editor accept and refuse the same files.
    QCOMPARE(measured.problem, problem);
    QCOMPARE(shrunk.problem, problem);
    if (problem == Problem::None) {
        QCOMPARE(QSize(measured.width, measured.height), QSize(64, 48));
        QCOMPARE(QSize(shrunk.width, shrunk.height), QSize(32, 24));
        QVERIFY(MeasureJpeg(S(out)).ok());
        return;
    }
    QCOMPARE(shrunk.detail, measured.detail);
    const QString detail = QString::fromStdString(measured.detail);
    QVERIFY2(detail.contains(detailMentions), qPrintable(detail));
    // libjpeg's own wording stays out of what the user reads.
    QVERIFY2(measured.libraryMessage.empty() ||
                 !detail.contains(QString::fromStdString(measured.libraryMessage)),
             qPrintable(detail));
    for (const char* raw : {"Corrupt JPEG data", "Premature end", "marker 0x", "Bogus"}) {
        QVERIFY2(!detail.contains(raw, Qt::CaseInsensitive), qPrintable(detail));
    }
}

void JpegCodecTest::shrinkSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedHeight");
    QTest::newRow("half") << 640 << 480 << 50 << 50 << 320 << 240;
    QTest::newRow("rounds to nearest") << 101 << 51 << 37 << 37 << 37 << 19;
    QTest::newRow("half rounds up") << 333 << 333 << 50 << 50 << 167 << 167;
    QTest::newRow("different per axis") << 640 << 480 << 100 << 5 << 640 << 24;
    QTest::newRow("1-pixel floor on a thin picture") << 300 << 3 << 10 << 10 << 30 << 1;
    QTest::newRow("1 percent of 1 pixel") << 1 << 1 << 1 << 1 << 1 << 1;
    QTest::newRow("just above a DCT scale") << 801 << 601 << 13 << 13 << 104 << 78;
}

void JpegCodecTest::shrinkSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedHeight);
    const QString in = Write(*dir_, "in.jpg", EncodeJpeg(TexturedImage(width, height), 95));
    const QString out = dir_->filePath("out.jpg");
    const ShrinkResult r = ShrinkJpeg(S(in), S(out), horizontal, vertical);
    QVERIFY2(r.ok(), r.detail.c_str());
    QCOMPARE(r.width, expectedWidth);
    QCOMPARE(r.height, expectedHeight);
    const Measurement written = MeasureJpeg(S(out));
    QVERIFY2(written.ok(), written.detail.c_str());
    QCOMPARE(written.width, expectedWidth);
    QCOMPARE(written.height, expectedHeight);
}

void JpegCodecTest::shrinkRefusesBadPercentages_data() {
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("zero") << 0 << 50;
    QTest::newRow("over 100") << 50 << 101;
    QTest::newRow("negative") << -5 << 50;
}

void JpegCodecTest::shrinkRefusesBadPercentages() {
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    const QString in = Write(*dir_, "in.jpg", EncodeJpeg(TexturedImage(32, 32)));
    const QString out = dir_->filePath("bad-request.jpg");
    QCOMPARE(ShrinkJpeg(S(in), S(out), horizontal, vertical).problem, Problem::BadRequest);
    QVERIFY(!QFile::exists(out));
}

void JpegCodecTest::dctScaleLeavesTheResamplerAFactorOfTwo_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("targetWidth");
    QTest::addColumn<int>("targetHeight");
    QTest::addColumn<int>("scale");
    // 5472x3648 is a 20-megapixel photo.
    QTest::newRow("5 %: 1/8") << 5472 << 3648 << 274 << 182 << 1;
    QTest::newRow("just above 1/16: 1/4") << 5472 << 3648 << 343 << 228 << 2;
    QTest::newRow("exactly 1/8 of the picture: 1/4") << 5472 << 3648 << 684 << 456 << 2;
    QTest::newRow("exactly 1/4: 1/2") << 5472 << 3648 << 1368 << 912 << 4;
    QTest::newRow("25 % of an odd size: 1/2, rounded up") << 101 << 101 << 25 << 25 << 4;
    QTest::newRow("37 %: full size") << 5472 << 3648 << 2025 << 1350 << 8;
    QTest::newRow("50 %: full size") << 5472 << 3648 << 2736 << 1824 << 8;
    QTest::newRow("95 %: full size") << 5472 << 3648 << 5198 << 3466 << 8;
    QTest::newRow("the larger axis decides") << 4000 << 3000 << 200 << 1500 << 8;
    QTest::newRow("1 pixel of a thin picture") << 300 << 3 << 30 << 1 << 4;
}

void JpegCodecTest::dctScaleLeavesTheResamplerAFactorOfTwo() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, targetWidth);
    QFETCH(int, targetHeight);
    QFETCH(int, scale);
    QCOMPARE(ChooseDctScale(width, height, targetWidth, targetHeight), scale);
}

void JpegCodecTest::shrinkWritesQuality85WhateverTheSource_data() {
    QTest::addColumn<int>("sourceQuality");
    QTest::newRow("q50 source") << 50;
    QTest::newRow("q75 source") << 75;
    QTest::newRow("q98 source") << 98;
}

void JpegCodecTest::shrinkWritesQuality85WhateverTheSource() {
    QFETCH(int, sourceQuality);
    const QString in = Write(*dir_, "in.jpg", EncodeJpeg(TexturedImage(320, 240), sourceQuality));
    const QString out = dir_->filePath("out.jpg");
    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QVERIFY2(r.ok(), r.detail.c_str());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first quantisation table is the luminance one; its DC step is the
    // standard table's 16 scaled by quality 85 (30 %), rounded: 5.
    const QList<Segment> segments = Segments(file.readAll());
    const auto dqt = std::find_if(segments.begin(), segments.end(),
                                  [](const Segment& s) { return s.marker == 0xDB; });
    QVERIFY(dqt != segments.end());
    QCOMPARE(int(quint8(dqt->payload[0])), 0);  // table 0, 8-bit entries
    QCOMPARE(int(quint8(dqt->payload[1])), 5);
}

void JpegCodecTest::shrinkTurnsUpright_data() {
    QTest::addColumn<int>("orientation");
    for (int o = 1; o <= 8; ++o) {
        QTest::newRow(qPrintable(QString("orientation %1").arg(o))) << o;
    }
}

void JpegCodecTest::shrinkTurnsUpright() {
    QFETCH(int, orientation);
    // Upright: a wide picture with four coloured quadrants.
    const QRgb colours[4] = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230),
                             qRgb(240, 240, 240)};
    QImage upright(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            upright.setPixel(x, y, colours[(y >= 32) * 2 + (x >= 64)]);
        }
    }
    const QByteArray stored = EncodeJpeg(StoredFor(upright, orientation), 95);
    const QString in =
        Write(*dir_, "turned.jpg", WithSegment(stored, 0xE1, ExifPayload(orientation)));
    const QString out = dir_->filePath("upright.jpg");

    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QVERIFY2(r.ok(), r.detail.c_str());
    QCOMPARE(r.width, 64);
    QCOMPARE(r.height, 32);
    // Read without applying any orientation tag: the pixels themselves must
    // be upright, and nothing may tell a viewer to turn them again.
    QImageReader reader(out);
    reader.setAutoTransform(false);
    const QImage result = reader.read();
    QCOMPARE(result.size(), QSize(64, 32));
    const QPoint centres[4] = {{16, 8}, {48, 8}, {16, 24}, {48, 24}};
    for (int q = 0; q < 4; ++q) {
        QVERIFY2(
            Distance(result.pixel(centres[q]), colours[q]) < 40,
            qPrintable(QString("quadrant %1 is %2").arg(q).arg(result.pixel(centres[q]), 0, 16)));
    }
    for (const Segment& s : Segments(Read(out))) {
        QVERIFY(s.marker != 0xE1);
    }
}

void JpegCodecTest::orientedBufferTurnsEveryPixel_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("onDisk");
    for (int o = 1; o <= 8; ++o) {
        for (bool disk : {false, true}) {
            QTest::newRow(
                qPrintable(QString("orientation %1%2").arg(o).arg(disk ? " on disk" : "")))
                << o << disk;
        }
    }
}

void JpegCodecTest::orientedBufferTurnsEveryPixel() {
    QFETCH(int, orientation);
    QFETCH(bool, onDisk);
    // Sizes that are not multiples of the 64-pixel tiles, with a partial last band.
    const int w = 150, h = 70;
    QImage upright(SwapsAxes(Orientation(orientation)) ? QSize(h, w) : QSize(w, h),
                   QImage::Format_RGB888);
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            upright.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) & 0xFF));
        }
    }
    const QImage stored = StoredFor(upright, orientation).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(stored.size(), QSize(w, h));
    OrientedBuffer buffer(w, h, 3, Orientation(orientation), onDisk ? 0 : 1 << 20);
    QVERIFY(buffer.error().empty());
    QCOMPARE(buffer.usesFile(), onDisk);
    for (int y = 0; y < h; ++y) {
        QVERIFY(buffer.PushRow(stored.constScanLine(y)));
    }
    QCOMPARE(buffer.uprightWidth(), upright.width());
    QCOMPARE(buffer.uprightHeight(), upright.height());
    std::vector<std::uint8_t> row(std::size_t(upright.width()) * 3);
    for (int y = 0; y < upright.height(); ++y) {
        QVERIFY(buffer.ReadUprightRow(row.data()));
        QVERIFY2(std::memcmp(row.data(), upright.constScanLine(y), row.size()) == 0,
                 qPrintable(QString("row %1 differs").arg(y)));
    }
}

void JpegCodecTest::shrinkKeepsIccDropsPrivateMetadata() {
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QVERIFY(!icc.isEmpty());
    QByteArray jpeg = EncodeJpeg(TexturedImage(200, 100), 95);
    jpeg = WithSegment(jpeg, 0xFE, "secret comment");
    jpeg = WithSegment(jpeg, 0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc);
    jpeg = WithSegment(jpeg, 0xE1, ExifPayload(1, "SecretCam"));
    const QString in = Write(*dir_, "camera.jpg", jpeg);
    const QString out = dir_->filePath("to-send.jpg");

    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QVERIFY2(r.ok(), r.detail.c_str());
    const QByteArray written = Read(out);
    QByteArray iccWritten;
    for (const Segment& s : Segments(written)) {
        QVERIFY2(s.marker != 0xE1 && s.marker != 0xFE,
                 qPrintable(QString("marker %1 copied").arg(s.marker, 0, 16)));
        if (s.marker == 0xE2 && s.payload.startsWith("ICC_PROFILE")) {
            iccWritten += s.payload.mid(14);
        }
    }
    QCOMPARE(iccWritten, icc);
    QVERIFY(!written.contains("SecretCam"));
    QVERIFY(!written.contains("secret comment"));
}

void JpegCodecTest::shrinkKeepsEveryColourLayout_data() {
    QTest::addColumn<QString>("source");  // a photo, or "gray" for a made one
    QTest::addColumn<int>("components");
    QTest::newRow("grayscale") << "gray" << 1;
    QTest::newRow("Adobe CMYK") << "cmyk-150x103-adobe.jpg" << 4;
    // YCbCr is shrunk plane by plane at each plane's own size.
    QTest::newRow("YCbCr 4:2:2") << "sony-2560x1600-prog422-q90.jpg" << 3;
    QTest::newRow("YCbCr 4:4:4") << "olympus-2560x1600-444-q75.jpg" << 3;
}

void JpegCodecTest::shrinkKeepsEveryColourLayout() {
    QFETCH(QString, source);
    QFETCH(int, components);
    const QString in =
        source == "gray"
            ? Write(*dir_, "gray.jpg",
                    EncodeJpeg(TexturedImage(120, 80).convertToFormat(QImage::Format_Grayscale8)))
            : PhotosDir() + "/" + source;
    const QString out = dir_->filePath("kept.jpg");
    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QVERIFY2(r.ok(), r.detail.c_str());
    const QByteArray written = Read(out);
    int sofComponents = -1;
    for (const Segment& s : Segments(written)) {
        if (s.marker >= 0xC0 && s.marker <= 0xC2) {
            sofComponents = quint8(s.payload[5]);
        }
    }
    QCOMPARE(sofComponents, components);
    // Colours survive: the result looks like the original scaled the same way
    // (Qt's reader undoes the Adobe inversion, so a wrong one shows here).
    const QImage original(in);
    const QImage result(out);
    QCOMPARE(result.size(), QSize(r.width, r.height));
    QVERIFY2(MeanDifference(result, original.scaled(result.size(), Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation)) < 12,
             "colours changed");
}

void JpegCodecTest::shrinkNeverGrowsTheFile_data() {
    QTest::addColumn<int>("sourceQuality");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("pureNoise");
    for (int q : {20, 50, 85, 100}) {
        for (int p : {95, 100}) {
            QTest::newRow(qPrintable(QString("q%1 source at %2%").arg(q).arg(p)))
                << q << p << false;
        }
    }
    // Re-encoding cannot beat this one at any quality: only copying the
    // coefficients keeps it from growing.
    QTest::newRow("q20 pure noise at 100%") << 20 << 100 << true;
}

void JpegCodecTest::shrinkNeverGrowsTheFile() {
    QFETCH(int, sourceQuality);
    QFETCH(int, percent);
    QFETCH(bool, pureNoise);
    QImage picture = TexturedImage(160, 120, 99);
    if (pureNoise) {
        QRandomGenerator random(5);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, random.generate() | 0xFF000000u);
            }
        }
    }
    const QString in = Write(*dir_, "tight.jpg", EncodeJpeg(picture, sourceQuality));
    const QString out = dir_->filePath("not-bigger.jpg");
    const ShrinkResult r = ShrinkJpeg(S(in), S(out), percent, percent);
    QVERIFY2(r.ok(), r.detail.c_str());
    QVERIFY2(QFileInfo(out).size() <= QFileInfo(in).size(),
             qPrintable(QString("%1 > %2").arg(QFileInfo(out).size()).arg(QFileInfo(in).size())));
}

void JpegCodecTest::shrinkRealPhonePhotoUpright() {
    const QString in = PhotosDir() + "/phone-4000x3000-orient3.jpg";
    const QString out = dir_->filePath("phone-37.jpg");
    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 37, 37);
    QVERIFY2(r.ok(), r.detail.c_str());
    QCOMPARE(QSize(r.width, r.height), QSize(1480, 1110));

    // Compared, small, with the original turned upright by Qt and with it
    // left as stored: it must match the first and not the second.
    QImageReader raw(out);
    raw.setAutoTransform(false);
    const QImage result = raw.read().scaled(148, 111);
    QImageReader uprightReader(in);
    uprightReader.setAutoTransform(true);
    const QImage upright = uprightReader.read().scaled(148, 111);
    QImageReader storedReader(in);
    storedReader.setAutoTransform(false);
    const QImage stored = storedReader.read().scaled(148, 111);
    const double toUpright = MeanDifference(result, upright);
    const double toStored = MeanDifference(result, stored);
    QVERIFY2(toUpright < 6 && toStored > 3 * toUpright,
             qPrintable(QString("upright %1, stored %2").arg(toUpright).arg(toStored)));
}

void JpegCodecTest::failedShrinkLeavesOutputUntouched_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Problem>("problem");
    QTest::newRow("damaged input") << "damaged" << Problem::Damaged;
    QTest::newRow("missing input") << "missing" << Problem::Missing;
    QTest::newRow("output is a folder") << "folder" << Problem::WriteFailed;
    QTest::newRow("output folder missing") << "nofolder" << Problem::WriteFailed;
}

void JpegCodecTest::failedShrinkLeavesOutputUntouched() {
    QFETCH(QString, situation);
    QFETCH(Problem, problem);
    const QByteArray good = EncodeJpeg(TexturedImage(200, 150), 90);
    QString in = Write(*dir_, "in.jpg", good);
    QString out = Write(*dir_, "smaller.jpg", "the user's earlier result");
    if (situation == "damaged") {
        in = Write(*dir_, "in.jpg", good.left(good.size() / 2));
    } else if (situation == "missing") {
        in = dir_->filePath("nothing-here.jpg");
    } else if (situation == "folder") {
        out = dir_->filePath("a-folder");
        QVERIFY(QDir(dir_->path()).mkpath("a-folder"));
    } else if (situation == "nofolder") {
        out = dir_->filePath("no/such/folder/smaller.jpg");
    }
    const QStringList before = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden);

    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QCOMPARE(r.problem, problem);
    QVERIFY(!r.detail.empty());
    QCOMPARE(Read(dir_->filePath("smaller.jpg")), QByteArray("the user's earlier result"));
    // No temporary file left behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void JpegCodecTest::shrinkReplacesSymlinkNotItsTarget() {
    const QString in = Write(*dir_, "in.jpg", EncodeJpeg(TexturedImage(200, 150), 90));
    const QString elsewhere = Write(*dir_, "elsewhere.txt", "not to be written through");
    const QString out = dir_->filePath("smaller.jpg");
    QVERIFY(QFile::link(elsewhere, out));

    const ShrinkResult r = ShrinkJpeg(S(in), S(out), 50, 50);
    QVERIFY2(r.ok(), r.detail.c_str());
    QCOMPARE(Read(elsewhere), QByteArray("not to be written through"));
    QVERIFY(!QFileInfo(out).isSymLink());
    QVERIFY(MeasureJpeg(S(out)).ok());
}

QTEST_GUILESS_MAIN(JpegCodecTest)
#include "jpeg_codec_test.moc"
