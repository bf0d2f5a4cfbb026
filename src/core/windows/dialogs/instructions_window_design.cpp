/*
 * Describes the Instructions window as constant data: a rich-text area, which the presenter fills
 * by name, above the exit button.
 */
#include "core/windows/controls.h"

namespace pixcinch {

namespace {

// The text ends at 5655, above the button's top at 6120.
constexpr ControlDesign kControls[] = {
    {"RichTextBox1", ControlKind::RichText, "", {360, 360, 9015, 5295}},
    {"cmdExit", ControlKind::Button, "E&xit", {4200, 6120, 1455, 495}},
};

constexpr WindowDesign kWindow{
    "frmInstructions",          "Instructions", {9750, 7020}, 360, WindowBorder::FixedDialog,
    {FontFamily::Interface, 8}, kControls};

}  // namespace

const WindowDesign& InstructionsWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
