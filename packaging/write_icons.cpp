// Writes the application icon into a hicolor icon-theme tree: the scalable
// drawing and a PNG at every size, all from the drawing the windows use.
//
//   pixcinch-write-icons <theme folder> <icon name>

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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <theme folder> <icon name>\n", argv[0]);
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
