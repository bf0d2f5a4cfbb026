#pragma once

#include <memory>
#include <string>

#include "core/platform/app_info.h"
#include "core/platform/background.h"
#include "core/platform/clipboard.h"
#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/platform/environment.h"
#include "core/platform/file_dialog.h"
#include "core/platform/file_system.h"
#include "core/platform/launcher.h"
#include "core/platform/mail.h"
#include "core/platform/message_box.h"
#include "core/platform/picture_pixels.h"
#include "core/platform/settings_store.h"
#include "core/platform/system_info.h"
#include "core/platform/trash.h"

namespace pixcinch {

// Every operating-system service the program uses, each behind its own small
// interface so the logic and the windows can be exercised with fakes.
struct Platform {
    virtual ~Platform() = default;
    virtual AppInfo& appInfo() = 0;
    virtual Environment& environment() = 0;
    virtual FileSystem& files() = 0;
    virtual FileDialog& fileDialog() = 0;
    virtual MessageBoxes& messages() = 0;
    virtual ProgramLauncher& launcher() = 0;
    virtual SettingsStore& settings() = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Clock& clock() = 0;
    virtual SystemInfoTool& systemInfo() = 0;
    virtual EditorLauncher& editor() = 0;
    virtual Trash& trash() = 0;
    virtual MailProgram& mail() = 0;
    virtual Background& background() = 0;
    virtual PictureViewer& viewer() = 0;
};

// The services of the system the program runs on. The one place that picks
// the operating system's implementations.
std::unique_ptr<Platform> CreatePlatform();

// What the editor program runs under, in one line, as it reports it
// ("seccomp on, landlock abi 3, ..."). Needs no window system.
std::string EditorSandboxSummary();

}  // namespace pixcinch
