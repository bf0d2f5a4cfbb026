// One answer, bounded, and its one line.

#include "core/editor_protocol/one_answer.h"

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_failure.h"

namespace pixcinch::editor_protocol {

bool AnswerBuffer::Add(std::string_view bytes) {
    if (m_overflowed)
        return false;
    // The kept text never grows past m_limit, so this subtraction cannot wrap. A chunk that does
    // not fit is dropped whole: with a limit of 10 and 8 bytes held, 2 more are kept and 3 more
    // keep none.
    if (bytes.size() > m_limit - m_text.size()) {
        m_overflowed = true;
        return false;
    }
    m_text.append(bytes);
    return true;
}

Result<std::string> AnswerOf(const EditorOutcome& outcome) {
    // The launcher's own reasons come first, because an editor ended for them may be reported as
    // crashed too.
    if (outcome.overflowed)
        return Status::Failure(FailureText(EditorFailure::TooMuchOutput));
    if (outcome.timedOut)
        return Status::Failure(FailureText(EditorFailure::TimedOut));
    if (outcome.crashed || outcome.output.empty())
        return Status::Failure(FailureText(EditorFailure::NoAnswer));
    return outcome.output;
}

std::optional<std::string_view> OneLine(std::string_view answer) {
    if (answer.empty() || answer.back() != '\n')
        return std::nullopt;
    const std::string_view line = answer.substr(0, answer.size() - 1);
    if (!IsValidUtf8(line) || HasHiddenCharacter(line))
        return std::nullopt;
    // A view into the caller's answer, which must outlive it.
    return line;
}

}  // namespace pixcinch::editor_protocol
