/*
 * Drives a small picture editor from keystrokes: RunSession splits its input into records, parses
 * each into strokes and plays them into an Editor, which routes every stroke by the screen that is
 * up. Keys open menus and dialogs, edit text fields and, on Enter, open, resize or save a picture.
 * A resize only queues a step and updates the tracked size; the pixel work waits for Save, which
 * runs the queue through the PictureFiles interface. PredictRun plays a shrink run's own keys into
 * a fresh Editor and measures the file it saves, so prediction and run share one path.
 */
#include "editor/editor.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>
#include <utility>

#include "core/automation/key_script.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/platform/native_files.h"
#include "core/platform/utf8_path.h"
#include "editor/measure.h"

namespace pixcinch::editor {
namespace {

using keys::Key;
using keys::KeyStroke;

bool IsPlain(const KeyStroke& s, Key key) {
    return s.key == key && !s.ctrl && !s.alt && !s.shift;
}

// Folds ASCII letters only; any other character is compared as it is.
char32_t Lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
}

// Alt+letter (Shift allowed, Ctrl not), letters compared without case.
bool IsAlt(const KeyStroke& s, char32_t lowerLetter) {
    return s.key == Key::Character && s.alt && !s.ctrl && Lower(s.character) == lowerLetter;
}

bool IsCtrl(const KeyStroke& s, char32_t lowerLetter) {
    return s.key == Key::Character && s.ctrl && !s.alt && Lower(s.character) == lowerLetter;
}

// A menu item is chosen by its letter, with or without Alt or Shift.
bool IsMenuLetter(const KeyStroke& s, char32_t lowerLetter) {
    return s.key == Key::Character && !s.ctrl && Lower(s.character) == lowerLetter;
}

std::string ToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        keys::AppendUtf8(out, c);
    }
    return out;
}

// The lead byte gives the number of continuation bytes, and the mask keeps its payload bits. For
// C3 A9, extra is 1 and the mask 0x1f, leaving 3; then (3 << 6) | 0x29 is 0xE9, the letter é.
std::u32string FromUtf8(const std::string& text) {
    // Only ever called on text that came out of ToUtf8, so every byte
    // sequence is well formed; the notation parser decodes the same way.
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        char32_t cp = extra == 0 ? lead : lead & (0x3f >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        }
        out += cp;
        i += 1 + extra;
    }
    return out;
}

// A whole number from 1 to 100, digits only.
std::optional<int> ParsePercent(const std::u32string& text) {
    // Six digits at most keep the value at 999999 or below, so the sum cannot overflow an int.
    // Leading zeros are allowed: "050" is 50.
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (char32_t c : text) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<int>(c - U'0');
    }
    if (value < 1 || value > 100) {
        return std::nullopt;
    }
    return value;
}

// A whole number of pixels, digits only, at least 1.
std::optional<int> ParsePixels(const std::u32string& text) {
    // The same cap as in ParsePercent bounds the size at 999999. The upper limit that matters, the
    // picture's own size, is checked in ApplyPixelSize.
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (char32_t c : text) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<int>(c - U'0');
    }
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

// A percentage of a side as the codec rounds it (jpeg::Scaled).
int ScaledSide(int size, int percent) {
    // Adding 50 rounds halves up, and a side never falls below one pixel: 333 at 50 percent is
    // 16700 / 100 = 167, and 3 at 10 percent is 80 / 100 = 0, raised to 1. The product is taken in
    // 64 bits because size * percent can pass the range of an int.
    return std::max(1, int((std::int64_t(size) * percent + 50) / 100));
}

std::u32string Digits(int value) {
    std::u32string text;
    for (char c : std::to_string(value)) {
        text += char32_t(c);
    }
    return text;
}

// Successes add nothing, so the joined answer is ok only if every part was; two failures read
// "first; second".
void Join(Answer& into, const Answer& more) {
    if (more.ok()) {
        return;
    }
    if (!into.error.empty()) {
        into.error += "; ";
    }
    into.error += more.error;
}

}  // namespace

// Only the last path component is examined, so the dot in "v1.2/photo" is not taken for an
// extension. "a.JPG" is kept, "photo.png" becomes "photo.png.jpg", and a name that is nothing but
// ".jpg" has its dot at position 0 and becomes ".jpg.jpg".
std::string WithJpegExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of(native::PathSeparators());
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        std::string extension = base.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // What the editor writes is JPEG, so only a JPEG extension is kept as typed.
        if (extension == "jpg" || extension == "jpeg" || extension == "jpe" ||
            extension == "jfif") {
            return name;
        }
    }
    return name + ".jpg";
}

