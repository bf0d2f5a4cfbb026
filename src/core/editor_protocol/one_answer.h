#pragma once

// Collecting the one answer of --measure, --predict or --sandbox-report. A
// launcher hands every byte it reads to an AnswerBuffer and ends the editor
// as soon as it refuses more; once the editor has ended (or been ended), the
// outcome gives the answer's one line or why there is none.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/status.h"

namespace pixcinch::editor_protocol {

// What the editor wrote, never more than the mode allows.
class AnswerBuffer {
public:
    explicit AnswerBuffer(const AnswerLimits& limits) : m_limit(limits.maxBytes) {}
    // Keeps the bytes; false once the answer is longer than it may be (the
    // excess is not kept), and the editor is to be ended.
    bool Add(std::string_view bytes);
    bool Overflowed() const { return m_overflowed; }
    const std::string& Text() const { return m_text; }

private:
    std::size_t m_limit;
    std::string m_text;
    bool m_overflowed = false;
};

// How a one-answer editor ended, as its launcher saw it.
struct EditorOutcome {
    std::string output;       // what it wrote, at most the mode's cap
    bool overflowed = false;  // it wrote more and was ended for it
    bool timedOut = false;    // ended at the deadline
    bool crashed = false;     // ended by a signal or the system's report of a crash
    int exitCode = 0;         // when it ended by itself
};

// What the editor wrote, for the mode's reader; or the window's words for why
// there is nothing to read (too much, too late, a crash, nothing at all).
Result<std::string> AnswerOf(const EditorOutcome& outcome);

// The answer's one line without its line end, when the answer is exactly
// one line of valid UTF-8 ending in a line feed, with no control character
// (no NUL, no second line) nor reordering character in it; else nothing.
std::optional<std::string_view> OneLine(std::string_view answer);

}  // namespace pixcinch::editor_protocol
