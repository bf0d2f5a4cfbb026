/*
 * Starts ordinary programs, and runs the image editor as a sandboxed child whose standard streams
 * are pipes or NUL. The editor can be held open as a channel whose reading thread queues answers
 * for DeliverPending(), run once with its whole output collected, or driven by blocking reads with
 * a deadline. All of these lean on one fact: ReadFile on a pipe blocks until bytes come or the
 * last write end closes. So our copies of the child's ends are closed right after the start, and a
 * stuck read is freed by ending the process.
 */
#include "platform/win32/win32_process.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_sandboxed_process.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {
namespace {

// Closes a handle on every path out of a function.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    // Lets a Win32 call store a handle here. What is already held is not closed, so use it on an
    // empty Handle, or to give a handle up by writing null through it.
    HANDLE* out() { return &m_handle; }
    void Close() {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, while an unused Handle holds null;
        // neither may reach CloseHandle. Resetting to null afterwards makes a second Close() do
        // nothing.
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// The reading thread fills m_lines and m_exit, and DeliverPending() empties them, both under
// m_mutex. Handlers run with the mutex free, so one may call Stop() without deadlock.
class PipeEditorChannel final : public EditorChannel {
public:
    explicit PipeEditorChannel(ChannelLimits limits) : m_limits(std::move(limits)) {}
    ~PipeEditorChannel() override { Stop(); }

    Status Start(const std::string& program, const std::vector<std::string>& arguments) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        Handle childInput, childOutput;
        if (!CreatePipe(childInput.out(), m_input.out(), &inheritable, 0) ||
            !CreatePipe(m_output.out(), childOutput.out(), &inheritable, 0))
            return Failure(program, LastErrorMessage());
        // Only the child's ends are handed down; ours stay with us, or the
        // child would hold its own input open and never see its end.
        SetHandleInformation(m_input.get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_output.get(), HANDLE_FLAG_INHERIT, 0);
        // Its diagnostics are of no use to the user; its answers say what failed.
        Handle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr));
        Result<SandboxedProcess> started =
            StartSandboxed(program, arguments, childInput.get(), childOutput.get(), nul.get());
        if (!started)
            return started.status();
        *m_process.out() = started->process.get();
        // The raw handle was copied to m_process before Take() empties the result. Releasing it
        // from m_sandbox then leaves one owner, so it is not closed twice.
        m_sandbox = started.Take();
        m_sandbox.process.release();  // owned by m_process
        // Closing our copies of the child's ends lets a read see the child end.
        childInput.Close();
        childOutput.Close();
        // Started last: the reader uses m_output and m_process without a lock, so both must be set
        // by now and stay open until Stop() has joined it.
        m_reader = std::thread([this] { ReadAnswers(); });
        return Status::Ok();
    }

    void Send(const std::string& record) override {
        const std::string line = record + "\n";
        DWORD written = 0;
        // A child that has gone shows as its exit, reported by the reader.
        WriteFile(m_input.get(), line.data(), DWORD(line.size()), &written, nullptr);
    }

    // The order matters. m_stopped is set first, so the reader queues nothing more; ending the
    // process then closes its end of the output pipe, which frees the reader's ReadFile; only then
    // can the join finish. A second call finds nothing left to do, which the destructor relies on.
    void Stop() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_lines.clear();
            m_exit.reset();
        }
        if (m_process.get() != nullptr && IsRunning()) {
            TerminateProcess(m_process.get(), 1);
            WaitForSingleObject(m_process.get(), 2000);
        }
        m_input.Close();
        if (m_reader.joinable())
            m_reader.join();
    }

    // A wait of zero milliseconds is a poll: a process handle is signalled once the process has
    // ended, so WAIT_TIMEOUT means it still runs.
    bool IsRunning() const override {
        return m_process.get() != nullptr &&
               WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT;
    }

    void DeliverPending() override {
        // Takes one item per turn and lets go of the lock before calling the handler. m_stopped is
        // tested again each turn, so a handler that calls Stop() also ends this loop. The exit is
        // looked at only when no line waits, so answers written before the end are delivered
        // first.
        for (;;) {
            std::string line;
            std::optional<std::string> exit;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopped)
                    return;
                if (!m_lines.empty()) {
                    line = std::move(m_lines.front());
                    m_lines.pop_front();
                } else if (m_exit) {
                    exit = std::move(m_exit);
                    m_exit.reset();
                } else {
                    return;
                }
            }
            if (exit) {
                Exited(*exit);
                return;
            }
            Answer(line);
        }
    }

    void WhenPending(std::function<void()> wake) override {
        // Lines queued before this call do not trigger the new callback; they wait for the next
        // Queue() or DeliverPending(). The callback runs on the reading thread, so it must not
        // call Stop(), which joins that thread.
        std::lock_guard lock(m_mutex);
        m_wake = std::move(wake);
    }