std::string Editor::FieldText(Field field) const {
    const TextBox* box = Box(field);
    return box ? ToUtf8(box->text) : std::string();
}

bool Editor::FieldSelected(Field field) const {
    const TextBox* box = Box(field);
    return box && box->selected;
}

Editor::TextBox* Editor::Box(Field field) {
    // Reuses the const overload's switch. Casting the const away is sound because this overload
    // runs only on a non-const Editor, whose boxes are not const either.
    return const_cast<TextBox*>(std::as_const(*this).Box(field));
}

const Editor::TextBox* Editor::Box(Field field) const {
    switch (field) {
        case Field::FileName:
            return &fileName_;
        case Field::Horizontal:
            return &horizontal_;
        case Field::Vertical:
            return &vertical_;
        case Field::None:
            return nullptr;
    }
    return nullptr;
}

// An empty list of strokes is a success, since nothing was pressed that could fail.
Answer Editor::Play(const std::vector<KeyStroke>& strokes) {
    Answer answer;
    for (const auto& stroke : strokes) {
        Join(answer, Press(stroke));
    }
    return answer;
}

Answer Editor::Press(const KeyStroke& stroke) {
    switch (screen_) {
        case Screen::Canvas:
            return OnCanvas(stroke);
        case Screen::FileMenu:
        case Screen::ImageMenu:
            return OnMenu(stroke);
        case Screen::OpenDialog:
        case Screen::StretchDialog:
        case Screen::ResizeDialog:
        case Screen::SaveAsDialog:
            return OnDialog(stroke);
        case Screen::Closed:
            return {};
    }
    return {};
}

// Keys without a meaning here are ignored and still answered as ok, so a mistyped shortcut shows
// up only in what later keys do.
Answer Editor::OnCanvas(const KeyStroke& stroke) {
    if (IsAlt(stroke, U'f')) {
        screen_ = Screen::FileMenu;
    } else if (IsAlt(stroke, U'i')) {
        screen_ = Screen::ImageMenu;
    } else if (IsCtrl(stroke, U'w')) {
        ShowDialog(Screen::ResizeDialog);
    }
    return {};
}

Answer Editor::OnMenu(const KeyStroke& stroke) {
    if (IsPlain(stroke, Key::Escape)) {
        screen_ = Screen::Canvas;
    } else if (IsAlt(stroke, U'f')) {
        screen_ = Screen::FileMenu;
    } else if (IsAlt(stroke, U'i')) {
        screen_ = Screen::ImageMenu;
    } else if (screen_ == Screen::FileMenu && IsMenuLetter(stroke, U'o')) {
        ShowDialog(Screen::OpenDialog);
    } else if (screen_ == Screen::FileMenu && IsMenuLetter(stroke, U'a')) {
        ShowDialog(Screen::SaveAsDialog);
    } else if (screen_ == Screen::FileMenu && IsMenuLetter(stroke, U'x')) {
        screen_ = Screen::Closed;
        focus_ = Field::None;
    } else if (screen_ == Screen::ImageMenu && IsMenuLetter(stroke, U's')) {
        ShowDialog(Screen::StretchDialog);
    }
    return {};
}

// Each opening starts from fresh field contents, so nothing typed into a cancelled dialog comes
// back.
void Editor::ShowDialog(Screen dialog) {
    screen_ = dialog;
    switch (dialog) {
        case Screen::OpenDialog:
            fileName_ = {};
            Focus(Field::FileName);
            break;
        case Screen::SaveAsDialog:
            // Starts with the open picture's path, or empty without one. Focus then selects it
            // all, so the first typed character replaces the path instead of being added to it.
            fileName_ = {FromUtf8(picture_.value_or(std::string())), 0, false};
            Focus(Field::FileName);
            break;
        case Screen::StretchDialog:
        case Screen::ResizeDialog:
            // The unit is reset as well: a resize dialog left in pixels opens in percentages the
            // next time, in step with the two "100" texts.
            pixelUnits_ = false;
            horizontal_ = {U"100", 3, false};
            vertical_ = {U"100", 3, false};
            if (dialog == Screen::StretchDialog) {
                Focus(Field::Horizontal);
            } else {
                // With no field focused, typed characters go nowhere until Alt+H, Alt+V or Tab
                // picks one.
                focus_ = Field::None;
            }
            break;
        default:
            break;
    }
}

