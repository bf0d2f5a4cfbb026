// The services of Windows: the system's own where they need no window, the
// window thread's for the rest. The one place that picks them.

#include <filesystem>

#include "core/editor_protocol/editor_picture_viewer.h"
#include "core/editor_protocol/watched_launcher.h"
#include "core/platform/platform.h"
#include "core/platform/utf8_path.h"
#include "frontends/win32/platform/event_queue.h"
#include "frontends/win32/platform/thread_background.h"
#include "frontends/win32/platform/win32_services.h"
#include "platform/win32/registry.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"

namespace pixcinch {
namespace {

// Installed, the editor may sit in a helper folder of its own; unpacked from
// the zip, it sits beside the program.
std::vector<std::string> EditorCandidates(const std::string& appPath) {
    const std::string name = "pixcinch-editor.exe";
    const std::string helper =
        Utf8FromPath(PathFromUtf8(appPath + "\\" + AppInfo::HelperDirFromAppPath() + "\\" + name)
                         .lexically_normal());
    return {helper, appPath + (appPath.ends_with('\\') ? "" : "\\") + name};
}

class Win32Platform final : public Platform {
public:
    Win32Platform()
        : m_clock(m_queue),
          m_editor(m_queue, EditorCandidates(m_appInfo.AppPath())),
          m_mail(m_queue),
          m_runner(EditorCandidates(m_appInfo.AppPath())),
          m_background(m_queue) {}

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
    win32::EventQueue m_queue;
    win32::Win32AppInfo m_appInfo;
    win32::Win32Environment m_environment;
    win32::Win32FileSystem m_files;
    win32::CommonFileDialog m_dialog;
    win32::Win32MessageBoxes m_messages;
    win32::Win32Launcher m_launcher;
    win32::RegistrySettingsStore m_settings;
    win32::Win32Clipboard m_clipboard;
    win32::Win32Clock m_clock;
    win32::RegistrySystemInfoTool m_systemInfo;
    win32::Win32EditorLauncher m_editor;
    // Every editor's work folder watched, so none can fill the disk.
    editor_protocol::WatchedEditorLauncher m_watched{m_editor, m_files, m_clock};
    win32::RecycleBin m_trash;
    win32::MapiMail m_mail;
    // Before the background, whose threads may still be starting editors.
    win32::PipeEditorRunner m_runner;
    // Destroyed before the queue its answers are posted to.
    win32::ThreadBackground m_background;
    editor_protocol::EditorPictureViewer m_viewer{m_runner, m_background, "\\/"};
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() {
    return std::make_unique<Win32Platform>();
}

}  // namespace pixcinch
