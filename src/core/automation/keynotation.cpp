/*
 * Turns keystroke notation into a list of strokes, and offers the ways back to text. ParseKeys
 * first decodes the UTF-8 into code points, then hands them to a Parser that walks them once from
 * left to right, keeping the modifiers that wait for a key and a stack of open groups. The first
 * problem ends the parse, and the caller gets its reason and position with no strokes.
 * EscapeLiteral prepares plain text for that parser, while PlainText and Describe work on finished
 * strokes.
 */
#include "core/automation/keynotation.h"

#include <array>
#include <optional>
#include <utility>

namespace pixcinch::keys {
namespace {

// The parser itself gives "[" and "]" no meaning, so "{[}" and "[" produce the same stroke. The
// other characters here would change meaning or be refused if EscapeLiteral left them bare.
constexpr std::string_view kSpecials = "+^%~(){}[]";

// Several spellings may share one key, and their order then matters: KeyName takes the first, so
// both "{ESC}" and "{ESCAPE}" are described as "ESC".
struct NamedKey {
    std::string_view name;
    Key key;
};

// Upper-case spellings; lookups upper-case the braced name first.
constexpr std::array kNamedKeys = {
    NamedKey{"ENTER", Key::Enter},
    NamedKey{"TAB", Key::Tab},
    NamedKey{"ESC", Key::Escape},
    NamedKey{"ESCAPE", Key::Escape},
    NamedKey{"BACKSPACE", Key::Backspace},
    NamedKey{"BS", Key::Backspace},
    NamedKey{"BKSP", Key::Backspace},
    NamedKey{"DELETE", Key::Delete},
    NamedKey{"DEL", Key::Delete},
    NamedKey{"INSERT", Key::Insert},
    NamedKey{"INS", Key::Insert},
    NamedKey{"HOME", Key::Home},
    NamedKey{"END", Key::End},
    NamedKey{"PGUP", Key::PageUp},
    NamedKey{"PGDN", Key::PageDown},
    NamedKey{"UP", Key::Up},
    NamedKey{"DOWN", Key::Down},
    NamedKey{"LEFT", Key::Left},
    NamedKey{"RIGHT", Key::Right},
    NamedKey{"F1", Key::F1},
    NamedKey{"F2", Key::F2},
    NamedKey{"F3", Key::F3},
    NamedKey{"F4", Key::F4},
    NamedKey{"F5", Key::F5},
    NamedKey{"F6", Key::F6},
    NamedKey{"F7", Key::F7},
    NamedKey{"F8", Key::F8},
    NamedKey{"F9", Key::F9},
    NamedKey{"F10", Key::F10},
    NamedKey{"F11", Key::F11},
    NamedKey{"F12", Key::F12},
    NamedKey{"F13", Key::F13},
    NamedKey{"F14", Key::F14},
    NamedKey{"F15", Key::F15},
    NamedKey{"F16", Key::F16},
    NamedKey{"BREAK", Key::Break},
    NamedKey{"CAPSLOCK", Key::CapsLock},
    NamedKey{"NUMLOCK", Key::NumLock},
    NamedKey{"SCROLLLOCK", Key::ScrollLock},
    NamedKey{"PRTSC", Key::PrintScreen},
    NamedKey{"HELP", Key::Help},
};

// The name Describe uses: the first spelling in the table.
std::string_view KeyName(Key key) {
    for (const auto& named : kNamedKeys) {
        if (named.key == key) {
            return named.name;
        }
    }
    // Key::Character has no row in the table and ends here; Describe handles it before asking. A
    // new Key added without a row would also show as "?".
    return "?";
}

// Expects the name without braces and without its repeat count. Upper-casing is done by hand for
// ASCII letters, so the result doesn't depend on the locale: "PgUp" becomes "PGUP" and matches.
std::optional<Key> LookUpKey(std::u32string_view name) {
    std::string upper;
    for (char32_t c : name) {
        // Must come before the narrowing cast below, which could otherwise turn a wider character
        // into an ASCII letter and match a key by accident.
        if (c > 0x7f) {
            return std::nullopt;
        }
        char ascii = static_cast<char>(c);
        upper += (ascii >= 'a' && ascii <= 'z') ? static_cast<char>(ascii - 'a' + 'A') : ascii;
    }
    for (const auto& named : kNamedKeys) {
        if (named.name == upper) {
            return named.key;
        }
    }
    return std::nullopt;
}

// Strict UTF-8: overlong forms, surrogates and code points above U+10FFFF are
// refused, so a refused byte can never be typed as some other character.
std::optional<std::u32string> DecodeUtf8(std::string_view in, std::string& error) {
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto lead = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs a sequence of this length. A smaller result means an
        // overlong form: the bytes C0 80 decode to 0, below the 0x80 set for two bytes, and are
        // refused.
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1, cp = lead & 0x1f, minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2, cp = lead & 0x0f, minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            error = "invalid UTF-8 at byte " + std::to_string(i + 1);
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so the loop below can't run past the
        // end. Three bytes starting at index 4 need a size of at least 7.
        if (i + extra >= in.size() && extra > 0) {
            error = "invalid UTF-8 at byte " + std::to_string(i + 1) + " (truncated sequence)";
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xc0) != 0x80) {
                error = "invalid UTF-8 at byte " + std::to_string(i + 1);
                return std::nullopt;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82
            // to 0x20AC.
            cp = (cp << 6) | (next & 0x3f);
        }
        if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            error = "invalid UTF-8 at byte " + std::to_string(i + 1);
            return std::nullopt;
        }
        out += cp;
        i += 1 + extra;
    }
    return out;
}

