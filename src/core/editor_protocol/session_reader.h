#pragma once

// Reading a --session editor's answers as its channel receives them: one
// line for each record sent, "ok" or "error: REASON". A launcher hands every
// byte it reads to the reader and ends the editor at the first failure: an
// answer nobody asked for, a line longer than kSessionLimits.maxBytes (read
// no further), a NUL, a control or reordering character, invalid UTF-8, or
// anything but the two answers. So an editor can never hold more of the
// window's memory than one line for each record still unanswered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"

namespace pixcinch::editor_protocol {

class SessionReader {
public:
    explicit SessionReader(std::size_t maxLineBytes = kSessionLimits.maxBytes)
        : m_maxLine(maxLineBytes) {}

    // A record has been sent: one more answer is due.
    void Asked() { ++m_due; }

    struct Read {
        // Each answer as the window may show it: "ok", or "error: " and the
        // reason as plain text.
        std::vector<std::string> answers;
        // Set when the editor broke the protocol; it is to be ended and
        // nothing it writes afterwards is read.
        std::optional<EditorFailure> failure;
    };
    Read Add(std::string_view bytes);

private:
    std::size_t m_maxLine;
    std::string m_pending;  // a line still without its end
    int m_due = 0;
    bool m_failed = false;
};

}  // namespace pixcinch::editor_protocol
