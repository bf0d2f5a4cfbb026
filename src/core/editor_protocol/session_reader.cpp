// A session's answers, line by line, each checked before it is passed on.

#include "core/editor_protocol/session_reader.h"

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/measure_reader.h"
#include "core/editor_protocol/one_answer.h"

namespace pixcinch::editor_protocol {
namespace {

// The answer as the window passes it on, or nothing for a line that breaks
// the protocol.
std::optional<std::string> Checked(std::string_view answer) {
    const std::optional<std::string_view> line = OneLine(answer);
    if (!line)
        return std::nullopt;
    if (*line == "ok")
        return std::string("ok");
    if (line->starts_with("error: "))
        return "error: " + PlainText(line->substr(7), kMaxShownDetail);
    return std::nullopt;
}

}  // namespace

SessionReader::Read SessionReader::Add(std::string_view bytes) {
    Read read;
    if (m_failed)
        return read;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
        if (taken > m_maxLine - m_pending.size()) {
            read.failure = EditorFailure::TooMuchOutput;
            break;
        }
        m_pending.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (end == std::string_view::npos)
            break;
        const std::optional<std::string> answer = Checked(m_pending);
        m_pending.clear();
        if (!answer || m_due == 0) {
            read.failure = EditorFailure::Malformed;
            break;
        }
        --m_due;
        read.answers.push_back(*answer);
    }
    m_failed = read.failure.has_value();
    if (m_failed)
        m_pending.clear();
    return read;
}

}  // namespace pixcinch::editor_protocol