private:
    static Status Failure(const std::string& program, const std::string& why) {
        return Status::Failure("The image editor \"" + program + "\" could not be started: " + why);
    }

    // Runs on the reading thread until the child's output ends, or until it
    // writes more than the limits let the channel hold.
    void ReadAnswers() {
        // Holds the unfinished line between reads, since a read may stop anywhere. If "ok\nno"
        // arrives, "ok" is queued and "no" waits here for its line feed.
        std::string pending;
        char buffer[4096];
        DWORD got = 0;
        bool over = false;
        while (!over && ReadFile(m_output.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            for (std::string_view bytes(buffer, got); !bytes.empty() && !over;) {
                const std::size_t end = bytes.find('\n');
                const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
                // pending never exceeds maxLineBytes, so the subtraction cannot wrap. With a limit
                // of 8192 and 8190 bytes pending, "a\n" (2 bytes) still fits, while "ab\n" (3
                // bytes) sets over.
                over = taken > m_limits.maxLineBytes - pending.size();
                if (over)
                    break;
                pending.append(bytes.substr(0, taken));
                bytes.remove_prefix(taken);
                if (end == std::string_view::npos)
                    break;
                pending.pop_back();
                Queue([&] {
                    // The count is tested under the same lock as the push. With maxWaitingLines at
                    // 64, the 65th undelivered line is not stored and ends the session.
                    over = m_lines.size() >= m_limits.maxWaitingLines;
                    if (!over)
                        m_lines.push_back(std::move(pending));
                });
                // A moved-from string has no guaranteed content, and the line was not moved at all
                // if the channel had stopped, so the next line needs an explicit clear.
                pending.clear();
            }
        }
        // Nobody reads the pipe from here on, so an editor left running could block on a full pipe
        // and the wait below would never return.
        if (over)
            TerminateProcess(m_process.get(), 1);
        // The output can close a little before the process is gone, and until then
        // GetExitCodeProcess gives no final code.
        WaitForSingleObject(m_process.get(), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(m_process.get(), &code);
        // Exit codes from 0xC0000000 are the system's reports of a crash.
        const std::string how = over                  ? m_limits.ended
                                : code >= 0xC0000000u ? "the image editor stopped unexpectedly"
                                                      : "the image editor ended (exit code " +
                                                            std::to_string(code) + ")";
        Queue([&] { m_exit = how; });
    }

    template <typename Change>
    void Queue(Change change) {
        // The callback is copied under the lock but called after it is released, because m_mutex
        // is not recursive and a callback that entered DeliverPending() would lock it again.
        std::function<void()> wake;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            change();
            wake = m_wake;
        }
        if (wake)
            wake();
    }

    ChannelLimits m_limits;
    Handle m_process;
    SandboxedProcess m_sandbox;  // its job: closing it ends the editor
    Handle m_input;              // our end of the child's standard input
    Handle m_output;             // our end of the child's standard output
    std::thread m_reader;
    std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::optional<std::string> m_exit;
    std::function<void()> m_wake;
    bool m_stopped = false;
};

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Before the closing quote every backslash is doubled.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::wstring line = QuoteArgument(Widen(program));
    for (const std::string& argument : arguments)
        line += L" " + QuoteArgument(Widen(argument));
    return line;
}

