#pragma once

// The editor program's whole behaviour as a state machine: keys in, effects
// on the screen state and on files out. No Qt and no I/O of its own, so the
// key script's expectations can be checked without starting a process.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/automation/keynotation.h"
#include "core/jpeg/jpeg_codec.h"
#include "core/platform/shrink_target.h"

namespace pixcinch::editor {

// The seam to the picture files: the program uses the codecs (picture_files.h),
// tests record calls.
class PictureFiles {
public:
    virtual ~PictureFiles() = default;
    virtual jpeg::Measurement Probe(const std::string& path) = 0;
    virtual jpeg::ShrinkResult Shrink(const std::string& inputPath, const std::string& outputPath,
                                      int horizontalPercent, int verticalPercent) = 0;
    // To a new upright size in pixels (jpeg::ShrinkJpegToSize).
    virtual jpeg::ShrinkResult ShrinkToSize(const std::string& inputPath,
                                            const std::string& outputPath, int width,
                                            int height) = 0;
    // A path beside `near` that nothing uses yet, for intermediate results.
    virtual std::string FreshPathBeside(const std::string& near) = 0;
    virtual void Remove(const std::string& path) = 0;
};

enum class Screen {
    Canvas,  // no menu or dialog up
    FileMenu,
    ImageMenu,
    OpenDialog,
    StretchDialog,  // Image > Stretch: horizontal field focused on opening
    ResizeDialog,   // Ctrl+W: no field focused until Alt+H, Alt+V or Tab; its unit is
                    // a percentage until Alt+X ("Pixels") switches it, Alt+P back
    SaveAsDialog,
    Closed,  // File > Exit: every further key is ignored
};

enum class Field { None, FileName, Horizontal, Vertical };

// One resize waiting for Save: by percentages, or (`pixels`) to a new size,
// whose two numbers are then the width and height.
struct Stretch {
    int horizontalPercent = 100;
    int verticalPercent = 100;
    bool pixels = false;
    bool operator==(const Stretch&) const = default;
};

struct Answer {
    std::string error;  // empty when every key was taken
    bool ok() const { return error.empty(); }
};

class Editor {
public:
    explicit Editor(PictureFiles& files) : files_(files) {}

    Answer Press(const keys::KeyStroke& stroke);
    // One record: every key is pressed, even after a failure, as a real
    // window keeps receiving keys; the answer names each failure.
    Answer Play(const std::vector<keys::KeyStroke>& strokes);

    Screen screen() const { return screen_; }
    Field focus() const { return focus_; }
    std::string FieldText(Field field) const;
    bool FieldSelected(Field field) const;
    // The picture open in the editor, and the stretches waiting for Save.
    const std::optional<std::string>& picture() const { return picture_; }
    const std::vector<Stretch>& stretches() const { return stretches_; }
    bool closed() const { return screen_ == Screen::Closed; }
    // Whether the resize dialog's fields are in pixels.
    bool pixelUnits() const { return pixelUnits_; }
    // What the last saved picture keeps of its original's details.
    const KeptDetails& kept() const { return kept_; }

private:
    // A one-line text box: the caret moves, focusing selects the whole text.
    struct TextBox {
        std::u32string text;
        std::size_t caret = 0;
        bool selected = false;
    };

    Answer OnCanvas(const keys::KeyStroke& stroke);
    Answer OnMenu(const keys::KeyStroke& stroke);
    Answer OnDialog(const keys::KeyStroke& stroke);
    Answer Confirm();
    Answer OpenPicture();
    Answer ApplyStretch();
    Answer ApplyPixelSize();
    Answer SavePicture();
    void ShowDialog(Screen dialog);
    void Focus(Field field);
    void CycleFocus(bool backwards);
    void Edit(TextBox& box, const keys::KeyStroke& stroke);
    TextBox* Box(Field field);
    const TextBox* Box(Field field) const;

    PictureFiles& files_;
    Screen screen_ = Screen::Canvas;
    Field focus_ = Field::None;
    TextBox fileName_;
    TextBox horizontal_;
    TextBox vertical_;
    std::optional<std::string> picture_;
    std::vector<Stretch> stretches_;
    bool pixelUnits_ = false;
    // The picture's upright size as the waiting stretches leave it.
    int width_ = 0;
    int height_ = 0;
    KeptDetails kept_;
};

// The extension rule of Save As: a name without a JPEG extension gets ".jpg".
std::string WithJpegExtension(const std::string& name);

// Reads records (one line of keystroke notation each) until end of input or
// until the editor closes, answering each with one flushed line, "ok" or
// "error: <reason>".
void RunSession(std::istream& in, std::ostream& out, Editor& editor);

// What a shrink run at `percent` leaves in the work file, found by playing the
// run's own keys into an editor: open the picture, stretch it by the
// percentage both ways, save it into `scratchFolder`. Whatever the editor does
// to a picture, the prediction does too. The saved file stays, as
// editor_protocol::kPredictionFile, until the next prediction there (only a
// failed one removes it); the leftovers of an earlier prediction that was
// stopped half-way are removed.
struct Prediction {
    std::string error;  // empty when the numbers are valid
    int width = 0;      // of the saved picture, which is upright
    int height = 0;
    std::uintmax_t bytes = 0;
    KeptDetails kept;  // what the saved picture keeps of the original's details
    bool ok() const { return error.empty(); }
};
Prediction PredictRun(PictureFiles& files, const std::string& picture, const ShrinkTarget& target,
                      const std::string& scratchFolder);

// Lines longer than this are refused whole (a path escaped in the notation is
// at most a few times PATH_MAX).
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;

// Text fields stop taking characters at this length, like a text box's limit.
inline constexpr std::size_t kMaxFieldLength = 32768;

}  // namespace pixcinch::editor
