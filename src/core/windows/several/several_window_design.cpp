// The table of the Shrink Several Pictures window: the list of pictures with
// their sizes now and after the shrink (and why a picture is left out), one
// longest side or one percentage for them all, the message they make against
// the mail's size limit, and the buttons that shrink and send them together.

#include "core/windows/controls.h"

namespace pixcinch {

namespace {

// It must stay above kWindow, which takes it as an initialiser.
constexpr FontDesign kDesignFont{FontFamily::Interface, 8};

constexpr ControlDesign kControls[] = {
    {"lstPictures",
     ControlKind::List,
     "Picture|Width|Height|Bytes|New width|New height|New bytes|Left out because",
     {120, 120, 10080, 3600},
     {},
     true,
     Look::None,
     {},
     {},
     "The pictures, their sizes now and after shrinking"},

    {"optSide", ControlKind::Option, "Longest &side at most", {120, 3900, 2055, 300}},
    {"txtSide",
     ControlKind::TextBox,
     "1600",
     {2280, 3840, 855, 345},
     {},
     true,
     Look::None,
     {},
     {},
     "Longest side in pixels"},
    {"lblSideUnit", ControlKind::Label, "pixels", {3240, 3900, 735, 255}},
    {"optPercent", ControlKind::Option, "By &percentage", {120, 4380, 1455, 300}},
    {"sldPercent", ControlKind::Slider, "Percentage", {1680, 4260, 3015, 630}},
    {"lblPercent", ControlKind::Label, "", {4800, 4380, 735, 255}},
    {"lblTotal",
     ControlKind::Label,
     "",
     {5640, 3900, 4560, 735},
     {},
     true,
     Look::Selectable | Look::WordWrap},
    // What of the photos' details their results keep, under the total.
    {"lblDetails", ControlKind::Label, "", {5640, 4695, 4560, 255}},

    {"lblLimitCaption",
     ControlKind::Label,
     "Mail size &limit (MB)",
     {120, 5085, 1500, 255},
     {},
     true,
     Look::None,
     {},
     "txtLimit"},
    {"txtLimit",
     ControlKind::TextBox,
     "",
     {1680, 5040, 1215, 345},
     {},
     true,
     Look::None,
     {},
     {},
     "The mail's size limit in megabytes of 1,000,000 bytes"},
    {"lblFit", ControlKind::Label, "", {3000, 5085, 7200, 495}, {}, true, Look::WordWrap},

    {"prgProgress",
     ControlKind::ProgressBar,
     "Progress",
     {120, 5760, 10080, 255},
     {},
     true,
     Look::Hidden},
    {"lblProgress", ControlKind::Label, "", {120, 6120, 10080, 255}},

    {"cmdAdd", ControlKind::Button, "&Add\u2026", {120, 6600, 1215, 495}},
    {"cmdRemove", ControlKind::Button, "&Remove", {1440, 6600, 1215, 495}},
    {"cmdShrinkAll", ControlKind::Button, "S&hrink All", {2760, 6600, 1455, 495}},
    {"cmdSendAll", ControlKind::Button, "Send All by &E-mail", {4320, 6600, 2055, 495}, {}, false},
    {"cmdCancel", ControlKind::Button, "Cancel", {6480, 6600, 1215, 495}, {}, true, Look::Hidden},
    {"cmdClose", ControlKind::Button, "&Close", {8985, 6600, 1215, 495}, {}, true, Look::Cancel},

    // Copy takes what Shrink All wrote; in a text box the keys keep their own
    // work. Alt+E stays Send All's, so the menu's letter is the d.
    {"mnuEdit", ControlKind::Menu, "E&dit"},
    {"mnuEditCopy", ControlKind::MenuItem, "&Copy", {}, {}, false},
    {"mnuEditPaste", ControlKind::MenuItem, "&Paste"},
};

constexpr KeyShortcut kShortcuts[] = {
    {"mnuEditCopy", "Ctrl+C"},
    {"mnuEditPaste", "Ctrl+V"},
};

// The list takes the room the window is given; made smaller, it keeps the
// height of a few rows.
constexpr WindowDesign kWindow{"frmSeveral",
                               "Shrink Several Pictures",
                               {10440, 7680},
                               120,
                               WindowBorder::Sizable,
                               kDesignFont,
                               kControls,
                               kShortcuts,
                               {"lstPictures", {10080, 1200}}};

}  // namespace

// The table has static storage, so the reference stays valid for the whole program and nobody has
// to free it.
const WindowDesign& SeveralWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