Status Win32Launcher::LaunchProgram(const std::string& program,
                                    const std::vector<std::string>& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // A local, writable string, because CreateProcessW may modify the command line buffer it is
    // given.
    std::wstring commandLine = CommandLine(program, arguments);
    // The program's own path, never a search: "C:\Program Files\x.exe" must
    // not start "C:\Program.exe".
    if (!CreateProcessW(Widen(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started))
        return Status::Failure("\"" + program + "\" could not be started: " + LastErrorMessage());
    // Closing these handles does not end the program; it only gives up our references to it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return Status::Ok();
}

Status Win32Launcher::OpenFolder(const std::string& folder) {
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // Zero means failure. When the buffer is too small the call returns the size it needs, so a
    // length of MAX_PATH or more means the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return Status::Failure("the Windows folder could not be found");
    // A full path never starts with "/", so Explorer cannot take it for a switch.
    return LaunchProgram(Narrow(std::wstring(windows, length)) + "\\explorer.exe", {folder});
}

Result<std::shared_ptr<EditorChannel>> PipeEditorLauncher::StartEditor(
    const std::vector<std::string>& arguments, const std::string& workFolder) {
    const DWORD attributes = GetFileAttributesW(Widen(m_program).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Status::Failure("The image editor \"" + m_program + "\" was not found");
    // Refused (a file system without labels; Wine), the label leaves a
    // low-integrity editor unable to save, and its answer says so.
    (void)AllowLowIntegrityWrites(workFolder);
    // Made on the heap before Start(), because the reading thread keeps the channel's this
    // pointer. If Start() fails, the destructor's Stop() copes with a missing process and thread.
    auto channel = std::make_shared<PipeEditorChannel>(m_limits);
    if (Status started = channel->Start(m_program, arguments); !started)
        return started;
    return std::shared_ptr<EditorChannel>(std::move(channel));
}

}  // namespace pixcinch::win32

namespace pixcinch::win32 {

Result<FinishedEditor> RunEditorToEnd(const std::string& program,
                                      const std::vector<std::string>& arguments, DWORD timeoutMs,
                                      std::size_t outputLimit,
                                      std::function<bool(void* process)> started) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0))
        return Status::Failure("the image editor could not be started: " + LastErrorMessage());
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr));
    Result<SandboxedProcess> sandboxed =
        StartSandboxed(program, arguments, nul.get(), writeEnd.get(), nul.get());
    if (!sandboxed)
        return sandboxed.status();
    writeEnd.Close();  // the read ends when the editor does
    // Borrowed from sandboxed, which closes it on return, so whoever receives it through started
    // must not use it after this function ends. If started returns false, the normal path below
    // still collects the output and exit code.
    HANDLE process = sandboxed->process.get();
    FinishedEditor finished;
    if (started && !started(process))
        TerminateProcess(process, 1);
    // The deadline ends the editor, which ends the read below.
    std::thread deadline([process, timeoutMs, &finished] {
        // The wait returns early when the editor ends by itself, so this thread never outlives the
        // process by long. The time spent in started is not counted, as the clock begins here.
        if (WaitForSingleObject(process, timeoutMs) == WAIT_TIMEOUT) {
            finished.timedOut = true;
            TerminateProcess(process, 1);
        }
    });
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // An answer longer than it may be is not worth waiting out.
        if (got > outputLimit - finished.output.size()) {
            // The stored output never exceeds outputLimit, so the subtraction above cannot wrap.
            // With a limit of 100 and 90 bytes held, a block of 10 is kept; a block of 11 is
            // dropped whole and the output stays at 90.
            finished.overflowed = true;
            TerminateProcess(process, 1);
            break;
        }
        finished.output.append(buffer, got);
    }
    // An editor may close its output and keep running; the deadline thread still watches it during
    // this wait.
    WaitForSingleObject(process, INFINITE);
    // The thread writes to finished and uses the process handle, so it must be done before either
    // goes away. Joining also makes timedOut visible here.
    deadline.join();
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    finished.code = code;
    return finished;
}

}  // namespace pixcinch::win32

namespace pixcinch::win32 {
namespace {

// An editor spoken to through two pipes. A read blocks in ReadFile; a
// watcher ends the editor at the read's deadline, which ends the read.
class PipeRunningEditor final : public RunningEditor {
public:
    PipeRunningEditor(SandboxedProcess sandbox, HANDLE input, HANDLE output)
        : m_sandbox(std::move(sandbox)), m_input(input), m_output(output) {
        // Started in the body, when all the members Watch() uses have been constructed.
        m_watcher = std::thread([this] { Watch(); });
    }
    ~PipeRunningEditor() override {
        // The editor is ended first, then the watcher is told to leave. m_closing changes under
        // the lock so that the watcher cannot test it, miss the notification and sleep on.
        End();
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_watcher.join();
        WaitForSingleObject(m_sandbox.process.get(), INFINITE);
    }

    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(m_input.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr))
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }

