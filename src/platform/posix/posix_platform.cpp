// The services of a Linux (or other POSIX) desktop.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/platform.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/xdg_email.h"
#include "platform/qt/qt_services.h"

namespace pixcinch {
namespace {

// There is no one system-information tool on these desktops; start the first
// of the common ones that is installed.
class PathSystemInfoTool final : public SystemInfoTool {
public:
    Result<QString> FindSystemInfoProgram() const override {
        // Order is preference: with both hardinfo and lshw-gtk installed, hardinfo is returned.
        static const char* const candidates[] = {"hardinfo2", "hardinfo", "kinfocenter",
                                                 "lshw-gtk"};
        for (const char* name : candidates) {
            // Searches PATH anew on each call, so a tool installed while the program runs is
            // found; an empty string means not found.
            const QString found = QStandardPaths::findExecutable(QLatin1String(name));
            if (!found.isEmpty())
                return found;
        }
        return Status::Failure(QStringLiteral("No system information program is installed"));
    }
};

// Installed, the editor is a helper program of its own; in the build tree it
// sits beside the program.
QStringList EditorCandidates(const QString& appPath) {
    const QString name = QStringLiteral("pixcinch-editor");
    // The installed place comes first and the build tree second: for an appPath of "/usr/bin" the
    // second entry is "/usr/bin/pixcinch-editor". cleanPath only tidies the text, so neither entry
    // is checked for existence here.
    return {QDir::cleanPath(appPath + QLatin1Char('/') + AppInfo::HelperDirFromAppPath() +
                            QLatin1Char('/') + name),
            appPath + QLatin1Char('/') + name};
}

// Owns one instance of each service as a plain member and hands out references to them, so a
// reference obtained here must not outlive this object.
class PosixPlatform final : public Platform {
public:
    // The settings path is built from the user's generic configuration location, typically
    // ~/.config, which does not depend on the application name being set. m_editor's candidates
    // are read from m_appInfo, which must already be constructed.
    PosixPlatform()
        : m_settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Pixcinch")),
          m_editor(EditorCandidates(m_appInfo.AppPath())) {}

    AppInfo& appInfo() override { return m_appInfo; }
    Environment& environment() override { return m_environment; }
    FileSystem& files() override { return m_files; }
    FileDialog& fileDialog() override { return m_dialog; }
    MessageBoxes& messages() override { return m_messages; }
    ProgramLauncher& launcher() override { return m_launcher; }
    SettingsStore& settings() override { return m_settings; }
    Clipboard& clipboard() override { return m_clipboard; }
    Clock& clock() override { return m_clock; }
    SystemInfoTool& systemInfo() override { return m_systemInfo; }
    EditorLauncher& editor() override { return m_editor; }
    Trash& trash() override { return m_trash; }
    MailProgram& mail() override { return m_mail; }

private:
    // Must stay declared before m_editor: members are constructed in declaration order, whatever
    // the initializer list says, and m_editor's initializer calls AppPath() on this one.
    QtAppInfo m_appInfo;
    // Can hold the lock on this running copy's work folder, so that lock lasts no longer than the
    // platform object.
    PosixEnvironment m_environment;
    PosixFileSystem m_files;
    QtFileDialog m_dialog;
    QtMessageBoxes m_messages;
    QtLauncher m_launcher;
    IniSettingsStore m_settings;
    QtClipboard m_clipboard;
    QtClock m_clock;
    PathSystemInfoTool m_systemInfo;
    ProcessEditorLauncher m_editor;
    FreedesktopTrash m_trash;
    XdgEmail m_mail;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() {
    return std::make_unique<PosixPlatform>();
}

}  // namespace pixcinch
