// The two details settings, the rule they make, and the line that tells
// what a result kept.

#include "core/rules/details_settings.h"

#include <vector>

#include "core/platform/app_info.h"
#include "core/platform/settings_store.h"

namespace pixcinch {

bool ReadDetailsSetting(const SettingsStore& store, DetailsSetting which) {
    // The enumerator's value is the index, so kDetailsSettingRows must keep the order of
    // DetailsSetting. A value outside the table makes at() throw.
    const DetailsSettingRow& row = kDetailsSettingRows.at(std::size_t(which));
    return store.ReadSetting(AppInfo::AppTitle(), row.section, row.key, "0") == "1";
}

bool WriteDetailsSetting(SettingsStore& store, DetailsSetting which, bool on) {
    const DetailsSettingRow& row = kDetailsSettingRows.at(std::size_t(which));
    return bool(store.WriteSetting(AppInfo::AppTitle(), row.section, row.key, on ? "1" : "0"));
}

// Both settings may be on at once in the store; the order of the tests settles it, so (true, true)
// gives Nothing.
DetailsRule RuleFor(bool keepLocation, bool removeAll) {
    if (removeAll)
        return DetailsRule::Nothing;
    return keepLocation ? DetailsRule::AlsoLocation : DetailsRule::DateAndCamera;
}

DetailsRule ReadDetailsRule(const SettingsStore& store) {
    return RuleFor(ReadDetailsSetting(store, DetailsSetting::KeepLocation),
                   ReadDetailsSetting(store, DetailsSetting::RemoveAll));
}

namespace {

// "date", "date and camera", "date, camera and location".
std::string Listed(const std::vector<std::string>& names, const char* joiner) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The joiner goes before the last name only: three names give "date, camera and location",
        // two give "date and camera", and one gets no separator.
        if (i > 0)
            text += i + 1 == names.size() ? std::string(" ") + joiner + " " : ", ";
        text += names[i];
    }
    return text;
}

std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::string DetailsLine(DetailsRule rule, const KeptDetails& kept) {
    // Returns before looking at `kept`, which has no say under this rule.
    if (rule == DetailsRule::Nothing)
        return "All details removed";
    const bool withLocation = rule == DetailsRule::AlsoLocation;
    std::vector<std::string> held, missing;
    (kept.date ? held : missing).push_back("date");
    (kept.camera ? held : missing).push_back("camera");
    // Location is listed as held or missing only when the rule asked for it. Otherwise
    // kept.location is ignored and the line ends with "location removed".
    if (withLocation)
        (kept.location ? held : missing).push_back("location");
    std::vector<std::string> parts;
    if (!held.empty())
        parts.push_back(Listed(held, "and") + " kept");
    if (!missing.empty())
        parts.push_back("no " + Listed(missing, "or") + " to keep");
    if (!withLocation)
        parts.push_back("location removed");
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : "; ") + part;
    // Capitalised once joined, so only the first part gets a capital. Under DateAndCamera with a
    // date but no camera, the line is "Date kept; no camera to keep; location removed".
    return Capitalised(line);
}

}  // namespace pixcinch
