/*
 * Builds the fixed-size dialog for editing the thresholds and ties its widgets to the presenter.
 * User input goes from Qt signals to the presenter, which reads and writes the widgets through
 * View. The constructor pairs each text box with its labels in m_columns, connects the signals,
 * makes room for long captions and lets the presenter load the values last.
 */
#include "frontends/qt/windows/dialogs/configure_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/layout.h"
#include "frontends/qt/windows/common/twips.h"

namespace pixcinch {

namespace {

// Captions and their boxes keep at least this much air between them.
constexpr int kGapTwips = 60;

}  // namespace

ConfigureWindow::ConfigureWindow(Thresholds& thresholds, SettingsStore& store,
                                 MessageBoxes& messages, std::function<void()> applyPercent,
                                 QWidget* parent)
    : QDialog(parent),
      m_controls(ConfigureWindowDesign(), this, this),
      m_view(m_controls, DialogCloser(this)),
      m_presenter(m_view, thresholds, store, messages, std::move(applyPercent)) {
    layout::MakeFixedDialog(this);
    const WindowDesign& design = ConfigureWindowDesign();

    // Each box with its caption and unit, in columns by the captions' left edge.
    std::map<int, std::vector<Row>> columns;
    // Rows are grouped by the exact left edge of their captions, and std::map sorts them, which
    // gives FitCaptions its columns from left to right. A label left of its box is the caption,
    // any other is the unit. The unit may be missing, but FitCaptions uses the caption unchecked,
    // so each text box in the design needs one.
    for (const ControlDesign& box : design.controls) {
        if (box.kind != ControlKind::TextBox)
            continue;
        Row row{nullptr, m_controls.get<QLineEdit>(box.name), nullptr};
        int left = box.box.left;
        for (const ControlDesign& label : design.controls) {
            if (label.buddy != box.name)
                continue;
            if (label.box.left < box.box.left) {
                row.caption = m_controls.get<QLabel>(label.name);
                left = label.box.left;
            } else {
                row.unit = m_controls.get<QLabel>(label.name);
            }
        }
        columns[left].push_back(row);
        // The user's typing; the presenter mirrors its own changes itself.
        connect(row.box, &QLineEdit::textEdited, this,
                [this, name = box.name] { m_presenter.TextEdited(name); });
    }
    for (auto& [left, rows] : columns)
        m_columns.push_back(std::move(rows));

    // Enter is OK alone, whichever button has the focus.
    for (const char* name : {"cmdOkay", "cmdDefaultValues", "cmdCancel"})
        m_controls.get<QPushButton>(name)->setAutoDefault(false);
    connect(m_controls.get<QPushButton>("cmdOkay"), &QPushButton::clicked, this,
            [this] { m_presenter.OkClicked(); });
    connect(m_controls.get<QPushButton>("cmdDefaultValues"), &QPushButton::clicked, this,
            [this] { m_presenter.DefaultValuesClicked(); });
    connect(m_controls.get<QPushButton>("cmdCancel"), &QPushButton::clicked, this,
            [this] { m_presenter.CancelClicked(); });

    // clicked reports the user's clicks but not setChecked, so SetChecked does not lead back into
    // DetailsToggled.
    for (const char* box : {"chkKeepLocation", "chkRemoveAll"})
        connect(m_controls.get<QCheckBox>(box), &QCheckBox::clicked, this,
                [this] { m_presenter.DetailsToggled(); });

    FitCaptions();
    layout::SizeClientArea(this, QSize(design.outer.width, design.outer.height),
                           design.marginTwips);
    m_presenter.Load();
}

bool ConfigureWindow::View::IsChecked(std::string_view box) const {
    return m_controls.get<QCheckBox>(box)->isChecked();
}

void ConfigureWindow::View::SetChecked(std::string_view box, bool checked) {
    m_controls.get<QCheckBox>(box)->setChecked(checked);
}

void ConfigureWindow::FitCaptions() {
    // A caption wider than designed pushes its column's boxes and units, and
    // every column to its right, along by what it lacks.
    int shift = 0;
    for (std::vector<Row>& column : m_columns) {
        int lacking = 0;
        for (Row& row : column) {
            row.caption->move(row.caption->x() + shift, row.caption->y());
            layout::GrowToFit(row.caption);
            // The caption has already moved by shift, so the box's position gets the same shift
            // before the two are compared. With a gap of 4 pixels, a caption at 10 and a box at
            // 100, room is 86; a caption 96 wide lacks 10, and everything after it moves 10 right.
            // As lacking starts at 0, nothing moves left.
            const int room = row.box->x() + shift - Px(kGapTwips) - row.caption->x();
            lacking = std::max(lacking, row.caption->width() - room);
        }
        shift += lacking;
        for (Row& row : column) {
            row.box->move(row.box->x() + shift, row.box->y());
            if (row.unit) {
                row.unit->move(row.unit->x() + shift, row.unit->y());
                layout::GrowToFit(row.unit);
            }
        }
    }
}

}  // namespace pixcinch
