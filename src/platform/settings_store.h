#pragma once

#include <QString>

#include "platform/status.h"

namespace pixcinch {

// Per-user settings: text values addressed by application, section and key.
// A value is kept exactly as written.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString ReadSetting(const QString& application, const QString& section,
                                const QString& key, const QString& defaultText) const = 0;
    virtual Status WriteSetting(const QString& application, const QString& section,
                                const QString& key, const QString& text) = 0;
};

}  // namespace pixcinch