// Used both for modifiers waiting for the next key and for those a group applies. Combining only
// adds flags, so an inner group can't switch off what an outer one holds.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    bool any() const { return shift || ctrl || alt; }
    Modifiers operator|(const Modifiers& other) const {
        return {shift || other.shift, ctrl || other.ctrl, alt || other.alt};
    }
};

// Parses one text and is then used up, because Run moves the strokes out. It keeps only a view, so
// the decoded string must outlive it. As an example, "^(a+b)c" gives Ctrl+a, then Ctrl+Shift+b,
// then a plain c.
class Parser {
public:
    explicit Parser(std::u32string_view text) : text_(text) {}

    ParsedKeys Run() {
        ParsedKeys result;
        for (pos_ = 0; pos_ < text_.size() && error_.empty();) {
            Step();
        }
        // These checks need the whole text: only at the end is it certain that no key or ")"
        // follows. The position reported is one past the last character.
        if (error_.empty() && pending_.any()) {
            Fail("a modifier at the end has no key after it");
        }
        if (error_.empty() && !groups_.empty()) {
            Fail("a group opened with \"(\" is never closed");
        }
        if (!error_.empty()) {
            result.error = std::move(error_);
            return result;
        }
        result.strokes = std::move(strokes_);
        return result;
    }

private:
    struct Group {
        Modifiers modifiers;  // in force for every key inside
        // The stroke count when the group opened; CloseGroup compares it with the count at ")" to
        // see whether anything was typed inside.
        std::size_t firstStroke;
        bool modified;  // opened right after a modifier
    };

    // Handles one element and moves pos_ past it. A branch that fails may leave pos_ where it is,
    // because Run stops as soon as an error is set. Repeating a modifier has no further effect:
    // "++a" equals "+a".
    void Step() {
        const char32_t c = text_[pos_];
        switch (c) {
            case U'+':
                pending_.shift = true, ++pos_;
                return;
            case U'^':
                pending_.ctrl = true, ++pos_;
                return;
            case U'%':
                pending_.alt = true, ++pos_;
                return;
            case U'(':
                // The group stores the outer group's modifiers merged with the pending ones, so
                // Inherited needs to look only at the innermost group. The pending ones are then
                // cleared, as they now belong to the group and not just to its first key.
                groups_.push_back({Inherited() | pending_, strokes_.size(), pending_.any()});
                pending_ = {};
                ++pos_;
                return;
            case U')':
                CloseGroup();
                return;
            case U'~':
                Emit(Key::Enter, 0, 1), ++pos_;
                return;
            case U'{':
                Braced();
                return;
            case U'}':
                Fail("\"}\" without a matching \"{\"");
                return;
            default:
                Emit(Key::Character, c, 1), ++pos_;
                return;
        }
    }

    void CloseGroup() {
        if (pending_.any()) {
            Fail("a modifier before \")\" has no key after it");
            return;
        }
        if (groups_.empty()) {
            Fail("\")\" without a matching \"(\"");
            return;
        }
        const Group group = groups_.back();
        groups_.pop_back();
        // "+()" is refused because its Shift would reach no key, while a bare "()" is accepted and
        // types nothing.
        if (group.modified && strokes_.size() == group.firstStroke) {
            Fail("a modifier applies to an empty group \"()\"");
            return;
        }
        ++pos_;
    }

    // "{" name [" " count] "}". The first character inside may itself be "}",
    // so "{}}" is a literal closing brace.
    void Braced() {
        const std::size_t open = pos_;
        if (open + 1 >= text_.size()) {
            Fail("\"{\" is never closed");
            return;
        }
        // In "{}}" the search starts after the first "}", so the second one closes and the content
        // is "}". In "{}" nothing is left to find, which is reported as empty braces.
        const std::size_t searchFrom = text_[open + 1] == U'}' ? open + 2 : open + 1;
        const std::size_t close = text_.find(U'}', searchFrom);
        if (close == std::u32string_view::npos) {
            Fail(text_[open + 1] == U'}' ? "empty braces \"{}\"" : "\"{\" is never closed");
            return;
        }
        std::u32string_view content = text_.substr(open + 1, close - open - 1);
        int count = 1;
        const std::size_t space = content.rfind(U' ');
        // A space counts as the separator only when something stands before it. "{ }" therefore
        // types a space, and "{  3}" types three: the last space splits off the 3 and leaves one
        // space as content.
        if (content.size() > 1 && space != std::u32string_view::npos && space > 0) {
            const std::u32string_view digits = content.substr(space + 1);
            if (!ParseCount(digits, count)) {
                return;
            }
            content = content.substr(0, space);
        }
        // One character is taken literally, special or not; anything longer has to be a known key
        // name.
        if (content.size() == 1) {
            Emit(Key::Character, content[0], count);
        } else if (const auto key = LookUpKey(content)) {
            Emit(*key, 0, count);
        } else {
            std::string name;
            for (char32_t c : content) {
                AppendUtf8(name, c);
            }
            Fail("unknown key name \"{" + name + "}\"");
            return;
        }
        pos_ = close + 1;
    }

