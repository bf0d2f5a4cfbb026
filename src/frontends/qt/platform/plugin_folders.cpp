#include "frontends/qt/platform/plugin_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace pixcinch {

namespace {

const QString kPictureFormats = QStringLiteral("imageformats");

// Without a private folder there is still a display: Qt is left the
// platform plugins alone, and input methods and printing go without.
void OnlyThePlatformPlugins(const QStringList& roots) {
    for (const QString& root : roots) {
        if (QDir(root + QStringLiteral("/platforms")).exists()) {
            qputenv("QT_QPA_PLATFORM_PLUGIN_PATH",
                    QFile::encodeName(root + QStringLiteral("/platforms")));
            break;
        }
    }
    QCoreApplication::setLibraryPaths({});
    std::fputs("pixcinch: no private plugin folder; input methods and printing are off\n", stderr);
}

}  // namespace

PluginsWithoutPictureFormats::PluginsWithoutPictureFormats() {
    const QStringList roots = QCoreApplication::libraryPaths();
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pixcinch-plugins-XXXXXX"));
    if (!folder.isValid()) {
        OnlyThePlatformPlugins(roots);
        return;
    }
    folder.setAutoRemove(false);
    m_folder = folder.path();
    // One private root for each of Qt's, so a kind found in several is still found in each.
    for (int i = 0; i < roots.size(); ++i) {
        const QString root = m_folder + QLatin1Char('/') + QString::number(i);
        if (!QDir().mkdir(root))
            continue;
        m_roots << root;
        const QStringList kinds = QDir(roots[i]).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& kind : kinds) {
            if (kind == kPictureFormats)
                continue;
            const QString link = root + QLatin1Char('/') + kind;
            if (QFile::link(roots[i] + QLatin1Char('/') + kind, link))
                m_links << link;
        }
    }
    QCoreApplication::setLibraryPaths(m_roots);
}

PluginsWithoutPictureFormats::~PluginsWithoutPictureFormats() {
    for (const QString& link : m_links)
        QFile::remove(link);
    for (const QString& root : m_roots)
        QDir().rmdir(root);
    if (!m_folder.isEmpty())
        QDir().rmdir(m_folder);
}

}  // namespace pixcinch
