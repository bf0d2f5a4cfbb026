#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "rules/thresholds.h"

class QLabel;
class QLineEdit;
class QPushButton;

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

    void CreateControls();
    void FitCaptions();
    void Load();
    void OnOkay();
    void OnDefaultValues();
    ThresholdTexts BoxTexts() const;
    // Why the box of value `index` cannot be used, or nothing when it can.
    std::optional<QString> ProblemWith(std::size_t index) const;

    Thresholds& m_thresholds;
    SettingsStore& m_store;
    MessageBoxes& m_messages;
    std::function<void()> m_applyPercent;

    QLineEdit* txtGreenWidth = nullptr;
    QLineEdit* txtYellowWidth = nullptr;
    QLineEdit* txtRedWidth = nullptr;
    QLineEdit* txtGreenHeight = nullptr;
    QLineEdit* txtYellowHeight = nullptr;
    QLineEdit* txtRedHeight = nullptr;
    QLineEdit* txtGreenFileSize = nullptr;
    QLineEdit* txtYellowFileSize = nullptr;
    QLineEdit* txtRedFileSize = nullptr;
    QLineEdit* txtResize = nullptr;
    QPushButton* cmdOkay = nullptr;
    QPushButton* cmdDefaultValues = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The editable boxes in the values' canonical order.
    std::array<QLineEdit*, kThresholdCount> m_boxes{};
    // The two columns of rows, left then right, each top to bottom.
    std::array<std::vector<Row>, 2> m_columns;
};

}  // namespace pixcinch