    // Reads the digits after the space, at least one. Zero is accepted and makes Emit add no
    // strokes. On failure, count keeps its old value.
    bool ParseCount(std::u32string_view digits, int& count) {
        if (digits.empty()) {
            Fail("missing repeat count after the space");
            return false;
        }
        long long value = 0;
        for (char32_t c : digits) {
            if (c < U'0' || c > U'9') {
                Fail("bad repeat count (whole number expected)");
                return false;
            }
            value = value * 10 + (c - U'0');
            // Tested after each digit, so value stays small however long the digit string is and
            // can't overflow.
            if (value > kMaxRepeat) {
                Fail("repeat count above " + std::to_string(kMaxRepeat));
                return false;
            }
        }
        count = static_cast<int>(value);
        return true;
    }

    Modifiers Inherited() const { return groups_.empty() ? Modifiers{} : groups_.back().modifiers; }

    // Adds count equal strokes. The pending modifiers cover all the repeats and are then spent:
    // "+{x 3}" gives Shift+x three times, and the key after it is unshifted.
    void Emit(Key key, char32_t character, int count) {
        // Tested before anything is added, so the list never grows past the limit, even when many
        // short repeats add up.
        if (strokes_.size() + static_cast<std::size_t>(count) > kMaxStrokes) {
            Fail("more than " + std::to_string(kMaxStrokes) + " keystrokes");
            return;
        }
        const Modifiers mods = Inherited() | pending_;
        pending_ = {};
        for (int i = 0; i < count; ++i) {
            strokes_.push_back({key, character, mods.shift, mods.ctrl, mods.alt});
        }
    }

    // Keeps the first reason only. pos_ is still at the start of the element being read, so an
    // error inside braces points at their "{".
    void Fail(std::string reason) {
        if (error_.empty()) {
            error_ = std::move(reason) + " (at character " + std::to_string(pos_ + 1) + ")";
        }
    }

    std::u32string_view text_;
    std::size_t pos_ = 0;
    Modifiers pending_;
    std::vector<Group> groups_;
    std::vector<KeyStroke> strokes_;
    std::string error_;
};

}  // namespace

// Expects a valid code point, as DecodeUtf8 delivers; surrogates and values above U+10FFFF aren't
// checked here. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

ParsedKeys ParseKeys(std::string_view utf8) {
    std::string error;
    const auto text = DecodeUtf8(utf8, error);
    if (!text) {
        return {{}, error};
    }
    return Parser(*text).Run();
}

// For example, "a+b" becomes "a{+}b", which ParseKeys reads as three plain strokes.
std::string EscapeLiteral(std::string_view utf8) {
    // Byte-wise is safe: every special is ASCII, and UTF-8 continuation bytes
    // never fall in the ASCII range.
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 4);
    for (char c : utf8) {
        if (kSpecials.find(c) != std::string_view::npos) {
            out += '{';
            out += c;
            out += '}';
        } else {
            out += c;
        }
    }
    return out;
}

// One modified or named key discards the text gathered so far, so a caller never gets half of it.
// An empty list succeeds with empty text, which is why ok has to be checked and not the text.
TypedText PlainText(const std::vector<KeyStroke>& strokes) {
    TypedText typed;
    for (const auto& stroke : strokes) {
        if (stroke.key != Key::Character || stroke.shift || stroke.ctrl || stroke.alt) {
            return {};
        }
        AppendUtf8(typed.text, stroke.character);
    }
    typed.ok = true;
    return typed;
}

// The modifier order is fixed as Ctrl, Alt, Shift, whatever order the notation used.
std::string Describe(const KeyStroke& stroke) {
    std::string out;
    if (stroke.ctrl) {
        out += "Ctrl+";
    }
    if (stroke.alt) {
        out += "Alt+";
    }
    if (stroke.shift) {
        out += "Shift+";
    }
    // Control characters would be invisible in a message, so they appear by number: 0x1B gives
    // "U+001B". A space is spelled out for the same reason.
    if (stroke.key != Key::Character) {
        out += KeyName(stroke.key);
    } else if (stroke.character < 0x20 || stroke.character == 0x7f) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "U+00";
        out += kHex[(stroke.character >> 4) & 0xf];
        out += kHex[stroke.character & 0xf];
    } else if (stroke.character == U' ') {
        out += "Space";
    } else {
        AppendUtf8(out, stroke.character);
    }
    return out;
}

}  // namespace pixcinch::keys
