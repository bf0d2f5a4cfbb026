// The services of a Linux (or other POSIX) desktop: the POSIX ones where
// they need no toolkit, Qt's for the rest. The one place that picks them.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/editor_protocol/editor_picture_viewer.h"
#include "core/editor_protocol/watched_launcher.h"
#include "core/platform/platform.h"
#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/editor_process.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/xdg_email.h"

namespace pixcinch {
namespace {

// There is no one system-information tool on these desktops; start the first
// of the common ones that is installed.
class PathSystemInfoTool final : public SystemInfoTool {
public:
    Result<std::string> FindSystemInfoProgram() const override {
        static const char* const candidates[] = {"hardinfo2", "hardinfo", "kinfocenter",
                                                 "lshw-gtk"};
        for (const char* name : candidates) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(name));
            if (!found.isEmpty())
                return U(found);
        }
        return Status::Failure("No system information program is installed");
    }
};

// Installed, the editor is a helper program of its own; in the build tree it
// sits beside the program.
QStringList EditorCandidates(const QString& appPath) {
    const QString name = QStringLiteral("pixcinch-editor");
    return {QDir::cleanPath(appPath + QLatin1Char('/') + Q(AppInfo::HelperDirFromAppPath()) +
                            QLatin1Char('/') + name),
            appPath + QLatin1Char('/') + name};
}

std::vector<std::string> Candidates(const QStringList& paths) {
    std::vector<std::string> candidates;
    for (const QString& path : paths)
        candidates.push_back(U(path));
    return candidates;
}

class PosixPlatform final : public Platform {
public:
    PosixPlatform()
        : m_settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Pixcinch")),
          m_editor(EditorCandidates(Q(m_appInfo.AppPath()))),
          m_runner(Candidates(EditorCandidates(Q(m_appInfo.AppPath())))) {}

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
    EditorLauncher& editor() override { return m_watched; }
    Trash& trash() override { return m_trash; }
    MailProgram& mail() override { return m_mail; }
    Background& background() override { return m_background; }
    PictureViewer& viewer() override { return m_viewer; }

private:
    QtAppInfo m_appInfo;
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
    // Every editor's work folder watched, so none can fill the disk.
    editor_protocol::WatchedEditorLauncher m_watched{m_editor, m_files, m_clock};
    FreedesktopTrash m_trash;
    XdgEmail m_mail{m_clock};
    // Before the background, whose threads may still be starting editors
    // while it waits for them.
    posix::PosixEditorRunner m_runner;
    QtBackground m_background;
    editor_protocol::EditorPictureViewer m_viewer{m_runner, m_background, "/"};
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() {
    return std::make_unique<PosixPlatform>();
}

}  // namespace pixcinch

namespace pixcinch {

std::string EditorSandboxSummary() {
    // Asked before any application object exists, which Qt's own look-up of
    // the program's folder needs.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return ProcessEditorLauncher(EditorCandidates(QFileInfo(program).absolutePath()))
        .SandboxSummary();
}

}  // namespace pixcinch
