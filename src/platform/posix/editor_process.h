#pragma once

// Starting the locked-down editor from the window's side on POSIX systems:
// with an environment that holds nothing of the user's session (no display,
// no session bus, no agent sockets), no descriptor beyond its standard
// streams, and, for the one-answer commands, a deadline.

#include <string>
#include <vector>

#include "core/platform/editor_runner.h"
#include "core/platform/status.h"

namespace pixcinch::posix {

// The editor's whole environment, as "NAME=value" texts. Set at the start,
// not cleared by the editor itself: what a process was started with stays
// readable in its memory and in /proc/<pid>/environ.
std::vector<std::string> EditorEnvironment();

struct FinishedProgram {
    std::string output;   // its standard output, at most the limit asked for
    bool exited = false;  // ended by itself (else killed: a signal, the deadline or the limit)
    int code = -1;
    bool timedOut = false;
    bool overflowed = false;  // it wrote more than the limit and was killed for it
};

// Runs the program with its arguments (no shell) and waits for it to end,
// killing it at the deadline or as soon as it writes more than the limit
// (nothing beyond it is kept). Its input is empty and its diagnostics are
// dropped. Safe to call from any thread.
Result<FinishedProgram> RunToEnd(const std::string& program,
                                 const std::vector<std::string>& arguments, int timeoutMs,
                                 std::size_t outputLimit);

// Starts the first of the candidate programs that can be run, with the
// editor's environment, its input and output on pipes, its diagnostics
// dropped and no other descriptor. Safe to use from any thread.
class PosixEditorRunner final : public EditorRunner {
public:
    explicit PosixEditorRunner(std::vector<std::string> candidates)
        : m_candidates(std::move(candidates)) {}
    Result<std::unique_ptr<RunningEditor>> Start(
        const std::vector<std::string>& arguments) override;

private:
    std::vector<std::string> m_candidates;
};

}  // namespace pixcinch::posix
