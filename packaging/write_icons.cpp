// Writes the application icon into a hicolor icon-theme tree: the scalable
// drawing and a PNG at every size, all from the drawing the windows use; or
// every size into one Windows icon file, for the Windows program's resources.
//
//   pixcinch-write-icons <theme folder> <icon name>
//   pixcinch-write-icons --ico <file.ico>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "frontends/qt/windows/common/app_icon.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// An icon file whose entries are PNG images, one per size, as Windows reads
// them since Vista.
QByteArray IcoFile() {
    QList<QByteArray> images;
    QList<int> sizes;
    for (const int size : pixcinch::ApplicationIconSizes()) {
        if (size > 256)
            continue;
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        pixcinch::ApplicationIconImage(size)
            .convertToFormat(QImage::Format_ARGB32)
            .save(&png, "PNG");
        images << png.data();
        sizes << size;
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const quint8 side = sizes[i] == 256 ? 0 : quint8(sizes[i]);  // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(images[i].size()) << offset;
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images)
        ico += image;
    return ico;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && QByteArray(argv[1]) == "--ico") {
        if (!WriteFile(QFile::decodeName(argv[2]), IcoFile())) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <theme folder> <icon name>\n       %s --ico <file.ico>\n",
                     argv[0], argv[0]);
        return 2;
    }
    const QDir theme(QFile::decodeName(argv[1]));
    const QString name = QFile::decodeName(argv[2]);

    const QString scalable = theme.filePath(QStringLiteral("scalable/apps"));
    if (!QDir().mkpath(scalable) ||
        !WriteFile(scalable + QLatin1Char('/') + name + QStringLiteral(".svg"),
                   pixcinch::ApplicationIconSvg())) {
        std::fprintf(stderr, "cannot write the scalable icon into %s\n", qPrintable(scalable));
        return 1;
    }
    for (const int size : pixcinch::ApplicationIconSizes()) {
        const QString folder = theme.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !pixcinch::ApplicationIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
