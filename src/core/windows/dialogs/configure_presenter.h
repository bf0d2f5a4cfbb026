#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/thresholds.h"

namespace pixcinch {

class MessageBoxes;
class SettingsStore;
class WindowView;

// Edits the seven thresholds. OK applies them, lets the main window move its
// slider (applyPercent), and stores the texts exactly as typed; Cancel and
// closing change nothing. A box whose number cannot be used keeps the window
// open with that box in focus, and nothing is applied or stored.
class ConfigurePresenter {
public:
    ConfigurePresenter(WindowView& view, Thresholds& thresholds, SettingsStore& store,
                       MessageBoxes& messages, std::function<void()> applyPercent);

    void Load();
    // The user changed a box's text. Changes the presenter makes itself are
    // mirrored without this.
    void TextEdited(std::string_view box);
    void OkClicked();
    void DefaultValuesClicked();
    void CancelClicked();

private:
    void SetBox(std::string_view box, const std::string& text);
    ThresholdTexts BoxTexts() const;
    // Why the box of value `index` cannot be used, or nothing when it can.
    std::optional<std::string> ProblemWith(std::size_t index) const;

    WindowView& m_view;
    Thresholds& m_thresholds;
    SettingsStore& m_store;
    MessageBoxes& m_messages;
    std::function<void()> m_applyPercent;
};

}  // namespace pixcinch
