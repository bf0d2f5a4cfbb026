// Checking and reading the measuring editor's one-line answer.

#include "core/report/measure_answer.h"

#include <cctype>
#include <string_view>

#include "core/platform/shown_name.h"
#include "core/report/size_report.h"

namespace pixcinch {
namespace {

// The plain words for a refusal whose reason the editor did not give.
std::string DefaultReason(std::string_view kind) {
    // Each kind in KnownKind's list has its sentence here except "other", which falls through to
    // the general one at the end.
    if (kind == "missing")
        return "The file does not exist.";
    if (kind == "unreadable")
        return "The file cannot be read.";
    if (kind == "empty")
        return "The file is empty.";
    if (kind == "not-jpeg")
        return "The file is not a JPEG picture.";
    if (kind == "unsupported")
        return "The file is a kind of JPEG picture that this program cannot read.";
    if (kind == "damaged")
        return "The picture is damaged.";
    if (kind == "too-large")
        return "The picture has too many pixels to handle safely.";
    return "The picture cannot be measured.";
}

bool KnownKind(std::string_view kind) {
    // The match is exact and minds case, so "Missing" or an empty kind is unknown and
    // ReadMeasureAnswer turns the answer away as malformed.
    for (const char* known : {"missing", "unreadable", "empty", "not-jpeg", "unsupported",
                              "damaged", "too-large", "other"}) {
        if (kind == known)
            return true;
    }
    return false;
}

// One sentence: the editor's reason with a capital and a full stop.
std::string Sentence(std::string detail) {
    // The detail must not be empty, which ReadMeasureAnswer checks before calling. Only an ASCII
    // first byte is raised: changing the lead byte of a longer UTF-8 character would break that
    // character.
    if (static_cast<unsigned char>(detail[0]) < 128)
        detail[0] = char(std::toupper(static_cast<unsigned char>(detail[0])));
    return detail + '.';
}

// Plain decimal digits, no sign or leading zero, within 1..kMaxPictureSide.
bool ReadSide(std::string_view digits, int& side) {
    // Five digits at most keep the sum at or below 99999, so the int cannot overflow, and refusing
    // a leading 0 also refuses a side of zero. "70000" passes this test and the loop, and fails
    // only against kMaxPictureSide.
    if (digits.empty() || digits.size() > 5 || digits[0] == '0')
        return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    side = value;
    return value <= kMaxPictureSide;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: without it the bytes of accented letters would be
        // negative and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

Status Refusal(const std::string& path, const std::string& reason) {
    return Status::Failure("\"" + ShownName(path) + "\" cannot be measured.\n\n" + reason);
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Leads start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms; that is
            // why the overlong test below needs no case for length 2.
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads the following bytes without checking the end
        // again.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

Result<PictureSize> ReadMeasureAnswer(const std::string& path, const std::string& answer) {
    const Status malformed =
        Refusal(path,
                "The program that reads pictures gave an answer that makes no sense, so the "
                "picture was not measured. The picture may have been made to attack this program.");
    std::string_view line = answer;
    // One closing line break is allowed and does not count towards the length. A second one stays
    // in the line and is refused as a control character.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (line.size() > kMaxMeasureAnswer || HasControlCharacter(line) || !IsValidUtf8(answer))
        return malformed;

    if (line.substr(0, 5) == "size ") {
        const std::string_view numbers = line.substr(5);
        const std::size_t blank = numbers.find(' ');
        PictureSize size;
        // "size 1600 1067" splits at the first blank into "1600" and "1067". A third number would
        // leave a blank in the second part, which ReadSide refuses as not a digit.
        if (blank == std::string_view::npos || !ReadSide(numbers.substr(0, blank), size.width) ||
            !ReadSide(numbers.substr(blank + 1), size.height))
            return malformed;
        return size;
    }
    if (line.substr(0, 8) == "refused ") {
        const std::string_view rest = line.substr(8);
        const std::size_t blank = rest.find(' ');
        // Without a blank the position is npos and substr takes the whole rest, so "refused
        // damaged" gives the kind "damaged", an empty detail and the default words.
        const std::string_view kind = rest.substr(0, blank);
        if (!KnownKind(kind))
            return malformed;
        const std::string detail =
            blank == std::string_view::npos ? std::string() : std::string(rest.substr(blank + 1));
        return Refusal(path, detail.empty() ? DefaultReason(kind) : Sentence(detail));
    }
    return malformed;
}

}  // namespace pixcinch
