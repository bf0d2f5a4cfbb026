#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/status.h"
#include "core/rules/text_conversions.h"

namespace pixcinch {

class SettingsStore;

// The seven numbers that steer the program, in their canonical order: every
// read, parse and write runs in this order.
enum class Threshold {
    GreenWidth,
    RedWidth,
    GreenHeight,
    RedHeight,
    GreenFileSize,
    RedFileSize,
    ResizePercent,
};
inline constexpr int kThresholdCount = 7;

// Where each value lives in the settings store and what it starts as. The one
// place that spells a section, key or default.
struct ThresholdRow {
    Threshold threshold;
    const char* name;
    IntWidth width;
    const char* section;
    const char* key;
    const char* defaultText;
};

inline constexpr std::array<ThresholdRow, kThresholdCount> kThresholdRows{{
    {Threshold::GreenWidth, "GreenWidth", IntWidth::Bits16, "Width", "Green", "640"},
    {Threshold::RedWidth, "RedWidth", IntWidth::Bits16, "Width", "Red", "800"},
    {Threshold::GreenHeight, "GreenHeight", IntWidth::Bits16, "Height", "Green", "480"},
    {Threshold::RedHeight, "RedHeight", IntWidth::Bits16, "Height", "Red", "600"},
    {Threshold::GreenFileSize, "GreenFileSize", IntWidth::Bits32, "FileSize", "Green", "40000"},
    {Threshold::RedFileSize, "RedFileSize", IntWidth::Bits32, "FileSize", "Red", "100000"},
    {Threshold::ResizePercent, "ResizePercent", IntWidth::Bits16, "Resize", "Percent", "50"},
}};

inline constexpr int kMinPercent = 5;
inline constexpr int kMaxPercent = 95;

// The seven texts, in canonical order, as typed or stored.
using ThresholdTexts = std::array<std::string, kThresholdCount>;

ThresholdTexts DefaultThresholdTexts();

// The values in force. Zero until loaded.
struct Thresholds {
    std::int16_t GreenWidth = 0;
    std::int16_t RedWidth = 0;
    std::int16_t GreenHeight = 0;
    std::int16_t RedHeight = 0;
    std::int32_t GreenFileSize = 0;
    std::int32_t RedFileSize = 0;
    std::int16_t ResizePercent = 0;

    std::int32_t Value(Threshold which) const;
    void SetValue(Threshold which, std::int32_t value);
};

// Reads the seven texts from the store (defaults where nothing is stored),
// then parses each into its value. A stored text whose number does not fit
// its value must not keep the program from starting: that value takes its
// default, the stored text is left as it is, and the returned list says which
// were replaced.
std::vector<std::string> LoadThresholds(Thresholds& thresholds, const SettingsStore& store);

// Parses the seven texts into the values. All or nothing: when a text does not
// fit its value nothing changes and the failure names it.
Status ApplyThresholds(Thresholds& thresholds, const ThresholdTexts& texts);

// Writes the seven texts to the store exactly as given.
Status SaveThresholds(SettingsStore& store, const ThresholdTexts& texts);

}  // namespace pixcinch
