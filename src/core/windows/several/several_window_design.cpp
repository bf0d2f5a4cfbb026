// The table of the Shrink Several Pictures window: the list of pictures with
// their sizes now and after the shrink, one slider for them all, their total
// against a size limit, and the buttons that shrink and send them together.

#include "core/windows/controls.h"

namespace pixcinch {

namespace {

constexpr FontDesign kDesignFont{FontFamily::Interface, 8};

constexpr ControlDesign kControls[] = {
    {"lstPictures",
     ControlKind::List,
     "Picture|Width|Height|Bytes|New width|New height|New bytes",
     {120, 120, 10080, 3600},
     {},
     true,
     Look::None,
     {},
     {},
     "The pictures, their sizes now and after shrinking"},

    {"lblPercentCaption",
     ControlKind::Label,
     "Shrink si&ze",
     {120, 3960, 1155, 255},
     {},
     true,
     Look::None,
     {},
     "sldPercent"},
    {"sldPercent", ControlKind::Slider, "Shrink size", {1320, 3840, 3015, 630}},
    {"lblPercent", ControlKind::Label, "", {4440, 3960, 735, 255}},
    {"lblTotal", ControlKind::Label, "", {5280, 3960, 4920, 255}, {}, true, Look::Selectable},

    {"lblLimitCaption",
     ControlKind::Label,
     "Size &limit (MB)",
     {120, 4725, 1155, 255},
     {},
     true,
     Look::None,
     {},
     "txtLimit"},
    {"txtLimit",
     ControlKind::TextBox,
     "",
     {1320, 4680, 1215, 345},
     {},
     true,
     Look::None,
     {},
     {},
     "Size limit in MB"},
    {"lblFit", ControlKind::Label, "", {2640, 4725, 7560, 495}, {}, true, Look::WordWrap},

    {"prgProgress",
     ControlKind::ProgressBar,
     "Progress",
     {120, 5400, 10080, 255},
     {},
     true,
     Look::Hidden},
    {"lblProgress", ControlKind::Label, "", {120, 5760, 10080, 255}},

    {"cmdAdd", ControlKind::Button, "&Add\u2026", {120, 6240, 1215, 495}},
    {"cmdRemove", ControlKind::Button, "&Remove", {1440, 6240, 1215, 495}},
    {"cmdShrinkAll", ControlKind::Button, "S&hrink All", {2760, 6240, 1455, 495}},
    {"cmdSendAll", ControlKind::Button, "Send All by &E-mail", {4320, 6240, 2055, 495}, {}, false},
    {"cmdCancel", ControlKind::Button, "Cancel", {6480, 6240, 1215, 495}, {}, true, Look::Hidden},
    {"cmdClose", ControlKind::Button, "&Close", {8985, 6240, 1215, 495}, {}, true, Look::Cancel},
};

// The list takes the room the window is given; made smaller, it keeps the
// height of a few rows.
constexpr WindowDesign kWindow{"frmSeveral",
                               "Shrink Several Pictures",
                               {10440, 7320},
                               120,
                               WindowBorder::Sizable,
                               kDesignFont,
                               kControls,
                               {},
                               {"lstPictures", {10080, 1200}}};

}  // namespace

const WindowDesign& SeveralWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
