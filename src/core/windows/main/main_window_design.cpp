#include "core/windows/controls.h"

namespace pixcinch {

namespace {

// Handed to kWindow below as the font of the whole window; no row of kControls refers to it.
constexpr FontDesign kDesignFont{FontFamily::Interface, 8};

constexpr ControlDesign kControls[] = {
    {"cmdSelectFile", ControlKind::Button, "&Select File", {1320, 360, 1815, 495}},
    {"lblFileName",
     ControlKind::Label,
     "",
     {1320, 1080, 7575, 735},
     {},
     true,
     Look::WordWrap | Look::Selectable},

    {"Label8", ControlKind::Label, "Original Size", {2160, 2520, 1095, 255}},
    {"Label9", ControlKind::Label, "New Size", {6600, 2520, 855, 255}},

    {"Label1", ControlKind::Label, "Width", {1200, 3120, 855, 255}},
    {"lblWidth", ControlKind::Label, "", {2160, 3120, 1215, 255}},
    {"Shape4", ControlKind::Circle, "Original width", {3480, 3000, 375, 375}},
    {"Label4", ControlKind::Label, "Width", {5640, 3120, 615, 255}},
    {"lblWidthAfter", ControlKind::Label, "", {6600, 3120, 1215, 255}},
    {"Shape1", ControlKind::Circle, "New width", {7920, 3000, 375, 375}},

    {"Label2", ControlKind::Label, "Height", {1200, 3600, 615, 255}},
    {"lblHeight", ControlKind::Label, "", {2160, 3600, 1215, 255}},
    {"Shape5", ControlKind::Circle, "Original height", {3480, 3480, 375, 375}},
    {"Label5", ControlKind::Label, "Height", {5640, 3600, 615, 255}},
    {"lblHeightAfter", ControlKind::Label, "", {6600, 3600, 1215, 255}},
    {"Shape2", ControlKind::Circle, "New height", {7920, 3480, 375, 375}},

    {"Label3", ControlKind::Label, "File size", {1200, 4080, 735, 255}},
    {"lblFileSize", ControlKind::Label, "", {2160, 4080, 1215, 255}},
    {"Shape6", ControlKind::Circle, "Original file size", {3480, 3960, 375, 375}},
    {"Label6", ControlKind::Label, "File size", {5640, 4080, 735, 255}},
    {"lblFileSizeAfter", ControlKind::Label, "", {6600, 4080, 1215, 255}},
    {"Shape3", ControlKind::Circle, "New file size", {7920, 3960, 375, 375}},

    {"Label7",
     ControlKind::Label,
     "Shrink size",
     {1200, 4920, 855, 375},
     {},
     true,
     Look::None,
     {},
     "Slider1"},
    {"Slider1", ControlKind::Slider, "Shrink size", {2160, 4800, 3015, 630}},
    {"lblSliderValue", ControlKind::Label, "", {3540, 5640, 855, 375}},

    {"cmdResize", ControlKind::Button, "&Resize", {2760, 6240, 1455, 495}, {}, false},
    {"cmdSaveAs", ControlKind::Button, "Save &As", {5760, 6240, 1455, 495}, {}, false},

    // The predicted result at the slider's percentage, beside the slider under
    // the New Size column, where the design left room.
    {"lblPrediction", ControlKind::Label, "", {5640, 4680, 3255, 255}, {}, true, Look::Hidden},
    {"lblPredictWidth",
     ControlKind::Label,
     "",
     {5640, 4980, 615, 255},
     {},
     true,
     Look::Hidden | Look::AlignRight,
     {},
     {},
     "Predicted width"},
    {"ShapePredictWidth",
     ControlKind::Circle,
     "Predicted width",
     {6315, 5010, 195, 195},
     {},
     true,
     Look::Hidden},
    {"lblPredictTimes",
     ControlKind::Label,
     "\u00d7",
     {6570, 4980, 195, 255},
     {},
     true,
     Look::Hidden | Look::AlignCenter},
    {"lblPredictHeight",
     ControlKind::Label,
     "",
     {6765, 4980, 615, 255},
     {},
     true,
     Look::Hidden | Look::AlignRight,
     {},
     {},
     "Predicted height"},
    {"ShapePredictHeight",
     ControlKind::Circle,
     "Predicted height",
     {7440, 5010, 195, 195},
     {},
     true,
     Look::Hidden},
    {"lblPredictFileSize",
     ControlKind::Label,
     "",
     {5640, 5280, 1740, 255},
     {},
     true,
     Look::Hidden | Look::AlignRight,
     {},
     {},
     "Predicted file size"},
    {"ShapePredictFileSize",
     ControlKind::Circle,
     "Predicted file size",
     {7440, 5310, 195, 195},
     {},
     true,
     Look::Hidden},

    // The picture as it is, and the shrunk one below it, decoded by the editor:
    // a column of their own right of the design, which the window grows for.
    {"lblPreviewOriginal", ControlKind::Label, "As it is", {9240, 360, 3840, 255}},
    {"imgOriginal", ControlKind::Preview, "", {9240, 660, 3840, 2700}},
    {"lblPreviewResult", ControlKind::Label, "Shrunk", {9240, 3480, 3840, 255}},
    {"imgResult", ControlKind::Preview, "", {9240, 3780, 3840, 2700}},
    // What of the photo's details the predicted result keeps, under the
    // prediction.
    {"lblDetails",
     ControlKind::Label,
     "",
     {5640, 5580, 3540, 495},
     {},
     true,
     Look::Hidden | Look::WordWrap},

    // A run's progress, out of the way of the designed controls.
    {"lblProgress", ControlKind::StatusText, ""},

    {"mnuFile", ControlKind::Menu, "&File"},
    {"mnuFileSaveAs", ControlKind::MenuItem, "Save &As", {}, {}, false},
    {"mnuFileSendMail", ControlKind::MenuItem, "Send by &E-mail\u2026", {}, {}, false},
    {"mnuFileShrinkSeveral", ControlKind::MenuItem, "Shrink &Several\u2026"},
    {"mnuFileExit", ControlKind::MenuItem, "E&xit"},
    {"mnuEdit", ControlKind::Menu, "&Edit"},
    {"mnuEditCopy", ControlKind::MenuItem, "&Copy", {}, {}, false},
    {"mnuEditPaste", ControlKind::MenuItem, "&Paste"},
    {"mnuConfigure", ControlKind::Menu, "&Configue"},
    {"mnuConfigureSizes", ControlKind::MenuItem, "&Indicator Colors"},
    // The original beside its result, once the picture is measured.
    {"mnuView", ControlKind::Menu, "&View"},
    {"mnuViewCompare", ControlKind::MenuItem, "&Compare\u2026", {}, {}, false},
    {"mnuHelp", ControlKind::Menu, "&Help"},
    {"mnuHelpInstructions", ControlKind::MenuItem, "&Instructions"},
    {"mnuHelpAbout", ControlKind::MenuItem, "&About"},
};

// The keys every desktop gives these commands.
constexpr KeyShortcut kShortcuts[] = {
    {"cmdSelectFile", "Ctrl+O"},
    {"mnuFileSaveAs", "Ctrl+S"},
    {"mnuFileExit", "Ctrl+Q"},
    {"mnuHelpInstructions", "F1"},
    // No desktop takes Ctrl+K for itself, and it works where laptops give the
    // function keys to brightness and sound; the one meaning it has elsewhere,
    // deleting to the end of a line, needs a text box this window has not.
    {"mnuViewCompare", "Ctrl+K"},
    // The clipboard's keys, which no text box here takes.
    {"mnuEditCopy", "Ctrl+C"},
    {"mnuEditPaste", "Ctrl+V"},
};

constexpr WindowDesign kWindow{"frmMain",   "Pixcinch", {13440, 7080}, 360, WindowBorder::Sizable,
                               kDesignFont, kControls,  kShortcuts};

}  // namespace

// Every call returns the same object. It is a constant that lasts as long as the program, so a
// caller may hold on to the reference and has nothing to free.
const WindowDesign& MainWindowDesign() {
    return kWindow;
}

}  // namespace pixcinch