    Got Read(std::string& into, std::size_t most, Deadline deadline) override {
        {
            std::lock_guard lock(m_mutex);
            // Lateness is final: the watcher has ended the editor, so later reads report it at
            // once.
            if (m_late)
                return Got::Late;
            m_deadline = deadline;
        }
        m_changed.notify_all();
        // Bytes are appended after what the caller already has. The string grows by most to make
        // room, then shrinks to what arrived: 10 held, most 100 and 7 read leaves 17. The read
        // itself runs without the lock, or the watcher could not act on the deadline.
        const std::size_t before = into.size();
        into.resize(before + most);
        DWORD got = 0;
        const BOOL read =
            ReadFile(m_output.get(), into.data() + before, DWORD(most), &got, nullptr);
        into.resize(before + (read ? got : 0));
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
        // Tested before the result of the read, because ending the editor looks like an ordinary
        // end of output.
        if (m_late)
            return Got::Late;
        return read && got > 0 ? Got::Bytes : Got::End;
    }

    void End() override { TerminateProcess(m_sandbox.process.get(), 1); }

    bool Crashed() override {
        // Blocks until the editor is gone, so call it after the output has ended or after End().
        // An editor ended here while running has exit code 1 and does not count as crashed.
        WaitForSingleObject(m_sandbox.process.get(), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(m_sandbox.process.get(), &code);
        // From 0xC0000000: the system's report of a crash.
        return code >= 0xC0000000u;
    }

private:
    void Watch() {
        std::unique_lock lock(m_mutex);
        while (!m_closing) {
            if (!m_deadline) {
                m_changed.wait(lock);
                continue;
            }
            const Deadline deadline = *m_deadline;
            // A timeout counts only if the same deadline is still set. If the read finished
            // meanwhile, m_deadline is empty and the watcher goes back to sleep; if a new read set
            // a later one, the loop starts over with that.
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_deadline &&
                *m_deadline == deadline) {
                m_late = true;
                TerminateProcess(m_sandbox.process.get(), 1);
            }
        }
    }

    SandboxedProcess m_sandbox;
    Handle m_input, m_output;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Deadline> m_deadline;
    bool m_late = false;
    bool m_closing = false;
    std::thread m_watcher;
};

}  // namespace

Result<std::unique_ptr<RunningEditor>> PipeEditorRunner::Start(
    const std::vector<std::string>& arguments) {
    // The order of m_candidates is the order of preference; a folder with a candidate's name is
    // passed over. If none fits, the message is built from the last candidate.
    std::string program;
    for (const std::string& candidate : m_candidates) {
        const DWORD attributes = GetFileAttributesW(Widen(candidate).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            program = candidate;
            break;
        }
    }
    if (program.empty())
        return Status::Failure(EditorNotFound(m_candidates.empty() ? "" : m_candidates.back()));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle childInput, input, output, childOutput;
    if (!CreatePipe(childInput.out(), input.out(), &inheritable, 0) ||
        !CreatePipe(output.out(), childOutput.out(), &inheritable, 0))
        return Status::Failure("the image editor could not be started: " + LastErrorMessage());
    // Only the child's ends are handed down.
    SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr));
    Result<SandboxedProcess> started =
        StartSandboxed(program, arguments, childInput.get(), childOutput.get(), nul.get());
    if (!started)
        return started.status();
    // Closing our copies of the child's ends lets a read see the child end.
    childInput.Close();
    childOutput.Close();
    // Ownership moves by hand: the raw values are saved and the local Handles set to null, so
    // their destructors do not close the pipes that the new PipeRunningEditor now owns.
    HANDLE ours[2] = {input.get(), output.get()};
    *input.out() = nullptr;
    *output.out() = nullptr;
    return std::unique_ptr<RunningEditor>(
        std::make_unique<PipeRunningEditor>(started.Take(), ours[0], ours[1]));
}

}  // namespace pixcinch::win32
