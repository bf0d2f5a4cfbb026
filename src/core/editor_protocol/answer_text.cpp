// Checking and cleaning the editor's texts before a window shows them.

#include "core/editor_protocol/answer_text.h"

namespace pixcinch::editor_protocol {
namespace {

// The code point at `i` and its length in bytes; length 0 for invalid UTF-8.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded DecodeAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return {};
    if (i + length > text.size())
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

// Characters that could end a line, drive a terminal, or make the words
// around them read in another order than they are stored.
bool Hidden(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           code == 0x061C || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Removes the last whole character: its continuation bytes, then its lead.
void PopCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        if (d.length == 0)
            return false;
        i += d.length;
    }
    return true;
}

bool HasHiddenCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        if (d.length == 0 || Hidden(d.code))
            return true;
        i += d.length;
    }
    return false;
}

std::string PlainText(std::string_view text, std::size_t maxBytes) {
    static constexpr std::string_view kEllipsis = "...";
    std::string plain;
    bool cut = false;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        const std::size_t length = d.length == 0 ? 1 : d.length;
        const std::string_view character = text.substr(i, length);
        i += length;
        const bool blank = d.code == ' ' || d.code == '\t';
        if (d.length == 0 || (Hidden(d.code) && !blank))
            continue;
        if (blank && (plain.empty() || plain.back() == ' '))
            continue;
        if (plain.size() + length > maxBytes) {
            cut = true;
            break;
        }
        plain += blank ? std::string_view(" ") : character;
    }
    if (cut) {
        // Room for the mark, taken back a whole character at a time.
        while (!plain.empty() && plain.size() + kEllipsis.size() > maxBytes)
            PopCharacter(plain);
        plain += kEllipsis;
    }
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    return plain;
}

}  // namespace pixcinch::editor_protocol
