#include "frontends/qt/windows/common/built_controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>

#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/app_icon.h"
#include "frontends/qt/windows/common/indicator_circle.h"
#include "frontends/qt/windows/common/layout.h"
#include "frontends/qt/windows/common/pixel_area.h"
#include "frontends/qt/windows/common/preview_box.h"
#include "frontends/qt/windows/common/twips.h"

namespace pixcinch {

namespace {

constexpr QChar kCarriageReturn(13);

QRect Geometry(const TwipsBox& box) {
    return TwipsRect(box.left, box.top, box.width, box.height);
}

// Changes only the WindowText role, the one a label paints its text with, and keeps the rest of
// the widget's palette.
void SetTextColor(QWidget* widget, const Rgb& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(color.red, color.green, color.blue));
    widget->setPalette(palette);
}

QWidget* Build(const ControlDesign& row, QWidget* parent) {
    const QString caption = Q(row.caption);
    switch (row.kind) {
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, parent);
            if (row.look & Look::Default)
                button->setDefault(true);
            return button;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(caption, parent);
            // Texts hold file names, never markup (Qt would guess rich text).
            label->setTextFormat(Qt::PlainText);
            if (row.look & Look::AlignRight)
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else if (row.look & Look::AlignCenter)
                label->setAlignment(Qt::AlignCenter);
            else
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (!row.description.empty())
                label->setAccessibleDescription(Q(row.description));
            label->setWordWrap(row.look & Look::WordWrap);
            if (row.look & Look::Selectable)
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(caption, parent);
            if (!row.description.empty())
                box->setAccessibleName(Q(row.description));
            return box;
        }
        case ControlKind::Circle:
            return new IndicatorCircle(caption, parent);
        case ControlKind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            slider->setRange(kSlider1.minimum, kSlider1.maximum);
            slider->setSingleStep(kSlider1.step);
            slider->setPageStep(kSlider1.page);
            slider->setTickInterval(kSlider1.tick);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setAccessibleName(caption);
            return slider;
        }
        case ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            // The design size, drawn anew for the screen's scale rather than blown up.
            picture->setPixmap(ApplicationIcon().pixmap(QSize(kIconDesignSize, kIconDesignSize),
                                                        picture->devicePixelRatioF()));
            return picture;
        }
        case ControlKind::Line: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::NoFrame);
            line->setAutoFillBackground(true);
            if (row.color) {
                QPalette palette = line->palette();
                palette.setColor(QPalette::Window,
                                 QColor(row.color->red, row.color->green, row.color->blue));
                line->setPalette(palette);
            }
            return line;
        }
        case ControlKind::RichText:
            return new QTextEdit(parent);
        case ControlKind::List: {
            auto* list = new QTreeWidget(parent);
            list->setHeaderLabels(caption.split(QLatin1Char('|')));
            list->setRootIsDecorated(false);
            list->setUniformRowHeights(true);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->header()->setStretchLastSection(false);
            if (!row.description.empty())
                list->setAccessibleName(Q(row.description));
            return list;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setAccessibleName(caption);
            return bar;
        }
        case ControlKind::Option:
            return new QRadioButton(caption, parent);
        case ControlKind::PixelArea: {
            auto* area = new PixelArea(parent);
            area->setAccessibleName(caption);
            return area;
        }
        case ControlKind::Preview:
            return new PreviewBox(parent);
        case ControlKind::CheckBox:
            return new QCheckBox(caption, parent);
        case ControlKind::StatusText:
        case ControlKind::Menu:
        case ControlKind::MenuItem:
            break;
    }
    return nullptr;
}

}  // namespace

// The Window family means no font of its own: the result is a default QFont, and points and bold
// are not used. Bold counts only for the Interface family.
QFont DesignFont(const FontDesign& font) {
    switch (font.family) {
        case FontFamily::Interface:
            return layout::InterfaceFont(font.points, font.bold);
        case FontFamily::Serif:
            return layout::SerifFont(font.points);
        case FontFamily::Window:
            break;
    }
    return QFont();
}

BuiltControls::BuiltControls(const WindowDesign& design, QWidget* window, QWidget* client,
                             QMenuBar* menuBar, QStatusBar* statusBar)
    : m_design(design), m_window(window) {
    window->setObjectName(Q(design.name));
    if (!design.caption.empty())
        window->setWindowTitle(Q(design.caption));
    window->setWindowIcon(ApplicationIcon());
    // The layout was designed for this font.
    client->setFont(DesignFont(design.font));

    QMenu* menu = nullptr;
    for (const ControlDesign& row : design.controls) {
        const QString name = Q(row.name);
        if (row.kind == ControlKind::Menu && menuBar) {
            menu = menuBar->addMenu(Q(row.caption));
            menu->setObjectName(name);
            continue;
        }
        if (row.kind == ControlKind::MenuItem && menu) {
            QAction* item = menu->addAction(Q(row.caption));
            item->setObjectName(name);
            item->setEnabled(row.enabled);
            m_actions.emplace(std::string(row.name), item);
            continue;
        }
        if (row.kind == ControlKind::StatusText && statusBar) {
            auto* line = new QLabel(window);
            line->setTextFormat(Qt::PlainText);
            line->setObjectName(name);
            statusBar->addWidget(line);
            statusBar->setSizeGripEnabled(false);
            m_widgets.emplace(std::string(row.name), line);
            continue;
        }
        QWidget* widget = Build(row, client);
        if (!widget)
            continue;
        widget->setObjectName(name);
        if (row.kind == ControlKind::Line)
            widget->setGeometry(Px(row.box.left), Px(row.box.top), std::max(1, Px(row.box.width)),
                                std::max(1, Px(row.box.height)));
        else
            widget->setGeometry(Geometry(row.box));
        if (row.look & Look::AutoSize)
            widget->resize(widget->sizeHint());  // sizes itself to the picture
        if (row.font.family != FontFamily::Window)
            widget->setFont(DesignFont(row.font));
        if (row.color && row.kind != ControlKind::Line)
            SetTextColor(widget, *row.color);
        widget->setEnabled(row.enabled);
        if (row.look & Look::Hidden)
            widget->setVisible(false);
        m_widgets.emplace(std::string(row.name), widget);
    }
    for (const ControlDesign& row : design.controls)
        if (!row.buddy.empty())
            if (auto* label = get<QLabel>(row.name))
                label->setBuddy(widget(row.buddy));
    AddShortcuts(design.shortcuts);
}

