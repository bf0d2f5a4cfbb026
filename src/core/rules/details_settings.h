#pragma once

// What of a photo's own details leaves with its shrunk copy, as the
// Configure window sets it: two settings beside the seven thresholds (which
// they leave as they are), "Keep the location" and "Remove all details",
// both off at first. The rule they make travels to the editor
// (core/platform/details_rule.h), and the line that tells the user what
// happened comes back from what the editor says it kept.

#include <array>
#include <string>

#include "core/platform/details_rule.h"

namespace pixcinch {

class SettingsStore;

enum class DetailsSetting { KeepLocation, RemoveAll };

struct DetailsSettingRow {
    DetailsSetting setting;
    const char* section;
    const char* key;
};

// Each is stored as "1" (on) or "0"; anything else reads as off, the safer
// way for both.
inline constexpr std::array<DetailsSettingRow, 2> kDetailsSettingRows{{
    {DetailsSetting::KeepLocation, "Details", "KeepLocation"},
    {DetailsSetting::RemoveAll, "Details", "RemoveAll"},
}};

bool ReadDetailsSetting(const SettingsStore& store, DetailsSetting which);
// A failure to write costs only the memory of the choice; the caller says so.
bool WriteDetailsSetting(SettingsStore& store, DetailsSetting which, bool on);

// "Remove all details" wins over "Keep the location".
DetailsRule RuleFor(bool keepLocation, bool removeAll);
DetailsRule ReadDetailsRule(const SettingsStore& store);

// The line shown beside a result: "Date and camera kept; location removed",
// "Date, camera and location kept", "All details removed", "No date or
// camera to keep; location removed"...
std::string DetailsLine(DetailsRule rule, const KeptDetails& kept);

}  // namespace pixcinch
