#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/platform/shrink_target.h"

namespace pixcinch {

// The script of keystrokes that makes the image editor shrink a picture: open
// it, stretch it by the percentage both ways, save it as the work file, quit.
// Two variants, for editors of systems below version 6 and of 6 or later.

inline constexpr int kKeyStepCount = 16;  // steps that send keys
inline constexpr int kStepIntervalMs = 1000;
inline constexpr int kFinalDelayMs = 2000;  // from the editor's quit to measuring

enum class ScriptVariant { BelowVersion6, Version6OrLater };

inline ScriptVariant VariantFor(float osVersion) {
    return osVersion >= 6 ? ScriptVariant::Version6OrLater : ScriptVariant::BelowVersion6;
}

// What a step types, when it is not a fixed text. A target in pixels is
// typed into the resize dialog once its unit is switched to pixels (Alt+X);
// the percentages of the main window's run are typed as they always were.
enum class StepText { Fixed, FileName, FirstField, HorizontalAmount, VerticalAmount, SaveName };

struct KeyStep {
    StepText text;
    const char* olderKeys;  // below version 6; for Fixed steps only
    const char* newerKeys;  // version 6 or later
    const char* effect;     // what the editor has done once the keys are processed
};

inline constexpr std::array<KeyStep, kKeyStepCount> kKeySteps{{
    {StepText::Fixed, "%F", "%F", "the File menu is open"},
    {StepText::Fixed, "O", "O", "the Open dialog is up"},
    {StepText::FileName, nullptr, nullptr, "the picture's full path is typed"},
    {StepText::Fixed, "{ENTER}", "{ENTER}", "the picture is open"},
    {StepText::Fixed, "%I", "^w", "the Image menu is open / the resize dialog is up"},
    {StepText::FirstField, "S", "%h",
     "the stretch dialog is up / its horizontal field has the focus (in pixels: %x%h)"},
    {StepText::HorizontalAmount, nullptr, nullptr, "the horizontal percentage (or width) is typed"},
    {StepText::Fixed, "{TAB}", "{TAB}", "the vertical field has the focus"},
    {StepText::VerticalAmount, nullptr, nullptr, "the vertical percentage (or height) is typed"},
    {StepText::Fixed, "{ENTER}", "{ENTER}", "the picture is resized"},
    {StepText::Fixed, "%F", "%F", "the File menu is open"},
    {StepText::Fixed, "A", "A", "the Save As dialog is up"},
    {StepText::SaveName, nullptr, nullptr, "the save name is typed"},
    {StepText::Fixed, "{ENTER}", "{ENTER}", "the picture is saved as the work file"},
    {StepText::Fixed, "%F", "%F", "the File menu is open"},
    {StepText::Fixed, "x", "x", "the editor has quit"},
}};

// What the script needs from the main window, read once when a run starts:
// a run types one picture, one percentage and one save name throughout.
struct KeyScriptInputs {
    ScriptVariant variant = ScriptVariant::Version6OrLater;
    std::string fileName;     // the current picture, UTF-8
    std::string appPath;      // the program's directory (older variant's save folder)
    std::string keysTempDir;  // the work folder, already in keystroke notation
    std::string workFolder;   // the folder saved into, as it is (the editor may write there only)
    char separator = '/';
    int percent = 0;  // the slider's value, typed by both percentage steps
    // Instead of `percent`, a new size in pixels (the resize dialog's
    // pixel unit; always the newer variant's keys).
    int width = 0;
    int height = 0;
    std::string saveName = "smaller";  // the name saved under, in the save folder
};

// The keys of step `step` (1 to 16) in keystroke notation. Every literal text
// (paths, names) is escaped, so that any file name, with spaces, brackets,
// "+", "%" or letters beyond ASCII, is typed exactly as it is.
std::string KeysForStep(int step, const KeyScriptInputs& inputs);

// Every step's keys, in order.
std::vector<std::string> KeysForRun(const KeyScriptInputs& inputs);

// Sets the inputs' percentage or pixel size from a target.
void SetTarget(KeyScriptInputs& inputs, const ShrinkTarget& target);

// The step after which the picture is saved: a run's keys up to here leave
// the editor open with the result written.
inline constexpr int kSavedStep = 14;

}  // namespace pixcinch
