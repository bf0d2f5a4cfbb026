#pragma once

// A window's controls as data: one row per control, as the window was
// designed, read by every front-end to build the window. Positions and sizes
// are twips (1/1440 inch), left and top from the window's client area.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/rgb.h"

namespace pixcinch {

enum class ControlKind {
    Button,
    Label,
    TextBox,
    Circle,  // a filled indicator circle; its caption names the measure for screen readers
    Slider,
    Picture,     // the application's logo
    Line,        // a separator from (left, top) to (left + width, top + height)
    RichText,    // a read-only rich-text view
    StatusText,  // a line at the window's foot, outside the designed area
    Menu,        // a menu on the menu bar; the items below it are its own
    MenuItem,
    // A list of rows in columns; its caption holds the column headings,
    // separated by "|". A row may be greyed, and a cell may carry a circle.
    List,
    ProgressBar,
    // One of a group of option buttons; the group is the window's options
    // that follow each other in the table.
    Option,
    // An area its window draws pixels into, which takes the keyboard; its
    // caption names it for screen readers.
    PixelArea,
    // Pixels of a picture the editor decoded and scaled to the box, or a
    // text in their place; a double-click on it is an event of its own.
    Preview,
    // A check box: on or off, whatever the other controls are.
    CheckBox,
};

struct TwipsBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TwipsSize {
    int width = 0;
    int height = 0;
};

// The families the layouts were drawn with; each front-end picks the nearest
// font its system has.
enum class FontFamily { Window, Interface, Serif };

struct FontDesign {
    FontFamily family = FontFamily::Window;  // Window: the window's own font
    double points = 0;
    bool bold = false;
};

// How a control looks and behaves beyond its box and font.
namespace Look {
inline constexpr unsigned None = 0;
inline constexpr unsigned WordWrap = 1u << 0;
inline constexpr unsigned AutoSize = 1u << 1;    // sizes itself to its picture
inline constexpr unsigned Selectable = 1u << 2;  // the text can be selected and copied
inline constexpr unsigned Default = 1u << 3;     // Enter presses it
inline constexpr unsigned Cancel = 1u << 4;      // Escape presses it
inline constexpr unsigned Hidden = 1u << 5;      // not shown at start
inline constexpr unsigned AlignRight = 1u << 6;
inline constexpr unsigned AlignCenter = 1u << 7;
}  // namespace Look

struct ControlDesign {
    std::string_view name;  // the design name, also the front-end's object name
    ControlKind kind;
    // A label's or button's caption, a text box's design text, a menu's
    // caption, a circle's measure; empty where the code fills it.
    std::string_view caption;
    TwipsBox box{};
    FontDesign font{};
    bool enabled = true;  // at start
    unsigned look = Look::None;
    std::optional<Rgb> color{};  // text colour, or a line's colour
    // A label's text box: its caption or unit, what keyboard access to the
    // label reaches.
    std::string_view buddy{};
    // What a screen reader says of a control whose text alone does not tell.
    std::string_view description{};
};

struct SliderDesign {
    int minimum;
    int maximum;
    int step;
    int page;
    int tick;
};

enum class WindowBorder {
    Sizable,      // a resizable border
    FixedDialog,  // fixed border, no minimise or maximise buttons
};

// A key that works the control of that design name wherever the focus is in
// its window; the keys are written as "Ctrl+O" or "F1".
struct KeyShortcut {
    std::string_view control;
    std::string_view keys;
};

// The control that takes the room a resized window gains, down to `minimum`
// when it is made smaller than designed. The controls below it keep to the
// bottom; those right of it, or ending where it ends, keep to the right.
struct StretchDesign {
    std::string_view control;
    TwipsSize minimum;
};

struct WindowDesign {
    std::string_view name;
    // The title; empty where the code sets it.
    std::string_view caption;
    TwipsSize outer;
    // Room kept right of and below the lowest and rightmost control when the
    // controls grow past the design.
    int marginTwips;
    WindowBorder border;
    FontDesign font;  // the font the layout was designed for
    std::span<const ControlDesign> controls;
    std::span<const KeyShortcut> shortcuts{};
    StretchDesign stretch{};  // none: the layout keeps its laid-out size
};

// The row named `name`, or nothing.
const ControlDesign* FindControl(const WindowDesign& window, std::string_view name);

// The four windows.
const WindowDesign& MainWindowDesign();
const WindowDesign& ConfigureWindowDesign();
const WindowDesign& InstructionsWindowDesign();
const WindowDesign& AboutWindowDesign();
const WindowDesign& SeveralWindowDesign();
const WindowDesign& CompareWindowDesign();

// The main window's slider: range, arrow-key step, page step, tick interval.
inline constexpr SliderDesign kSlider1{5, 95, 1, 5, 5};

}  // namespace pixcinch
