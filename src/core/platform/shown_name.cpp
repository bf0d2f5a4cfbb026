#include "core/platform/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace pixcinch {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// One UTF-8 character at `at`: its code point and length, or length 0 when
// the bytes there are not one.
struct Decoded {
    char32_t point = 0;
    std::size_t length = 0;
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {};
    }
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode are not characters.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return {};
    return {point, length};
}

// Characters that are never drawn but change how the text around them reads.
bool Steers(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The blocks of the scripts written right to left (Hebrew, Arabic, Syriac,
// Thaana, N'Ko and their neighbours, their presentation forms, and the
// historic and newer ones beyond the first plane). A whole block is taken:
// isolating a name that did not need it costs nothing.
bool RightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF);
}

std::string Written(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "<U+%04X>", unsigned(c));
    return text;
}

}  // namespace

std::string ShownName(std::string_view name) {
    std::string shown;
    bool isolate = false;
    for (std::size_t at = 0; at < name.size();) {
        const Decoded one = DecodeAt(name, at);
        if (one.length == 0) {
            shown += name[at++];
            continue;
        }
        if (Steers(one.point))
            shown += Written(one.point);
        else
            shown.append(name.substr(at, one.length));
        isolate = isolate || RightToLeft(one.point);
        at += one.length;
    }
    if (!isolate)
        return shown;
    return std::string(kFirstStrongIsolate) + shown + std::string(kPopDirectionalIsolate);
}

}  // namespace pixcinch
