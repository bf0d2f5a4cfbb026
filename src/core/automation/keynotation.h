#pragma once

// The keystroke notation shared by the main program (which sends a script of
// keys) and the editor program (which receives them). Plain C++, no Qt.
//
//   "+" Shift, "^" Ctrl, "%" Alt  on the next key or on a group "+(abc)"
//   "{ENTER}", "{TAB 2}", "{x 3}"  named keys and repeat counts in braces
//   "{~}", "{+}", "{{}", "{}}" ... braced special characters are typed literally
//   "~"                           Enter
//   anything else (UTF-8)         typed as itself

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pixcinch::keys {

enum class Key {
    Character,  // the stroke types KeyStroke::character
    Enter,
    Tab,
    Escape,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    Break,
    CapsLock,
    NumLock,
    ScrollLock,
    PrintScreen,
    Help,
};

struct KeyStroke {
    Key key = Key::Character;
    char32_t character = 0;  // only when key == Key::Character
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    bool operator==(const KeyStroke&) const = default;
};

// A repeat count above this is refused: "{x 100000000}" is a typo or an
// attack, never a script.
inline constexpr int kMaxRepeat = 1000;

// No record may expand to more strokes than this, whatever its shape.
inline constexpr std::size_t kMaxStrokes = 100'000;

struct ParsedKeys {
    std::vector<KeyStroke> strokes;
    std::string error;  // why the notation was refused; empty when it was accepted
    bool ok() const { return error.empty(); }
};

ParsedKeys ParseKeys(std::string_view utf8);

// Writes text so that ParseKeys types exactly its characters, one stroke per
// code point, no modifier: every character special to the notation is braced.
// Invalid UTF-8 is passed through and makes ParseKeys fail, never mistype.
std::string EscapeLiteral(std::string_view utf8);

// The characters the strokes type, as UTF-8, when every stroke is a plain
// character without modifiers; empty with ok == false otherwise.
struct TypedText {
    std::string text;
    bool ok = false;
};
TypedText PlainText(const std::vector<KeyStroke>& strokes);

// Appends one code point to out as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// A readable name for a stroke ("Alt+F", "Shift+ENTER", "x"), for messages and test output.
std::string Describe(const KeyStroke& stroke);

}  // namespace pixcinch::keys
