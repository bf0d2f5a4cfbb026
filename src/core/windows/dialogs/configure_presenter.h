#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/thresholds.h"
#include "core/windows/window_view.h"

namespace pixcinch {

class MessageBoxes;
class SettingsStore;

// The Configure window: its boxes, and its check boxes of what of a photo's
// details leaves with it.
class ConfigureView : public WindowView {
public:
    virtual bool IsChecked(std::string_view box) const = 0;
    virtual void SetChecked(std::string_view box, bool checked) = 0;
};

// Edits the seven thresholds and the two details settings. OK applies them,
// lets the main window move its slider (applyPercent), and stores the texts
// exactly as typed; Cancel and closing change nothing. A box whose number
// cannot be used keeps the window open with that box in focus, and nothing
// is applied or stored.
class ConfigurePresenter {
public:
    ConfigurePresenter(ConfigureView& view, Thresholds& thresholds, SettingsStore& store,
                       MessageBoxes& messages, std::function<void()> applyPercent);

    void Load();
    // The user changed a box's text. Changes the presenter makes itself are
    // mirrored without this.
    void TextEdited(std::string_view box);
    void OkClicked();
    void DefaultValuesClicked();
    void CancelClicked();
    // A details check box was clicked: keeping the location means nothing
    // while all details are removed.
    void DetailsToggled();

private:
    void SetDetails(bool keepLocation, bool removeAll);
    void SetBox(std::string_view box, const std::string& text);
    ThresholdTexts BoxTexts() const;
    // Why the box of value `index` cannot be used, or nothing when it can.
    std::optional<std::string> ProblemWith(std::size_t index) const;

    ConfigureView& m_view;
    Thresholds& m_thresholds;
    SettingsStore& m_store;
    MessageBoxes& m_messages;
    std::function<void()> m_applyPercent;
};

}  // namespace pixcinch