// Puts the caret at the end and selects the whole text. An empty box is not marked selected, a
// rule Edit keeps too, so a selection always has something to replace. For Field::None, Box gives
// null and only the focus changes.
void Editor::Focus(Field field) {
    focus_ = field;
    if (TextBox* box = Box(field)) {
        box->caret = box->text.size();
        box->selected = !box->text.empty();
    }
}

void Editor::CycleFocus(bool backwards) {
    if (screen_ != Screen::StretchDialog && screen_ != Screen::ResizeDialog) {
        return;  // the file dialogs have one field; Tab leaves it focused
    }
    // The resize dialog's ring includes its unit choice (Field::None);
    // the stretch dialog has only its two fields.
    std::vector<Field> ring = {Field::Horizontal, Field::Vertical};
    if (screen_ == Screen::ResizeDialog) {
        ring.insert(ring.begin(), Field::None);
    }
    auto at = std::find(ring.begin(), ring.end(), focus_);
    std::size_t index = at == ring.end() ? 0 : static_cast<std::size_t>(at - ring.begin());
    // Adding the ring's size before subtracting keeps the unsigned index from wrapping below zero:
    // in the resize dialog, Shift+Tab from index 0 gives (0 + 3 - 1) % 3 = 2, the vertical field,
    // and Tab from there gives 3 % 3 = 0.
    index = backwards ? (index + ring.size() - 1) % ring.size() : (index + 1) % ring.size();
    Focus(ring[index]);
}

// The dialog's own keys are tried first and the rest goes to the focused box. The Alt shortcuts
// must be caught before Edit, which drops every stroke with Alt.
Answer Editor::OnDialog(const KeyStroke& stroke) {
    const bool percentDialog = screen_ == Screen::StretchDialog || screen_ == Screen::ResizeDialog;
    if (IsPlain(stroke, Key::Escape)) {
        screen_ = Screen::Canvas;
        focus_ = Field::None;
        return {};
    }
    if (stroke.key == Key::Enter && !stroke.ctrl && !stroke.alt) {
        return Confirm();
    }
    if (stroke.key == Key::Tab && !stroke.ctrl && !stroke.alt) {
        CycleFocus(stroke.shift);
        return {};
    }
    if (percentDialog && IsAlt(stroke, U'h')) {
        Focus(Field::Horizontal);
        return {};
    }
    if (percentDialog && IsAlt(stroke, U'v')) {
        Focus(Field::Vertical);
        return {};
    }
    if (screen_ == Screen::ResizeDialog && (IsAlt(stroke, U'x') || IsAlt(stroke, U'p'))) {
        // Switching the unit shows the picture's size in it, as it is now.
        pixelUnits_ = IsAlt(stroke, U'x');
        // width_ and height_ already include the stretches waiting for Save, so the pixel fields
        // start at the size a Save would give now. The percentages start at 100 again, relative to
        // that size. Neither field is selected or focused; Alt+H, Alt+V or Tab does both.
        horizontal_ = {pixelUnits_ ? Digits(width_) : U"100", 0, false};
        vertical_ = {pixelUnits_ ? Digits(height_) : U"100", 0, false};
        horizontal_.caret = horizontal_.text.size();
        vertical_.caret = vertical_.text.size();
        focus_ = Field::None;
        return {};
    }
    if (TextBox* box = Box(focus_)) {
        Edit(*box, stroke);
    }
    return {};
}

