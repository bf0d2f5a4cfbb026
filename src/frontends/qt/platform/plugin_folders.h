#pragma once

// Qt finds its plugins in a few folders, and one kind of them, the picture
// formats, decodes whatever bytes it is handed: Qt itself reaches for them as
// soon as a menu bar asks its style for an icon. The window never decodes a
// picture, so it starts Qt over a private folder that offers every kind of
// plugin (the display's, input methods, printing) except those.

#include <QString>
#include <QStringList>

namespace pixcinch {

class PluginsWithoutPictureFormats {
public:
    // Before the application object: Qt reads the folders once, when it first
    // looks for a kind of plugin.
    PluginsWithoutPictureFormats();
    // After the application object is gone: only links are removed, never
    // what they point to.
    ~PluginsWithoutPictureFormats();
    PluginsWithoutPictureFormats(const PluginsWithoutPictureFormats&) = delete;
    PluginsWithoutPictureFormats& operator=(const PluginsWithoutPictureFormats&) = delete;

private:
    QString m_folder;
    QStringList m_links;
    QStringList m_roots;
};

}  // namespace pixcinch
