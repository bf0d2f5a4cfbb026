#pragma once

// The two services that live in the Windows registry: the per-user settings
// store, and the machine-wide places that name the System Information tool.

#include <optional>
#include <string>

#include "core/platform/settings_store.h"
#include "core/platform/system_info.h"

namespace pixcinch::win32 {

// Settings in HKEY_CURRENT_USER under "Software\VB and VBA Program Settings",
// then the application and the section, one text value per key, where
// classic Windows programs keep theirs: settings written by an earlier
// install are found.
// Values are kept exactly as written.
class RegistrySettingsStore final : public SettingsStore {
public:
    std::string ReadSetting(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultText) const override;
    Status WriteSetting(const std::string& application, const std::string& section,
                        const std::string& key, const std::string& text) override;
};

// The key under HKEY_CURRENT_USER that holds one application's sections.
std::string SettingsKeyPath(const std::string& application);

// A text value under HKEY_LOCAL_MACHINE, read with read access only (any
// account may read these places; few may write them). Nothing when the key or
// value is missing or the value is not text.
std::optional<std::string> ReadMachineText(const std::string& keyPath,
                                           const std::string& valueName);

// Finds the System Information tool through the two places its installer
// writes: the tool's full path, else its folder with "\MSINFO32.EXE" appended
// when that file exists.
class RegistrySystemInfoTool final : public SystemInfoTool {
public:
    Result<std::string> FindSystemInfoProgram() const override;
};

}  // namespace pixcinch::win32
