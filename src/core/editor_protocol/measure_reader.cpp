// Checking and reading the measuring editor's one-line answer.

#include "core/editor_protocol/measure_reader.h"

#include <cctype>
#include <string_view>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/one_answer.h"
#include "core/platform/shown_name.h"

namespace pixcinch::editor_protocol {
namespace {

// Checks the measuring editor's one-line answer and turns it into a picture size or a failure
// worded for the window. ReadMeasureAnswer first requires a single line within the byte limit,
// then its opening word picks the path: "size " leads to two strictly read numbers, "refused " to
// a table lookup and an optional detail. Whatever fits neither form gets one shared failure. Of
// the editor's own text, only the detail is ever shown, after PlainText.
struct Kind {
    std::string_view word;  // as the editor names it
    const char* words;      // as the window tells it
};

constexpr Kind kKinds[] = {
    {"missing", "The file does not exist."},
    {"unreadable", "The file cannot be read."},
    {"empty", "The file is empty."},
    {"not-jpeg", "The file is not a JPEG picture."},
    {"unsupported", "The file is a kind of JPEG picture that this program cannot read."},
    {"damaged", "The picture is damaged."},
    {"too-large", "The picture has too many pixels to handle safely."},
    {"other", "The picture cannot be measured."},
};

const Kind* KindNamed(std::string_view word) {
    for (const Kind& kind : kKinds) {
        if (kind.word == word)
            return &kind;
    }
    return nullptr;
}

// Used for comparing only: case and trailing full stops are dropped, so the detail "the file is
// empty" matches the table's sentence and is not shown twice.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    while (!lower.empty() && lower.back() == '.')
        lower.pop_back();
    return lower;
}

// The window's words for the kind, then what the editor found, as plain text
// and only where it says more.
std::string Reason(const Kind& kind, std::string_view detail) {
    std::string reason = kind.words;
    std::string plain = PlainText(detail, kMaxShownDetail);
    if (plain.empty() || Lower(plain) == Lower(kind.words))
        return reason;
    // A first byte of 128 or more belongs to a multi-byte UTF-8 character, which changing one byte
    // could break.
    if (static_cast<unsigned char>(plain[0]) < 128)
        plain[0] = char(std::toupper(static_cast<unsigned char>(plain[0])));
    if (plain.back() != '.')
        plain += '.';
    return reason + "\n\nDetails: " + plain;
}

// Plain decimal digits, no sign or leading zero, within 1..kMaxPictureSide.
bool ReadSide(std::string_view digits, int& side) {
    if (digits.empty() || digits.size() > 5 || digits[0] == '0')
        return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Set even when the value is above the limit, so callers must go by the return value. At most
    // five digits were read, so the sum stayed within int.
    side = value;
    return value <= kMaxPictureSide;
}

std::optional<PictureSize> ReadSize(std::string_view numbers) {
    const std::size_t blank = numbers.find(' ');
    PictureSize size;
    // The split is at the first blank; a second one ends up in the height's text and fails there,
    // so "1600 1067 " is refused.
    if (blank == std::string_view::npos || !ReadSide(numbers.substr(0, blank), size.width) ||
        !ReadSide(numbers.substr(blank + 1), size.height))
        return std::nullopt;
    return size;
}

}  // namespace

Status MeasureFailure(const std::string& path, const std::string& reason) {
    return Status::Failure("\"" + ShownName(path) + "\" cannot be measured.\n\n" + reason);
}

Result<PictureSize> ReadMeasureAnswer(const std::string& path, const std::string& answer) {
    const Status malformed =
        MeasureFailure(path,
                       "The program that reads pictures gave an answer that makes no sense, so the "
                       "picture was not measured. The picture may have been made to attack this "
                       "program.");
    const std::optional<std::string_view> line = OneLine(answer);
    // The limit applies to the whole answer, line end included, not just to the line.
    if (!line || answer.size() > kMeasureLimits.maxBytes)
        return malformed;
    if (line->starts_with("size ")) {
        const std::optional<PictureSize> size = ReadSize(line->substr(5));
        if (!size)
            return malformed;
        return *size;
    }
    if (line->starts_with("refused ")) {
        const std::string_view rest = line->substr(8);
        const std::size_t blank = rest.find(' ');
        // Without a blank, substr takes the whole rest, so "refused empty" is valid. "refused
        // damaged bad marker" gives the kind "damaged" and ends in "Details: Bad marker."
        const Kind* kind = KindNamed(rest.substr(0, blank));
        if (kind == nullptr)
            return malformed;
        // The missing blank needs its own branch: npos + 1 wraps to 0 and would repeat the kind's
        // word as the detail.
        const std::string_view detail =
            blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        return MeasureFailure(path, Reason(*kind, detail));
    }
    return malformed;
}

}  // namespace pixcinch::editor_protocol