// A name is tried as a menu action first and as a push button second; a name that is neither gets
// no shortcut. The controls must already be recorded, which is why the constructor calls this
// last.
void BuiltControls::AddShortcuts(std::span<const KeyShortcut> shortcuts) {
    for (const KeyShortcut& shortcut : shortcuts) {
        const QKeySequence keys = QKeySequence::fromString(Q(shortcut.keys));
        if (QAction* item = action(shortcut.control)) {
            item->setShortcut(keys);
        } else if (auto* button = get<QPushButton>(shortcut.control)) {
            // Like a click: nothing while the button is disabled.
            auto* key = new QShortcut(keys, m_window);
            // Passing the button as context drops the connection when the button is destroyed, so
            // the lambda never uses a dead pointer.
            QObject::connect(key, &QShortcut::activated, button, [button] {
                if (button->isEnabled())
                    button->click();
            });
        }
    }
}

// Gives null for an unknown name. Callers lean on that, since qobject_cast of null is null too and
// their type checks then simply fail.
QWidget* BuiltControls::widget(std::string_view name) const {
    const auto found = m_widgets.find(name);
    return found == m_widgets.end() ? nullptr : found->second;
}

QAction* BuiltControls::action(std::string_view name) const {
    const auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

// The window's own name is tested first and sets the title. Otherwise the control's Qt type picks
// the setter, and a type not listed here is left unchanged. Only widget() is consulted, so menu
// item captions are out of reach.
void BuiltControls::SetText(std::string_view name, const std::string& utf8) {
    const QString text = Q(utf8);
    if (name == m_design.name) {
        m_window->setWindowTitle(text);
        return;
    }
    QWidget* target = widget(name);
    if (auto* label = qobject_cast<QLabel*>(target)) {
        // A label does not break lines at a lone carriage return; show real
        // line breaks and keep the text as given for screen readers.
        if (text.contains(kCarriageReturn)) {
            // The replacement works on a copy because replace() edits in place and the next line
            // still needs the original text.
            label->setText(QString(text).replace(kCarriageReturn, QLatin1Char('\n')));
            label->setAccessibleDescription(text);
        } else {
            label->setText(text);
        }
    } else if (auto* box = qobject_cast<QLineEdit*>(target)) {
        box->setText(text);
    } else if (auto* button = qobject_cast<QPushButton*>(target)) {
        button->setText(text);
    } else if (auto* view = qobject_cast<QTextEdit*>(target)) {
        // Plain text mode shows any markup in the string literally and replaces the whole content.
        view->setPlainText(text);
    }
}

// Reads line edits only. A label, an unknown name and an empty box all give the same empty string.
std::string BuiltControls::Text(std::string_view name) const {
    if (const auto* box = get<QLineEdit>(name))
        return U(box->text());
    return {};
}

// Actions are looked up before widgets. Disabling a button also silences its shortcut, because the
// handler made in AddShortcuts checks isEnabled().
void BuiltControls::SetEnabled(std::string_view name, bool on) {
    if (QAction* item = action(name))
        item->setEnabled(on);
    else if (QWidget* target = widget(name))
        target->setEnabled(on);
}

// Selecting the whole text lets the next keystroke replace it. Names that are not line edits are
// ignored.
void BuiltControls::FocusAndSelect(std::string_view name) {
    if (auto* box = get<QLineEdit>(name)) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

void BuiltControls::SetPicture(std::string_view name, const RgbPicture& picture,
                               const std::string& shownName) {
    if (auto* box = get<PreviewBox>(name))
        box->SetPicture(picture, Q(shownName));
}

void BuiltControls::ClearPicture(std::string_view name, const std::string& text) {
    if (auto* box = get<PreviewBox>(name))
        box->Clear(Q(text));
}

DevicePixels BuiltControls::PictureRoom(std::string_view name) const {
    const auto* box = get<PreviewBox>(name);
    if (!box)
        return {};
    const QSize room = box->Room();
    return {room.width(), room.height()};
}

// Goes by the design's row kind, not the widget type: status texts and pictures are QLabels as
// well, but must not be resized here.
void BuiltControls::GrowLabels() {
    for (const ControlDesign& row : m_design.controls)
        if (row.kind == ControlKind::Label)
            if (auto* label = get<QLabel>(row.name))
                layout::GrowToFit(label);
}

// The returned function keeps a bare pointer, so the dialog must outlive it. Any way of closing
// other than Confirmed counts as Rejected, and done() hides the dialog and ends a running exec()
// with that result.
std::function<void(WindowView::Closing)> DialogCloser(QDialog* dialog) {
    return [dialog](WindowView::Closing how) {
        dialog->done(how == WindowView::Closing::Confirmed ? QDialog::Accepted : QDialog::Rejected);
    };
}

}  // namespace pixcinch
