// The viewer's answers, read from a running editor within their limits.

#include "core/editor_protocol/view_answers.h"

#include <algorithm>
#include <optional>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/measure_reader.h"
#include "core/editor_protocol/one_answer.h"
#include "core/editor_protocol/pixel_answer.h"

namespace pixcinch::editor_protocol {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Takes one field off the front of the line: "800 600 0 0" gives 800 and leaves "600 0 0". Zero is
// decided here by the smallest value allowed; any other text is left to ParseSide.
std::optional<int> Number(std::string_view& line, int smallest) {
    const std::size_t blank = line.find(' ');
    const std::string field(line.substr(0, blank));
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (field == "0")
        return smallest == 0 ? std::optional<int>(0) : std::nullopt;
    return ParseSide(field);
}

Status Failure(EditorFailure failure) {
    return Status::Failure(FailureText(failure));
}

// A fixed point on the steady clock, which changes to the system's time do not move. Callers
// compute it once and pass it to each read.
RunningEditor::Deadline DeadlineOf(const AnswerLimits& limits) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMs);
}

}  // namespace

Result<ComparedSizes> ReadViewSizes(std::string_view line) {
    if (line.starts_with("error: ")) {
        const std::string plain = PlainText(line.substr(7), kMaxShownDetail);
        std::string text =
            "The program that reads pictures could not open this picture to compare.";
        if (!plain.empty())
            text += " Details: " + plain;
        return Status::Failure(text);
    }
    // Four blanks: one after "sizes" and three between the numbers, as in "sizes 800 600 400 300".
    // The count has to be checked here, because the Number calls below would leave a fifth field
    // unnoticed.
    if (!line.starts_with("sizes ") || std::count(line.begin(), line.end(), ' ') != 4)
        return Failure(EditorFailure::Malformed);
    line.remove_prefix(6);
    ComparedSizes sizes;
    // Each call takes the next field off the line, so the order of these declarations is the order
    // of the fields.
    const auto ow = Number(line, 1), oh = Number(line, 1);
    const auto rw = Number(line, 0), rh = Number(line, 0);
    // The second pair may be 0 0, but not half zero: "800 600 400 0" is refused.
    if (!ow || !oh || !rw || !rh || (*rw == 0) != (*rh == 0))
        return Failure(EditorFailure::Malformed);
    return ComparedSizes{*ow, *oh, *rw, *rh};
}

Result<RgbPicture> ReadPixelsFrom(RunningEditor& editor, int maxWidth, int maxHeight,
                                  const AnswerLimits& limits, bool toEnd, bool* editorRefused) {
    // Covers the rows and, with toEnd, the wait for the editor's end as well.
    const auto deadline = DeadlineOf(limits);
    PixelAnswerReader reader(maxWidth, maxHeight);
    std::string chunk;
    while (reader.state() == PixelAnswerReader::State::More) {
        chunk.clear();
        const RunningEditor::Got got = editor.Read(chunk, kChunk, deadline);
        if (got == RunningEditor::Got::Late)
            return Failure(EditorFailure::TimedOut);
        // The reader is still at More here, so Take() gives the failure for no answer.
        if (got == RunningEditor::Got::End)
            return reader.Take();  // short: no answer
        reader.Add(chunk);
    }
    if (reader.state() == PixelAnswerReader::State::Done && toEnd) {
        // Anything after the rows is surplus; the editor's end is due now.
        for (;;) {
            chunk.clear();
            // One byte is enough to prove a surplus. The reader, already Done, turns to Refused on
            // it, and Take() below then returns that refusal instead of the picture.
            const RunningEditor::Got got = editor.Read(chunk, 1, deadline);
            if (got == RunningEditor::Got::End)
                break;
            if (got == RunningEditor::Got::Late)
                return Failure(EditorFailure::TimedOut);
            if (reader.Add(chunk) != PixelAnswerReader::State::Done)
                break;
        }
    }
    // Reached only when the answer was complete or refused; the early returns above leave the
    // caller's flag untouched.
    if (editorRefused)
        *editorRefused = reader.EditorRefused();
    return reader.Take();
}

Result<ComparedSizes> ReadSizesFrom(RunningEditor& editor, const AnswerLimits& limits,
                                    bool* editorRefused) {
    const auto deadline = DeadlineOf(limits);
    std::string answer;
    while (answer.empty() || answer.back() != '\n') {
        // Checked before the subtraction below, which therefore cannot wrap and always leaves at
        // least one byte to ask for.
        if (answer.size() >= limits.maxBytes)
            return Failure(EditorFailure::TooMuchOutput);
        // Reads add to the same string until its line end comes, so it is not cleared between
        // rounds as the pixel chunks are.
        const RunningEditor::Got got =
            editor.Read(answer, std::min(kChunk, limits.maxBytes - answer.size()), deadline);
        if (got == RunningEditor::Got::Late)
            return Failure(EditorFailure::TimedOut);
        // The editor ended before its line did; the part that came is not used.
        if (got == RunningEditor::Got::End)
            return Failure(EditorFailure::NoAnswer);
        // A line end before the last byte is a second answer nobody asked for.
        if (const std::size_t end = answer.find('\n');
            end != std::string::npos && end + 1 != answer.size())
            return Failure(EditorFailure::Malformed);
    }
    // The loop has already made sure of a single line feed at the end; this adds the checks for
    // valid UTF-8 and hidden characters.
    const std::optional<std::string_view> line = OneLine(answer);
    if (!line)
        return Failure(EditorFailure::Malformed);
    // True only for the editor's own error line. A malformed sizes line sets it to false, though
    // the result is a failure too.
    if (editorRefused)
        *editorRefused = line->starts_with("error: ");
    return ReadViewSizes(*line);
}

}  // namespace pixcinch::editor_protocol
