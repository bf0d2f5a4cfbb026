#pragma once

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

// Per-user settings: UTF-8 text values addressed by application, section and
// key. A value is kept exactly as written.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string ReadSetting(const std::string& application, const std::string& section,
                                    const std::string& key,
                                    const std::string& defaultText) const = 0;
    virtual Status WriteSetting(const std::string& application, const std::string& section,
                                const std::string& key, const std::string& text) = 0;
};

}  // namespace pixcinch
