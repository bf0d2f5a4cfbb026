/*
 * Moves the threshold values between stored or typed texts and the numbers in force. The functions
 * walk kThresholdRows by index, so a text's place in the array must match its row. Loading
 * replaces a text that does not fit with its default, while applying refuses the whole set.
 * Applying and saving are separate: neither calls the other.
 */
#include "core/rules/thresholds.h"

#include "core/platform/app_info.h"
#include "core/platform/settings_store.h"

namespace pixcinch {

ThresholdTexts DefaultThresholdTexts() {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        texts[i] = kThresholdRows[i].defaultText;
    return texts;
}

std::int32_t Thresholds::Value(Threshold which) const {
    switch (which) {
        case Threshold::GreenWidth:
            return GreenWidth;
        case Threshold::RedWidth:
            return RedWidth;
        case Threshold::GreenHeight:
            return GreenHeight;
        case Threshold::RedHeight:
            return RedHeight;
        case Threshold::GreenFileSize:
            return GreenFileSize;
        case Threshold::RedFileSize:
            return RedFileSize;
        case Threshold::ResizePercent:
            return ResizePercent;
    }
    return 0;
}

// The 16-bit fields are narrowed without a check, so the value must already fit; LoadThresholds
// and ApplyThresholds see to that by parsing with the row's width.
void Thresholds::SetValue(Threshold which, std::int32_t value) {
    switch (which) {
        case Threshold::GreenWidth:
            GreenWidth = std::int16_t(value);
            break;
        case Threshold::RedWidth:
            RedWidth = std::int16_t(value);
            break;
        case Threshold::GreenHeight:
            GreenHeight = std::int16_t(value);
            break;
        case Threshold::RedHeight:
            RedHeight = std::int16_t(value);
            break;
        case Threshold::GreenFileSize:
            GreenFileSize = value;
            break;
        case Threshold::RedFileSize:
            RedFileSize = value;
            break;
        case Threshold::ResizePercent:
            ResizePercent = std::int16_t(value);
            break;
    }
}

std::vector<std::string> LoadThresholds(Thresholds& thresholds, const SettingsStore& store) {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i) {
        const ThresholdRow& row = kThresholdRows[i];
        texts[i] = store.ReadSetting(AppInfo::AppTitle(), row.section, row.key, row.defaultText);
    }
    std::vector<std::string> replaced;
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i) {
        const ThresholdRow& row = kThresholdRows[i];
        // A text without a number reads as 0 and is accepted; only a number that does not fit is
        // replaced. "40000" stored for GreenWidth exceeds 32767, so the list gains Width/Green =
        // "40000" and the value becomes 640.
        std::optional<std::int32_t> value = ParseWhole(texts[i], row.width);
        if (!value) {
            replaced.push_back(std::string(row.section) + "/" + row.key + " = \"" + texts[i] +
                               "\"");
            // Each default in kThresholdRows must fit its own width, because the result is
            // dereferenced below without another test.
            value = ParseWhole(row.defaultText, row.width);
        }
        thresholds.SetValue(row.threshold, *value);
    }
    return replaced;
}

Status ApplyThresholds(Thresholds& thresholds, const ThresholdTexts& texts) {
    // Parsed values wait here until all texts have passed, so a failure at a late row leaves the
    // thresholds untouched.
    std::array<std::int32_t, kThresholdCount> values{};
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i) {
        const std::optional<std::int32_t> value = ParseWhole(texts[i], kThresholdRows[i].width);
        if (!value)
            return Status::Failure(std::string(kThresholdRows[i].name) + ": \"" + texts[i] +
                                   "\" is outside the range this value can hold");
        values[i] = *value;
    }
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        thresholds.SetValue(kThresholdRows[i].threshold, values[i]);
    return Status::Ok();
}

Status SaveThresholds(SettingsStore& store, const ThresholdTexts& texts) {
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i) {
        const ThresholdRow& row = kThresholdRows[i];
        // Stops at the first failed write and returns its status; rows written before it are not
        // rolled back.
        if (Status written =
                store.WriteSetting(AppInfo::AppTitle(), row.section, row.key, texts[i]);
            !written)
            return written;
    }
    return Status::Ok();
}

}  // namespace pixcinch
