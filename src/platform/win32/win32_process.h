#pragma once

// Starting programs on Windows: with an argument list, never a shell string,
// and the editor with pipes for its standard input and output.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/editor_channel.h"
#include "core/platform/editor_runner.h"
#include "core/platform/launcher.h"
#include "core/platform/status.h"

namespace pixcinch::win32 {

// One argument as the C runtime and CommandLineToArgvW read it back: quoted
// when it is empty or holds blanks or quotes, backslashes doubled before a
// quote.
std::wstring QuoteArgument(const std::wstring& argument);

// The command line for a program and its arguments, each quoted.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program with its arguments in a normal window and returns at
// once without waiting for it.
class Win32Launcher final : public ProgramLauncher {
public:
    Status LaunchProgram(const std::string& program,
                         const std::vector<std::string>& arguments = {}) override;
    // Explorer from the Windows folder, with the folder as its one argument.
    Status OpenFolder(const std::string& folder) override;
};

// A running editor that takes keystroke records on its standard input and
// answers each with one line on its standard output. Its answers are read on
// a thread of the channel's own and handed over on the caller's thread by
// DeliverPending(), so the handlers run on the event thread as every other
// handler does; WhenPending() is called from the reading thread to ask for
// that (a posted window message, for example).
class EditorChannel : public pixcinch::EditorChannel {
public:
    // Calls the handlers for everything the editor said since the last call.
    virtual void DeliverPending() = 0;
    // Set before anything can arrive, that is before the first Send.
    virtual void WhenPending(std::function<void()> wake) = 0;
};

// How much of a session's answers the channel holds before the window has
// read them: a longer line, or more lines waiting, ends the editor with
// `ended` as how it ended.
struct ChannelLimits {
    std::size_t maxLineBytes = 8192;  // line end included
    std::size_t maxWaitingLines = 64;
    std::string ended = "its answer was far too long, so it was stopped";
};

// Starts the editor program as a child process with no window of its own;
// keystrokes reach it through its standard input only.
class PipeEditorLauncher {
public:
    explicit PipeEditorLauncher(std::string program, ChannelLimits limits = {})
        : m_program(std::move(program)), m_limits(std::move(limits)) {}
    // Starts it with its arguments (core/editor_protocol/editor_modes.h), locked
    // down (win32_sandboxed_process.h): it may write in `workFolder` only.
    // Each answer reaches the handler as the editor wrote it, without its line feed.
    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::vector<std::string>& arguments,
                                                       const std::string& workFolder);

private:
    std::string m_program;
    ChannelLimits m_limits;
};

struct FinishedEditor {
    std::string output;       // at most the limit asked for
    unsigned long code = 0;   // from 0xC0000000: the system's report of a crash
    bool timedOut = false;    // ended at the deadline
    bool overflowed = false;  // ended for writing more than the limit
};

// Runs the editor locked down for one answer: its input empty, its
// diagnostics dropped, ended at the deadline or as soon as it writes more
// than the limit. `started`, if given, is told the process once it runs (to
// end it early from another thread). Safe from any thread.
Result<FinishedEditor> RunEditorToEnd(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      unsigned long timeoutMs, std::size_t outputLimit,
                                      std::function<bool(void* process)> started = nullptr);

// Starts the first of the candidate programs that exists, locked down
// (win32_sandboxed_process.h), its input and output on pipes, its
// diagnostics dropped. A read past its deadline ends the editor. Safe from
// any thread.
class PipeEditorRunner final : public EditorRunner {
public:
    explicit PipeEditorRunner(std::vector<std::string> candidates)
        : m_candidates(std::move(candidates)) {}
    Result<std::unique_ptr<RunningEditor>> Start(
        const std::vector<std::string>& arguments) override;

private:
    std::vector<std::string> m_candidates;
};

}  // namespace pixcinch::win32
