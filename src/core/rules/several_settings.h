#pragma once

// The Shrink Several Pictures window's own settings, kept beside the seven
// thresholds (which they leave as they are): how its pictures are sized, the
// longest side, and the mail's size limit as it was typed.

#include <array>
#include <string>

namespace pixcinch {

class SettingsStore;

enum class SeveralSetting { SizeBy, LongestSide, SizeLimit };

struct SeveralSettingRow {
    SeveralSetting setting;
    const char* section;
    const char* key;
    const char* defaultText;
};

// "SizeBy" is "Side" (the longest side) or "Percent" (the slider).
inline constexpr std::array<SeveralSettingRow, 3> kSeveralSettingRows{{
    {SeveralSetting::SizeBy, "Several", "SizeBy", "Side"},
    {SeveralSetting::LongestSide, "Several", "LongestSide", "1600"},
    {SeveralSetting::SizeLimit, "Several", "SizeLimit", ""},
}};

inline constexpr const char* kSizeBySide = "Side";
inline constexpr const char* kSizeByPercent = "Percent";

// The longest sides the window takes.
inline constexpr int kMinLongestSide = 16;
inline constexpr int kMaxLongestSide = 65000;

std::string ReadSeveralSetting(const SettingsStore& store, SeveralSetting which);
// A failure to write costs only the memory of the choice, so it is not fatal.
void WriteSeveralSetting(SettingsStore& store, SeveralSetting which, const std::string& text);

}  // namespace pixcinch
