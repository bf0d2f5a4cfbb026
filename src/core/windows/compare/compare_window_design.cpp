// The table of the Compare window: what the result is and what it is at,
// the original and the result in one picture area split by a divider, the
// zoom, and the keys that work it.

#include "core/windows/controls.h"

namespace pixcinch {

namespace {

constexpr FontDesign kDesignFont{FontFamily::Interface, 8};

constexpr ControlDesign kControls[] = {
    {"lblResult", ControlKind::Label, "", {120, 120, 14040, 255}, {}, true, Look::Selectable},
    {"lblProblem",
     ControlKind::Label,
     "",
     {120, 420, 14040, 495},
     {},
     true,
     Look::WordWrap | Look::Selectable},
    {"picCompare", ControlKind::PixelArea, "The original and the result", {120, 960, 14040, 8280}},
    {"lblShowing", ControlKind::Label, "", {120, 9390, 5400, 255}},
    {"lblZoom", ControlKind::Label, "", {5640, 9390, 1815, 255}},
    {"cmdFit", ControlKind::Button, "&Fit", {10080, 9300, 1215, 435}},
    {"cmdActualSize", ControlKind::Button, "&100%", {11460, 9300, 1215, 435}},
    {"cmdClose", ControlKind::Button, "Close", {12945, 9300, 1215, 435}, {}, true, Look::Cancel},
    {"lblKeys",
     ControlKind::Label,
     "Space: the other picture.  + and \u2212: zoom.  1: 100%.  F: fit.  Arrows: pan (or move "
     "the divider when the whole picture is in view).  Shift+arrows: move the divider.",
     {120, 9840, 14040, 495},
     {},
     true,
     Look::WordWrap},
};

constexpr WindowDesign kWindow{"frmCompare",
                               "Compare",
                               {14400, 11160},
                               120,
                               WindowBorder::Sizable,
                               kDesignFont,
                               kControls,
                               {},
                               {"picCompare", {4800, 2400}}};

}  // namespace

const WindowDesign& CompareWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
