/*
 * Lets the user edit the colour limits and the shrink percentage. The boxes are built from tables
 * of rows, moved apart where captions need more room, and filled with the values in force. Edits
 * stay in the boxes until OK, which checks them all, applies the texts, runs the caller's callback
 * and then saves. One index ties the parts together: position i in m_boxes, in kThresholdRows and
 * in ThresholdTexts means the same value, so their orders must change together.
 */
#include "windows/dialogs/configure_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "platform/app_info.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "rules/text_conversions.h"
#include "windows/common/app_icon.h"
#include "windows/common/layout.h"
#include "windows/common/twips.h"

namespace pixcinch {

using layout::MakeLabel;
using layout::Place;

namespace {

// Positions and sizes here are in twips, 1/1440 inch: at 96 dots per inch the window is 585 by 429
// pixels.
constexpr QSize kOuterTwips(8775, 6435);
constexpr int kMarginTwips = 360;
constexpr int kCaptionWidth = 1215, kCaptionHeight = 255;
constexpr int kBoxWidth = 1335, kBoxHeight = 375;
constexpr int kUnitWidth = 495, kUnitHeight = 255;
constexpr int kButtonWidth = 1575, kButtonHeight = 495, kButtonTop = 5160;
// Captions and their boxes keep at least this much air between them.
constexpr int kGapTwips = 60;

// The largest number a value can hold.
qint64 LargestOf(IntWidth width) {
    // Gives 32767 for a 16-bit value and 2147483647 otherwise. The result is used for the advice
    // shown to the user, not for the check itself.
    if (width == IntWidth::Bits16)
        return std::numeric_limits<std::int16_t>::max();
    return std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// The thresholds, store and message boxes are held by reference and must outlive the window. The
// callback may be empty.
ConfigureWindow::ConfigureWindow(Thresholds& thresholds, SettingsStore& store,
                                 MessageBoxes& messages, std::function<void()> applyPercent,
                                 QWidget* parent)
    : QDialog(parent),
      m_thresholds(thresholds),
      m_store(store),
      m_messages(messages),
      m_applyPercent(std::move(applyPercent)) {
    setObjectName(QStringLiteral("frmConfigure"));
    setWindowTitle(tr("Configure"));
    setWindowIcon(ApplicationIcon());
    layout::MakeFixedDialog(this);
    // The layout was designed for an 8-point interface font.
    setFont(layout::InterfaceFont(8));
    // Captions are fitted before the window is sized, so the size takes in the moved controls.
    // Load comes last because it relies on the connections made in CreateControls to fill the
    // yellow boxes.
    CreateControls();
    FitCaptions();
    layout::SizeClientArea(this, kOuterTwips, kMarginTwips);
    Load();
}

void ConfigureWindow::CreateControls() {
    // One row of the form. The box field points at the member that is to receive the new line
    // edit, so the table both describes the row and says where its box is kept.
    struct Design {
        const char* captionName;
        const char* caption;
        int left, top;
        QLineEdit** box;
        const char* boxName;
        bool editable;
        const char* unitName;
        const char* unit;
    };
    // Captions sit 45 twips below their boxes' tops, so the text lines up.
    const Design left[] = {
        {"lblGreenWidth", "Green width <=", 600, 720, &txtGreenWidth, "txtGreenWidth", true,
         "Label1", "pixels"},
        {"lblYellowWidth", "Yellow width >", 600, 1320, &txtYellowWidth, "txtYellowWidth", false,
         "Label2", "pixels"},
        {"lblRedWidth", "Red width >", 600, 1920, &txtRedWidth, "txtRedWidth", true, "Label3",
         "pixels"},
        {"lblGreenFileSize", "Green file size <=", 600, 3000, &txtGreenFileSize, "txtGreenFileSize",
         true, "Label11", "bytes"},
        {"lblYellowFileSize", "Yellow file size >", 600, 3600, &txtYellowFileSize,
         "txtYellowFileSize", false, "Label12", "bytes"},
        {"lblRedFileSize", "Red file size >", 600, 4200, &txtRedFileSize, "txtRedFileSize", true,
         "Label13", "bytes"},
    };
    // The percentage row has no unit label, hence its two null pointers.
    const Design right[] = {
        {"lblGreenHeight", "Green height <=", 4800, 720, &txtGreenHeight, "txtGreenHeight", true,
         "Label4", "pixels"},
        {"lblYellowHeight", "Yellow height >", 4800, 1320, &txtYellowHeight, "txtYellowHeight",
         false, "Label5", "pixels"},
        {"lblRedHeight", "Red height >", 4800, 1920, &txtRedHeight, "txtRedHeight", true, "Label6",
         "pixels"},
        {"lblResize", "Rezise %", 4800, 3000, &txtResize, "txtResize", true, nullptr, nullptr},
    };

    // Makes a row's widgets, stores the box in its member and returns the same pointers as a Row
    // for FitCaptions and ProblemWith. The box starts 1440 twips and the unit 2880 twips right of
    // the caption: a row at 600 has them at 2040 and 3480.
    auto build = [this](const Design& design) {
        Row row;
        row.caption =
            MakeLabel(this, design.captionName, tr(design.caption),
                      TwipsRect(design.left, design.top + 45, kCaptionWidth, kCaptionHeight));
        *design.box = Place(new QLineEdit(this), design.boxName,
                            TwipsRect(design.left + 1440, design.top, kBoxWidth, kBoxHeight));
        (*design.box)->setEnabled(design.editable);
        row.box = *design.box;
        // Ties the caption to its box, so a shortcut letter in a translated caption would move the
        // focus there.
        row.caption->setBuddy(row.box);
        row.unit =
            design.unitName
                ? MakeLabel(this, design.unitName, tr(design.unit),
                            TwipsRect(design.left + 2880, design.top + 45, kUnitWidth, kUnitHeight))
                : nullptr;
        return row;
    };
    for (const Design& design : left)
        m_columns[0].push_back(build(design));
    for (const Design& design : right)
        m_columns[1].push_back(build(design));

    // The yellow boxes are left out: they repeat the green limits and are neither checked nor
    // stored. A box in the wrong place here would be checked and saved as another value.
    m_boxes = {txtGreenWidth,    txtRedWidth,    txtGreenHeight, txtRedHeight,
               txtGreenFileSize, txtRedFileSize, txtResize};

    cmdOkay = Place(new QPushButton(tr("OK"), this), "cmdOkay",
                    TwipsRect(1200, kButtonTop, kButtonWidth, kButtonHeight));
    cmdDefaultValues = Place(new QPushButton(tr("Default Values"), this), "cmdDefaultValues",
                             TwipsRect(3600, kButtonTop, kButtonWidth, kButtonHeight));
    cmdCancel = Place(new QPushButton(tr("Cancel"), this), "cmdCancel",
                      TwipsRect(6000, kButtonTop, kButtonWidth, kButtonHeight));
    // Enter in a box is not a way to confirm: the window has no default button.
    for (QPushButton* button : {cmdOkay, cmdDefaultValues, cmdCancel})
        button->setAutoDefault(false);

    // Yellow starts where green ends, whoever changes the green text.
    connect(txtGreenWidth, &QLineEdit::textChanged, txtYellowWidth, &QLineEdit::setText);
    connect(txtGreenHeight, &QLineEdit::textChanged, txtYellowHeight, &QLineEdit::setText);
    connect(txtGreenFileSize, &QLineEdit::textChanged, txtYellowFileSize, &QLineEdit::setText);
    connect(cmdOkay, &QPushButton::clicked, this, &ConfigureWindow::OnOkay);
    connect(cmdDefaultValues, &QPushButton::clicked, this, &ConfigureWindow::OnDefaultValues);
    // Cancel has nothing to undo, since typing changes neither the thresholds nor the store.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ConfigureWindow::FitCaptions() {
    // A caption wider than designed pushes its column's boxes and units, and
    // every column to its right, along by what it lacks.
    int shift = 0;
    for (std::vector<Row>& column : m_columns) {
        // Starts at zero, so a column with room to spare is not pulled to the left.
        int lacking = 0;
        for (Row& row : column) {
            // Moves the caption by what the columns before it lacked; its own column's lack is not
            // known yet.
            row.caption->move(row.caption->x() + shift, row.caption->y());
            layout::GrowToFit(row.caption);
            // The caption has already moved and the box has not, so the shift is added to the
            // box's side. At 96 dots per inch, a caption at 40 and a box at 136 with a gap of 4
            // leave room for 92 pixels; a caption 100 wide lacks 8.
            const int room = row.box->x() + shift - Px(kGapTwips) - row.caption->x();
            lacking = std::max(lacking, row.caption->width() - room);
        }
        // The widest caption decides for the whole column, which keeps its boxes aligned. If the
        // left column lacks 8 and the right one 5, the left boxes move by 8, the right captions by
        // 8 and the right boxes by 13.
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

// Sets the editable boxes; each yellow box follows through the textChanged signal of its green
// one.
void ConfigureWindow::Load() {
    // The values in force, which may read differently from the stored texts.
    for (std::size_t i = 0; i < kThresholdRows.size(); ++i)
        m_boxes[i]->setText(FormatDigits(m_thresholds.Value(kThresholdRows[i].threshold)));
}

// Changes the boxes and nothing else: the defaults take effect with OK, and Cancel still drops
// them.
void ConfigureWindow::OnDefaultValues() {
    const ThresholdTexts defaults = DefaultThresholdTexts();
    // The enumerator's number serves as the index, so the order of Threshold must match that of
    // the texts.
    auto text = [&defaults](Threshold which) { return defaults[std::size_t(which)]; };
    txtGreenWidth->setText(text(Threshold::GreenWidth));
    txtYellowWidth->setText(text(Threshold::GreenWidth));
    txtRedWidth->setText(text(Threshold::RedWidth));
    txtGreenHeight->setText(text(Threshold::GreenHeight));
    txtYellowHeight->setText(text(Threshold::GreenHeight));
    txtRedHeight->setText(text(Threshold::RedHeight));
    txtGreenFileSize->setText(text(Threshold::GreenFileSize));
    txtYellowFileSize->setText(text(Threshold::GreenFileSize));
    txtRedFileSize->setText(text(Threshold::RedFileSize));
    txtResize->setText(text(Threshold::ResizePercent));
}

ThresholdTexts ConfigureWindow::BoxTexts() const {
    ThresholdTexts texts;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        texts[i] = m_boxes[i]->text();
    return texts;
}

// The index must be below m_boxes.size(), as neither array is checked.
std::optional<QString> ConfigureWindow::ProblemWith(std::size_t index) const {
    const ThresholdRow& row = kThresholdRows[index];
    const QString text = m_boxes[index]->text();
    // The box is named by the caption the user sees beside it.
    QString caption;
    // Finds the caption by comparing box pointers, since m_columns is in screen order and the
    // index is not. The inner row is a form row and hides the threshold row of the same name,
    // which applies again after the loops.
    for (const std::vector<Row>& column : m_columns)
        for (const Row& row : column)
            if (row.box == m_boxes[index])
                caption = QLatin1Char('"') + row.caption->text() + QLatin1Char('"');
    // An empty result means the text is no usable number of that width. The percentage test below
    // looks for that before it reads the value, and it comes first so that its box gets advice
    // about percentages rather than the general range.
    const std::optional<std::int32_t> value = ParseWhole(text, row.width);
    // The slider cannot show any other percentage.
    if (row.threshold == Threshold::ResizePercent &&
        (!value || *value < kMinPercent || *value > kMaxPercent))
        return tr("\"%1\" in the box %2 is not a percentage the picture can be shrunk to. "
                  "Enter a whole number from %3 to %4.")
            .arg(text, caption)
            .arg(kMinPercent)
            .arg(kMaxPercent);
    // Negative numbers fit too, but no size is negative: the advice names
    // the numbers that make sense.
    if (!value)
        return tr("\"%1\" in the box %2 is out of range. Enter a whole number from 0 to %3.")
            .arg(text, caption)
            .arg(LargestOf(row.width));
    return std::nullopt;
}

void ConfigureWindow::OnOkay() {
    // Every box is checked before anything changes, so a refused OK leaves
    // the values in force and the store as they were.
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        // Stops at the first problem, so the user gets one message at a time. The focus moves
        // after the message is closed, and the text is selected so that typing replaces it.
        if (const std::optional<QString> problem = ProblemWith(i)) {
            m_messages.ShowMessage(*problem, MessageCode::OkOnly | MessageCode::Exclamation);
            m_boxes[i]->setFocus(Qt::OtherFocusReason);
            m_boxes[i]->selectAll();
            return;
        }
    }

    // Read once, so that the texts applied and the texts saved are the same.
    const ThresholdTexts texts = BoxTexts();
    // Applying can still refuse texts that passed the checks. The window then stays open, and
    // neither the callback nor the store is reached.
    if (Status applied = ApplyThresholds(m_thresholds, texts); !applied) {
        m_messages.ShowMessage(applied.reason(), MessageCode::OkOnly | MessageCode::Exclamation);
        return;
    }
    // Runs after the new values are in force, so the callback can read them. Calling an empty
    // std::function would throw, hence the test.
    if (m_applyPercent)
        m_applyPercent();
    // A failed save is reported but does not take back the values, which already apply.
    if (Status saved = SaveThresholds(m_store, texts); !saved)
        m_messages.ShowMessage(tr("The values could not be saved, so they apply only until %1 is "
                                  "closed.\n%2")
                                   .arg(AppInfo::AppTitle(), saved.reason()),
                               MessageCode::OkOnly | MessageCode::Exclamation);
    // Reached whether or not the save worked, so the window closes in both cases.
    accept();
}

}  // namespace pixcinch