// The selection is all or nothing, so a single flag is enough and replacing it means clearing the
// box. The caret stays between 0 and the text's length; every branch has to keep that, since
// insert and erase use it as a position.
void Editor::Edit(TextBox& box, const KeyStroke& stroke) {
    if (IsCtrl(stroke, U'a')) {
        box.selected = !box.text.empty();
        return;
    }
    if (stroke.ctrl || stroke.alt) {
        return;  // shortcuts, not text
    }
    const auto clearSelection = [&box] {
        box.text.clear();
        box.caret = 0;
        box.selected = false;
    };
    switch (stroke.key) {
        case Key::Character: {
            // The selection goes before the length check, so typing over a selected field that is
            // full still works.
            if (box.selected) {
                clearSelection();
            }
            if (box.text.size() >= kMaxFieldLength) {
                return;
            }
            char32_t c = stroke.character;
            // Shift raises only a to z; any other character is inserted just as the stroke carries
            // it.
            if (stroke.shift && c >= U'a' && c <= U'z') {
                c = c - U'a' + U'A';
            }
            box.text.insert(box.caret, 1, c);
            ++box.caret;
            return;
        }
        case Key::Backspace:
            if (box.selected) {
                clearSelection();
            } else if (box.caret > 0) {
                box.text.erase(--box.caret, 1);
            }
            return;
        case Key::Delete:
            if (box.selected) {
                clearSelection();
            } else if (box.caret < box.text.size()) {
                box.text.erase(box.caret, 1);
            }
            return;
        case Key::Left:
            // With a selection, Left goes to the start of the text and Right to its end instead of
            // moving by one character; both drop the selection.
            box.caret = box.selected ? 0 : (box.caret > 0 ? box.caret - 1 : 0);
            box.selected = false;
            return;
        case Key::Right:
            box.caret = box.selected ? box.text.size() : std::min(box.caret + 1, box.text.size());
            box.selected = false;
            return;
        case Key::Home:
            box.caret = 0;
            box.selected = false;
            return;
        case Key::End:
            box.caret = box.text.size();
            box.selected = false;
            return;
        default:
            return;
    }
}

Answer Editor::Confirm() {
    switch (screen_) {
        case Screen::OpenDialog:
            return OpenPicture();
        case Screen::StretchDialog:
        case Screen::ResizeDialog:
            return ApplyStretch();
        case Screen::SaveAsDialog:
            return SavePicture();
        default:
            return {};
    }
}

Answer Editor::OpenPicture() {
    const std::string path = ToUtf8(fileName_.text);
    if (path.empty()) {
        return {};  // an empty name is not a request; the dialog waits for one
    }
    // The dialog closes before the file is probed, so a failed Open ends on the canvas and the
    // keys that follow are taken there.
    screen_ = Screen::Canvas;
    focus_ = Field::None;
    // Opening replaces whatever was open, successful or not: a failed Open
    // must not leave an older picture to be saved under the new name.
    picture_.reset();
    stretches_.clear();
    const jpeg::Measurement probe = files_.Probe(path);
    if (!probe.ok()) {
        return {"cannot open \"" + path + "\": " + probe.detail};
    }
    // Set only after a successful probe. The other operations take a set picture_ as the sign that
    // width_ and height_ describe an open picture.
    picture_ = path;
    width_ = probe.width;
    height_ = probe.height;
    return {};
}

Answer Editor::ApplyStretch() {
    if (pixelUnits_) {
        return ApplyPixelSize();
    }
    const auto horizontal = ParsePercent(horizontal_.text);
    const auto vertical = ParsePercent(vertical_.text);
    // Returns before the screen changes, so the dialog stays up with the rejected text and the
    // field can be corrected. When both fields are bad, only the horizontal one is named.
    if (!horizontal || !vertical) {
        const bool hBad = !horizontal;
        return {std::string(hBad ? "horizontal" : "vertical") + " percentage \"" +
                ToUtf8(hBad ? horizontal_.text : vertical_.text) +
                "\" is not a whole number from 1 to 100"};
    }
    screen_ = Screen::Canvas;
    focus_ = Field::None;
    if (!picture_) {
        return {"no picture is open to resize"};
    }
    // 100 by 100 queues nothing, which spares Save an extra pass over the picture.
    if (*horizontal != 100 || *vertical != 100) {
        stretches_.push_back({*horizontal, *vertical});
        // Each stretch works on the size the one before it left, rounding included: 1001 at 50
        // percent is 501, and another 50 percent gives 251. The tracked size therefore follows the
        // chain of steps that SavePicture runs.
        width_ = ScaledSide(width_, *horizontal);
        height_ = ScaledSide(height_, *vertical);
    }
    return {};
}

