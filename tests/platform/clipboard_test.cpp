// The Qt clipboard for pictures, in-process: what Copy puts there is the
// bytes it was given under the types other programs read, and Paste takes
// copied local files first, then picture data by its type, never text.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include "frontends/qt/platform/qt_services.h"

using namespace pixcinch;

namespace {

// The length goes in with the pointer, so zero bytes survive. Built from the pointer alone, a
// QByteArray would stop at the first zero, and the eight bytes of the test JPEG would be compared
// as three.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Replaces whatever the clipboard held with exactly these types, so no row of a test sees data
// left by the row before.
void Offer(std::initializer_list<std::pair<QString, QByteArray>> formats) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats)
        data->setData(type, bytes);
    // The clipboard takes ownership of the QMimeData, which is why nothing here deletes it.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void copyOffersTheFilesAndTheBytesUnchanged() {
        QtClipboard clipboard;
        CopiedPictures copied;
        copied.files = {"/tmp/a b/\u00e9t\u00e9.jpg", "/tmp/second.jpg"};
        // The counts 8 and 9 are the literals' full lengths with the zero byte inside. Without
        // them std::string would end at that zero.
        copied.jpeg = std::string("\xff\xd8\xff\0jpeg", 8);
        copied.png = std::string("\x89PNG\r\n\x1a\n\0", 9);
        QVERIFY(clipboard.ClipboardSetPictures(copied).ok());

        // This pointer belongs to the clipboard and holds only until its content is replaced, so
        // it is read here and not kept.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data(QStringLiteral("image/jpeg")), Bytes(copied.jpeg));
        QCOMPARE(data->data(QStringLiteral("image/png")), Bytes(copied.png));
        QCOMPARE(data->urls(),
                 (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b/\u00e9t\u00e9.jpg")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/second.jpg"))}));
        // The word "copy", then one address per line, with no line break after the last. Here the
        // addresses are percent-encoded: the space becomes %20 and the two UTF-8 bytes of é become
        // %C3%A9.
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 QByteArray("copy\nfile:///tmp/a%20b/%C3%A9t%C3%A9.jpg\nfile:///tmp/second.jpg"));
        // What Copy put there, Paste takes back as the files.
        QCOMPARE(clipboard.ClipboardRead().files, copied.files);
    }

    // QtTest calls this first and then runs the test of the same name once per row. The enum
    // travels as an int, so it needs no registration with Qt's meta types.
    void pasteTakesPictureDataByTypeAndNeverText_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("pasted");
        QTest::newRow("png") << "image/png" << int(PastedType::Png);
        QTest::newRow("jpeg") << "image/jpeg" << int(PastedType::Jpeg);
        QTest::newRow("jpg alias") << "image/jpg" << int(PastedType::Jpeg);
        QTest::newRow("webp") << "image/webp" << int(PastedType::Webp);
        QTest::newRow("avif") << "image/avif" << int(PastedType::Avif);
        QTest::newRow("heic") << "image/heic" << int(PastedType::Heic);
        QTest::newRow("bmp") << "image/bmp" << int(PastedType::Bmp);
        QTest::newRow("gif, which the editor cannot read") << "image/gif" << int(PastedType::None);
        QTest::newRow("a path as text") << "text/plain" << int(PastedType::None);
    }
    void pasteTakesPictureDataByTypeAndNeverText() {
        QFETCH(QString, type);
        QFETCH(int, pasted);
        const QByteArray bytes("picture\0bytes", 13);
        // The text row offers a plausible path instead of picture bytes, so a paste that took text
        // for a file name would show up as a non-empty file list.
        Offer({{type, type == QLatin1String("text/plain") ? QByteArray("/tmp/photo.jpg") : bytes}});
        const ClipboardHolding holding = QtClipboard().ClipboardRead();
        QVERIFY(holding.files.empty());
        QCOMPARE(int(holding.type), pasted);
        if (pasted != int(PastedType::None))
            QCOMPARE(Bytes(holding.bytes), bytes);
    }

    void pastePrefersFilesAndThenPng() {
        // JPEG is added before PNG and PNG is still expected, so the choice does not follow the
        // order in which the types were offered.
        auto* data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.org/photo.jpg"))});
        data->setData(QStringLiteral("image/jpeg"), "jpeg");
        data->setData(QStringLiteral("image/png"), "png");
        QGuiApplication::clipboard()->setMimeData(data);
        ClipboardHolding holding = QtClipboard().ClipboardRead();
        QVERIFY2(holding.files.empty(), "a web address is no file of this computer");
        QCOMPARE(int(holding.type), int(PastedType::Png));

        // A new object is needed, since the clipboard owns the first one and drops it when this
        // one is set.
        data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/photo.heic"))});
        data->setData(QStringLiteral("image/png"), "an icon of the file");
        QGuiApplication::clipboard()->setMimeData(data);
        holding = QtClipboard().ClipboardRead();
        QCOMPARE(holding.files, std::vector<std::string>{"/tmp/photo.heic"});
        QVERIFY(holding.bytes.empty());
    }
};

// The clipboard needs a GUI application object, which QTEST_MAIN creates and the guiless variant
// does not.
QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
