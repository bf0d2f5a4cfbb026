// Checking and reading the predicting editor's one-line answer.

#include "core/editor_protocol/predict_reader.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/measure_reader.h"
#include "core/editor_protocol/one_answer.h"

namespace pixcinch::editor_protocol {
namespace {

// Plain decimal digits, no sign or leading zero, within 1..largest.
std::optional<std::int64_t> ReadNumber(std::string_view digits, std::int64_t largest) {
    if (digits.empty() || digits.size() > 18 || digits[0] == '0')
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > largest)
        return std::nullopt;
    return value;
}

// The next field up to a blank, taken off the front of the line.
std::string_view Field(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return field;
}

std::optional<PredictedRun> ReadRun(std::string_view line) {
    // Three fields, or four with what is kept, one blank between each and
    // nothing else. Three are an older editor's, which said nothing of the
    // details: they are not read as "none kept".
    const auto blanks = std::count(line.begin(), line.end(), ' ');
    if (blanks != 2 && blanks != 3)
        return std::nullopt;
    const auto width = ReadNumber(Field(line), kMaxPictureSide);
    const auto height = ReadNumber(Field(line), kMaxPictureSide);
    const auto bytes = ReadNumber(Field(line), kMaxPredictedBytes);
    std::optional<KeptDetails> kept;
    if (blanks == 3) {
        kept = ParseKeptField(Field(line));
        if (!kept)
            return std::nullopt;
    }
    if (!width || !height || !bytes || !line.empty())
        return std::nullopt;
    return PredictedRun{int(*width), int(*height), *bytes, kept};
}

std::string Refusal(std::string_view detail) {
    const std::string plain = PlainText(detail, kMaxShownDetail);
    std::string reason = "The program that reads pictures could not work out this run.";
    if (!plain.empty())
        reason += " Details: " + plain;
    return reason;
}

}  // namespace

Result<PredictedRun> ReadPredictAnswer(const std::string& answer) {
    const std::optional<std::string_view> line = OneLine(answer);
    if (!line || answer.size() > kPredictLimits.maxBytes)
        return Status::Failure(FailureText(EditorFailure::Malformed));
    if (line->starts_with("error: "))
        return Status::Failure(Refusal(line->substr(7)));
    const std::optional<PredictedRun> run = ReadRun(*line);
    if (!run)
        return Status::Failure(FailureText(EditorFailure::Malformed));
    return *run;
}

}  // namespace pixcinch::editor_protocol