// A size in pixels is kept even when it is the picture's own: saving it then
// re-encodes the picture only where that makes it smaller (ShrinkJpegToSize).
Answer Editor::ApplyPixelSize() {
    const auto width = ParsePixels(horizontal_.text);
    const auto height = ParsePixels(vertical_.text);
    if (!width || !height) {
        const bool wBad = !width;
        return {std::string(wBad ? "width" : "height") + " \"" +
                ToUtf8(wBad ? horizontal_.text : vertical_.text) +
                "\" is not a whole number of pixels"};
    }
    screen_ = Screen::Canvas;
    focus_ = Field::None;
    if (!picture_) {
        return {"no picture is open to resize"};
    }
    // Compared with the size after the waiting stretches, not the size of the opened file, and one
    // side too large is enough to refuse. The dialog has closed by now, unlike after text that is
    // not a number.
    if (*width > width_ || *height > height_) {
        return {"the picture is " + std::to_string(width_) + " x " + std::to_string(height_) +
                " pixels and is never enlarged to " + std::to_string(*width) + " x " +
                std::to_string(*height)};
    }
    // With the flag set, the two percentage members carry the width and height; SavePicture picks
    // the matching call by that flag.
    stretches_.push_back({*width, *height, true});
    width_ = *width;
    height_ = *height;
    return {};
}

// Runs the waiting stretches as a chain, each reading what the one before wrote. With two, the
// first goes from the opened file to a fresh path and the second from there to the target. On a
// failure picture_ and stretches_ stay as they were, so another Save starts again from the same
// source.
Answer Editor::SavePicture() {
    const std::string typed = ToUtf8(fileName_.text);
    if (typed.empty()) {
        return {};
    }
    screen_ = Screen::Canvas;
    focus_ = Field::None;
    if (!picture_) {
        return {"nothing to save: no picture is open"};
    }
    const std::string target = WithJpegExtension(typed);

    // The pixel work happens here, streaming from the file that was opened.
    // Two stretches in a row cannot be folded into one whole percentage, so
    // each extra one goes through an intermediate file beside the target.
    std::vector<Stretch> steps = stretches_;
    // Without any resize one default step, 100 percent both ways, still runs, because it is what
    // produces the target file.
    if (steps.empty()) {
        steps.push_back({});
    }
    std::string source = *picture_;
    std::string intermediate;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        const std::string output = last ? target : files_.FreshPathBeside(target);
        const jpeg::ShrinkResult result =
            steps[i].pixels ? files_.ShrinkToSize(source, output, steps[i].horizontalPercent,
                                                  steps[i].verticalPercent)
                            : files_.Shrink(source, output, steps[i].horizontalPercent,
                                            steps[i].verticalPercent);
        // The previous step's file was this step's input, so it can go only now, and it goes
        // whether or not this step succeeded.
        if (!intermediate.empty()) {
            files_.Remove(intermediate);
        }
        if (!result.ok()) {
            // A failed middle step's output is a temporary of this loop and is removed here. The
            // target is left to the shrink call that was writing it.
            if (!last) {
                files_.Remove(output);
            }
            return {"cannot save \"" + target + "\": " + result.detail};
        }
        intermediate = last ? std::string() : output;
        source = output;
        kept_ = result.kept;
    }
    // The saved file is now the picture being edited, as after any Save As.
    picture_ = target;
    stretches_.clear();
    return {};
}

// Takes bytes straight from the stream buffer, so a record can be cut off at its cap while it is
// being read instead of being held in memory whole.
void RunSession(std::istream& in, std::ostream& out, Editor& editor) {
    std::streambuf* input = in.rdbuf();
    std::string record;
    bool tooLong = false;
    bool sawInput = false;
    const auto answer = [&out](const Answer& a) {
        if (a.ok()) {
            out << "ok\n";
        } else {
            // One answer is one line, within the window's cap: a reason
            // quoting a path could hold a CR, or be longer.
            out << "error: " << AnswerText(a.error, editor_protocol::kMaxReasonBytes) << '\n';
        }
        // Whoever sent the record may wait for its answer before sending the next, so no answer
        // may sit in a buffer.
        out.flush();
    };
    const auto finish = [&]() {
        // Accepts lines ending in CR LF as well; only one CR at the very end is dropped.
        if (!record.empty() && record.back() == '\r') {
            record.pop_back();
        }
        if (tooLong) {
            answer({"record longer than " + std::to_string(kMaxRecordBytes) + " bytes"});
        } else if (const keys::ParsedKeys parsed = keys::ParseKeys(record); !parsed.ok()) {
            answer({"bad keystroke notation: " + parsed.error});
        } else {
            answer(editor.Play(parsed.strokes));
        }
        // All three are reset together, so an overlong or malformed record has no effect on the
        // next one.
        record.clear();
        tooLong = false;
        sawInput = false;
    };
    for (;;) {
        // Kept as an int, so that a 0xFF byte in the input is not mistaken for the end of it.
        const int c = input ? input->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            // A last record without its line feed still counts.
            if (sawInput && out && !editor.closed()) {
                finish();
            }
            return;
        }
        sawInput = true;
        if (c == '\n') {
            finish();
            if (editor.closed() || !out) {
                return;
            }
        } else if (record.size() < kMaxRecordBytes) {
            record += static_cast<char>(c);
        } else {
            // The bytes past the cap are dropped but still read up to the line feed, so the next
            // record starts in the right place. A record of exactly kMaxRecordBytes is still
            // accepted.
            tooLong = true;
        }
    }
}

