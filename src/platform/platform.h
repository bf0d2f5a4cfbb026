#pragma once

#include <memory>

#include "platform/app_info.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/editor_channel.h"
#include "platform/environment.h"
#include "platform/file_dialog.h"
#include "platform/file_system.h"
#include "platform/launcher.h"
#include "platform/mail.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/system_info.h"
#include "platform/trash.h"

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
};

// The services of the system the program runs on. The one place that picks
// the operating system's implementations.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace pixcinch
