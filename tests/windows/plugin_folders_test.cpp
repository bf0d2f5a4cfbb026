// The window's Qt runs without the picture-format plugins, so no toolkit
// decoder is ever in its process, while the display's plugin still loads
// through the private folder. Qt looks for plugins once, so this test has its
// own main: the folders are set before the application object, as the
// program does.

#include "frontends/qt/platform/plugin_folders.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QMenuBar>
#include <QStyle>
#include <cstdio>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    failures += ok ? 0 : 1;
}

QByteArray OwnMaps() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char* argv[]) {
    QString folder;
    {
        const pixcinch::PluginsWithoutPictureFormats plugins;
        {
            QApplication app(argc, argv);
            folder = QCoreApplication::libraryPaths().value(0);
            // What made Qt load them before: a menu bar's icons, and a reader asked for every
            // format.
            QMenuBar bar;
            bar.addMenu(QStringLiteral("&File"));
            bar.show();
            const QIcon icon = app.style()->standardIcon(QStyle::SP_DialogOpenButton);
            Check(!icon.pixmap(16, 16).isNull(), "the style's own icons still draw");
            const QList<QByteArray> formats = QImageReader::supportedImageFormats();
            Check(!formats.contains("jpeg") && !formats.contains("gif"),
                  "no picture-format plugin is offered");
            Check(!OwnMaps().contains("/imageformats/"), "no picture-format plugin is mapped");
            Check(QGuiApplication::platformName() == QStringLiteral("offscreen"),
                  "the display's plugin loads through the private folder");
        }
    }
    Check(!folder.isEmpty() && !QFile::exists(folder), "the private folder is gone afterwards");
    Check(QFile::exists(QStringLiteral(QT_PLUGINS_FOLDER "/imageformats")),
          "Qt's own plugins are untouched");
    return failures == 0 ? 0 : 1;
}