Prediction PredictRun(PictureFiles& files, const std::string& picture, const ShrinkTarget& target,
                      const std::string& scratchFolder) {
    // For a target in pixels the percentage plays no part; 100 just lets it pass the range check
    // below.
    const int percent = target.InPixels() ? 100 : target.percent;
    namespace fs = std::filesystem;
    // Fixed names, so that the next prediction finds what a stopped one left.
    const std::string saveName = scratchFolder + "/prediction";
    // The keys type the name without an extension and the editor adds one, so the same rule is
    // applied here to know which file to expect: "prediction" becomes "prediction.jpg".
    const std::string saved = WithJpegExtension(saveName);
    // Gives ".prediction.jpg.", the start of the intermediate names to look for.
    const std::string leftoverPrefix = "." + Utf8FromPath(PathFromUtf8(saved).filename()) + ".";
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened yields an empty listing, and
    // there is simply nothing to clean up.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(PathFromUtf8(scratchFolder), ec)) {
        if (Utf8FromPath(entry.path().filename()).rfind(leftoverPrefix, 0) == 0) {
            files.Remove(Utf8FromPath(entry.path()));
        }
    }
    // Goes before the range check, so that even a refused prediction does not leave an older
    // result behind to be taken for its own.
    files.Remove(saved);

    // The key script types a percentage as its digits, without a sign: one it
    // cannot type is refused here rather than predicted for another.
    if (percent < 1 || percent > 100) {
        Prediction refused;
        refused.error =
            "the percentage " + std::to_string(percent) + " is not a whole number from 1 to 100";
        return refused;
    }

    // The run's own keys up to its save, into the scratch folder.
    KeyScriptInputs inputs;
    inputs.variant = ScriptVariant::Version6OrLater;
    inputs.fileName = picture;
    // The folder becomes part of keystroke notation, so characters with a meaning there have to be
    // escaped to be typed as themselves.
    inputs.keysTempDir = keys::EscapeLiteral(scratchFolder);
    inputs.saveName = Utf8FromPath(PathFromUtf8(saveName).filename());
    SetTarget(inputs, target);
    std::vector<std::string> records = KeysForRun(inputs);
    // Cuts off the records after the save; the prediction needs only the saved file.
    records.resize(kSavedStep);
    Editor editor(files);
    Prediction prediction;
    for (const std::string& record : records) {
        const keys::ParsedKeys parsed = keys::ParseKeys(record);
        const Answer answer = parsed.ok() ? editor.Play(parsed.strokes) : Answer{parsed.error};
        if (!answer.ok()) {
            prediction.error = answer.error;
            // Stops at the first failed record, since the later ones build on its result. Within
            // one record Play still presses every key.
            break;
        }
    }
    if (prediction.ok()) {
        // The size is read back from the saved file rather than taken from the editor's own
        // reckoning, so the numbers describe what was really written.
        const jpeg::Measurement measured = files.Probe(saved);
        const std::uintmax_t bytes = fs::file_size(PathFromUtf8(saved), ec);
        if (!measured.ok()) {
            prediction.error = "cannot measure the result: " + measured.detail;
        } else if (ec) {
            prediction.error = "cannot measure the result: " + ec.message();
        } else {
            prediction.width = measured.width;
            prediction.height = measured.height;
            prediction.bytes = bytes;
            prediction.kept = editor.kept();
        }
    }
    // A prediction's file stays until the next one, so the window can show
    // the very picture a run would save.
    if (!prediction.ok())
        files.Remove(saved);
    return prediction;
}

}  // namespace pixcinch::editor
