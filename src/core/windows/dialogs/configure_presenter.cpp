#include "core/windows/dialogs/configure_presenter.h"

#include <array>
#include <cstdint>
#include <limits>

#include "core/platform/app_info.h"
#include "core/platform/message_box.h"
#include "core/platform/settings_store.h"
#include "core/rules/details_settings.h"
#include "core/rules/text_conversions.h"
#include "core/windows/controls.h"
#include "core/windows/window_view.h"

namespace pixcinch {

namespace {

// The editable boxes in the values' canonical order.
constexpr std::array<std::string_view, kThresholdCount> kBoxes = {
    "txtGreenWidth",    "txtRedWidth",    "txtGreenHeight", "txtRedHeight",
    "txtGreenFileSize", "txtRedFileSize", "txtResize",
};

struct Mirror {
    std::string_view green;
    std::string_view yellow;
};
// Yellow starts where green ends.
constexpr Mirror kMirrors[] = {
    {"txtGreenWidth", "txtYellowWidth"},
    {"txtGreenHeight", "txtYellowHeight"},
    {"txtGreenFileSize", "txtYellowFileSize"},
};

// The largest number a value can hold.
std::int64_t LargestOf(IntWidth width) {
    if (width == IntWidth::Bits16)
        return std::numeric_limits<std::int16_t>::max();
    return std::numeric_limits<std::int32_t>::max();
}

// The caption the user sees left of a box.
std::string CaptionOf(std::string_view box) {
    const WindowDesign& window = ConfigureWindowDesign();
    const ControlDesign* boxRow = FindControl(window, box);
    for (const ControlDesign& label : window.controls)
        if (boxRow && label.buddy == box && label.box.left < boxRow->box.left)
            return std::string(label.caption);
    return std::string(box);
}

}  // namespace

ConfigurePresenter::ConfigurePresenter(ConfigureView& view, Thresholds& thresholds,
                                       SettingsStore& store, MessageBoxes& messages,
                                       std::function<void()> applyPercent)
    : m_view(view),
      m_thresholds(thresholds),
      m_store(store),
      m_messages(messages),
      m_applyPercent(std::move(applyPercent)) {}

void ConfigurePresenter::SetBox(std::string_view box, const std::string& text) {
    m_view.SetText(box, text);
    TextEdited(box);
}

void ConfigurePresenter::Load() {
    // The values in force, which may read differently from the stored texts.
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        SetBox(kBoxes[i], FormatDigits(m_thresholds.Value(kThresholdRows[i].threshold)));
    SetDetails(ReadDetailsSetting(m_store, DetailsSetting::KeepLocation),
               ReadDetailsSetting(m_store, DetailsSetting::RemoveAll));
}

void ConfigurePresenter::SetDetails(bool keepLocation, bool removeAll) {
    m_view.SetChecked("chkKeepLocation", keepLocation);
    m_view.SetChecked("chkRemoveAll", removeAll);
    DetailsToggled();
}

void ConfigurePresenter::DetailsToggled() {
    m_view.SetEnabled("chkKeepLocation", !m_view.IsChecked("chkRemoveAll"));
}

void ConfigurePresenter::TextEdited(std::string_view box) {
    for (const Mirror& mirror : kMirrors)
        if (box == mirror.green)
            m_view.SetText(mirror.yellow, m_view.Text(mirror.green));
}

void ConfigurePresenter::DefaultValuesClicked() {
    const ThresholdTexts defaults = DefaultThresholdTexts();
    auto text = [&defaults](Threshold which) { return defaults[std::size_t(which)]; };
    // Each green box passes its text on to its yellow one as it changes.
    SetBox("txtGreenWidth", text(Threshold::GreenWidth));
    SetBox("txtYellowWidth", text(Threshold::GreenWidth));
    SetBox("txtRedWidth", text(Threshold::RedWidth));
    SetBox("txtGreenHeight", text(Threshold::GreenHeight));
    SetBox("txtYellowHeight", text(Threshold::GreenHeight));
    SetBox("txtRedHeight", text(Threshold::RedHeight));
    SetBox("txtGreenFileSize", text(Threshold::GreenFileSize));
    SetBox("txtYellowFileSize", text(Threshold::GreenFileSize));
    SetBox("txtRedFileSize", text(Threshold::RedFileSize));
    SetBox("txtResize", text(Threshold::ResizePercent));
    SetDetails(false, false);
}

ThresholdTexts ConfigurePresenter::BoxTexts() const {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        texts[i] = m_view.Text(kBoxes[i]);
    return texts;
}

std::optional<std::string> ConfigurePresenter::ProblemWith(std::size_t index) const {
    const ThresholdRow& row = kThresholdRows[index];
    const std::string text = m_view.Text(kBoxes[index]);
    // The box is named by the caption the user sees beside it.
    const std::string box = "the box \"" + CaptionOf(kBoxes[index]) + "\"";
    const std::optional<std::int32_t> value = ParseWhole(text, row.width);
    // The slider cannot show any other percentage.
    if (row.threshold == Threshold::ResizePercent &&
        (!value || *value < kMinPercent || *value > kMaxPercent))
        return "\"" + text + "\" in " + box +
               " is not a percentage the picture can be shrunk to. Enter a whole number from " +
               std::to_string(kMinPercent) + " to " + std::to_string(kMaxPercent) + ".";
    // Negative numbers fit too, but no size is negative: the advice names
    // the numbers that make sense.
    if (!value)
        return "\"" + text + "\" in " + box + " is out of range. Enter a whole number from 0 to " +
               std::to_string(LargestOf(row.width)) + ".";
    return std::nullopt;
}

void ConfigurePresenter::OkClicked() {
    // Every box is checked before anything changes, so a refused OK leaves
    // the values in force and the store as they were.
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        if (const std::optional<std::string> problem = ProblemWith(i)) {
            m_messages.ShowMessage(*problem, MessageCode::OkOnly | MessageCode::Exclamation);
            m_view.FocusAndSelect(kBoxes[i]);
            return;
        }
    }

    const ThresholdTexts texts = BoxTexts();
    if (Status applied = ApplyThresholds(m_thresholds, texts); !applied) {
        m_messages.ShowMessage(applied.reason(), MessageCode::OkOnly | MessageCode::Exclamation);
        return;
    }
    if (m_applyPercent)
        m_applyPercent();
    const Status saved = SaveThresholds(m_store, texts);
    // The details settings reach the editor through the store alone, so
    // they do not apply when they could not be written.
    const bool keepLocation = WriteDetailsSetting(m_store, DetailsSetting::KeepLocation,
                                                  m_view.IsChecked("chkKeepLocation"));
    const bool removeAll =
        WriteDetailsSetting(m_store, DetailsSetting::RemoveAll, m_view.IsChecked("chkRemoveAll"));
    std::string problem;
    if (!saved)
        problem = "The values could not be saved, so they apply only until " + AppInfo::AppTitle() +
                  " is closed.\n" + saved.reason();
    if (!keepLocation || !removeAll)
        problem += std::string(problem.empty() ? "" : "\n") +
                   "The choice of what details leave with a picture could not be saved, so "
                   "pictures keep what they kept before.";
    if (!problem.empty())
        m_messages.ShowMessage(problem, MessageCode::OkOnly | MessageCode::Exclamation);
    m_view.Close(WindowView::Closing::Confirmed);
}

void ConfigurePresenter::CancelClicked() {
    m_view.Close(WindowView::Closing::Dismissed);
}

}  // namespace pixcinch
