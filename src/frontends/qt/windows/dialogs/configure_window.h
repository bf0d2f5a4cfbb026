#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "core/windows/dialogs/configure_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

class QLabel;
class QLineEdit;

namespace pixcinch {

class MessageBoxes;
class SettingsStore;

// Edits the seven thresholds. OK applies them, lets the main window move its
// slider (applyPercent), and stores the texts exactly as typed; Cancel and
// closing change nothing. A box whose number cannot be used keeps the window
// open with that box in focus, and nothing is applied or stored.
class ConfigureWindow : public QDialog {
    Q_OBJECT
public:
    ConfigureWindow(Thresholds& thresholds, SettingsStore& store, MessageBoxes& messages,
                    std::function<void()> applyPercent, QWidget* parent = nullptr);

private:
    struct Row {
        QLabel* caption;
        QLineEdit* box;
        QLabel* unit;
    };

    class View final : public ControlsView<ConfigureView> {
    public:
        using ControlsView::ControlsView;
        bool IsChecked(std::string_view box) const override;
        void SetChecked(std::string_view box, bool checked) override;
    };

    void FitCaptions();

    BuiltControls m_controls;
    View m_view;
    ConfigurePresenter m_presenter;
    // The two columns of rows, left then right, each top to bottom.
    std::vector<std::vector<Row>> m_columns;
};

}  // namespace pixcinch
