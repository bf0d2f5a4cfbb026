/*
 * Describes the About window as constant data and hands it out through one function. Captions left
 * empty on the labels are filled by name at load time, so renaming a row here means renaming it in
 * the presenter too.
 */
#include "core/windows/controls.h"

namespace pixcinch {

namespace {

constexpr Rgb kBlack{0, 0, 0};

// Boxes read left, top, width, height: cmdOK starts at 5880 and is 1380 wide, so it ends at 7260,
// inside the window's 7380. lblShareware ends at 5535, clear of both buttons. Rows that stop early
// take the defaults for the remaining fields.
constexpr ControlDesign kControls[] = {
    {"picIcon", ControlKind::Picture, "", {240, 240, 540, 540}, {}, true, Look::AutoSize},
    {"lblTitle",
     ControlKind::Label,
     "",
     {1050, 240, 3885, 480},
     {FontFamily::Interface, 18, true},
     true,
     Look::None,
     Rgb{0, 192, 0}},
    {"lblVersion", ControlKind::Label, "", {1080, 895, 5805, 345}, {FontFamily::Interface, 12}},
    {"lblDescription",
     ControlKind::Label,
     "",
     {1080, 1415, 5805, 330},
     {FontFamily::Interface, 9.75},
     true,
     Look::None,
     kBlack},
    {"Label1",
     ControlKind::Label,
     "Questions and ideas: hello@pixcinch.invalid",
     {1080, 1920, 5775, 495},
     {FontFamily::Interface, 12},
     true,
     Look::WordWrap | Look::Selectable,
     Rgb{0, 0, 255}},
    {"Line1",
     ControlKind::Line,
     "",
     {120, 2520, 7200, 0},
     {},
     true,
     Look::None,
     Rgb{224, 224, 224}},
    {"lblDisclaimer", ControlKind::Label, "", {255, 2625, 3870, 300}, {}, true, Look::None, kBlack},
    {"lblShareware",
     ControlKind::Label,
     "",
     {240, 3000, 5295, 1815},
     {FontFamily::Interface, 9.75},
     true,
     Look::WordWrap},
    {"cmdOK",
     ControlKind::Button,
     "OK",
     {5880, 3000, 1380, 585},
     {FontFamily::Interface, 9.75},
     true,
     Look::Default | Look::Cancel},
    {"cmdSysInfo",
     ControlKind::Button,
     "&System Info...",
     {5880, 3840, 1365, 585},
     {FontFamily::Interface, 9.75}},
};

// The caption is "About " and the title, set when the window loads.
constexpr WindowDesign kWindow{
    "frmAbout", "", {7380, 4995}, 120, WindowBorder::FixedDialog, {FontFamily::Interface, 8},
    kControls};

}  // namespace

// The reference stays valid for the whole run, since the design has static storage.
const WindowDesign& AboutWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
