/*
 * Reads and writes the settings of kSeveralSettingRows as plain text, without checking that a
 * value makes sense, so callers must do that.
 */
#include "core/rules/several_settings.h"

#include "core/platform/app_info.h"
#include "core/platform/settings_store.h"

namespace pixcinch {

std::string ReadSeveralSetting(const SettingsStore& store, SeveralSetting which) {
    // Indexed by the enumerator's value, so the rows must keep SeveralSetting's order.
    const SeveralSettingRow& row = kSeveralSettingRows.at(std::size_t(which));
    return store.ReadSetting(AppInfo::AppTitle(), row.section, row.key, row.defaultText);
}

void WriteSeveralSetting(SettingsStore& store, SeveralSetting which, const std::string& text) {
    const SeveralSettingRow& row = kSeveralSettingRows.at(std::size_t(which));
    (void)store.WriteSetting(AppInfo::AppTitle(), row.section, row.key, text);
}

}  // namespace pixcinch
