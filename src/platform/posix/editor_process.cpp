// Running the editor once and reading its one answer.

#include "platform/posix/editor_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/posix/posix_fd.h"

namespace pixcinch::posix {
namespace {

// Waits for the child, without leaving a zombie whatever happened.
int Reap(pid_t child) {
    int status = 0;
    // A signal handled during the wait interrupts it without the child having ended, so it is
    // taken up again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

enum class ReadEnd { Finished, TimedOut, Overflowed };

// Reads until the end of the output, the limit or the deadline.
ReadEnd ReadUntilEnd(int fd, std::string& output, std::size_t limit, int timeoutMs) {
    // One fixed deadline covers the whole answer, so an editor that sends a little at a time can't
    // stretch it: with 1000 ms allowed and 400 used, the next poll waits 600 at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked before poll, which would take a negative time as a wait without end.
        if (left.count() <= 0)
            return ReadEnd::TimedOut;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return polled == 0 ? ReadEnd::TimedOut : ReadEnd::Finished;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return ReadEnd::Finished;
        // An answer longer than it may be is not worth waiting out.
        if (std::size_t(got) > limit - output.size())
            return ReadEnd::Overflowed;
        // Reached only when the piece fits, so output never outgrows the limit and the subtraction
        // above can't wrap, given that it starts out empty. With a limit of 10000 and 8192 bytes
        // held, a piece of 1809 overflows and none of it is kept.
        output.append(buffer, std::size_t(got));
    }
}

// An editor spoken to through two pipes. The thread that reads it and the
// one that ends it may differ, so the pid is signalled only until it is reaped.
class PosixRunningEditor final : public RunningEditor {
public:
    // Takes over the child and both descriptors: the destructor kills, closes and reaps.
    PosixRunningEditor(pid_t pid, int input, int output)
        : m_pid(pid), m_input(input), m_output(output) {}
    ~PosixRunningEditor() override {
        // Killing comes first, or Wait could block on an editor that is still running.
        End();
        m_input.Close();
        m_output.Close();
        Wait();
    }

    // Waits for the editor to end if it hasn't yet. Any end by a signal counts, including the
    // SIGKILL from End.
    bool Crashed() override { return !WIFEXITED(Wait()); }

    bool Write(std::string_view bytes) override {
        // A write to an editor that has ended must not end the window with
        // SIGPIPE: the signal is held back on this thread and taken away again.
        sigset_t pipe, before;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before);
        const bool written = WriteAll(m_input.get(), bytes.data(), bytes.size());
        if (!written && errno == EPIPE) {
            // A zero timeout takes the pending signal without waiting for one. This has to happen
            // before the old mask returns, or the signal would be delivered at that moment.
            const timespec now{0, 0};
            while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return written;
    }

    // Appends what one successful read brings, at most `most` bytes, and goes round again only
    // after an interruption, with the time left worked out anew.
    Got Read(std::string& into, std::size_t most, Deadline deadline) override {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Got::Late;
            pollfd ready{m_output.get(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, int(left.count()));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0)
                return Got::Late;
            if (polled < 0)
                return Got::End;
            const std::size_t before = into.size();
            // Grown for the largest read, then trimmed to what came: 10 bytes held and 300 read of
            // 4096 go from 4106 down to 310. A failed read trims back to the 10.
            into.resize(before + most);
            const ssize_t got = ::read(m_output.get(), into.data() + before, most);
            into.resize(before + std::size_t(std::max<ssize_t>(got, 0)));
            if (got < 0 && errno == EINTR)
                continue;
            return got > 0 ? Got::Bytes : Got::End;
        }
    }

    // Once reaped, the pid may belong to another process. Check and kill share the lock with Wait,
    // so the reaping can't slip in between them. This only sends the signal; Wait collects the
    // status.
    void End() override {
        const std::lock_guard lock(m_mutex);
        if (!m_reaped)
            ::kill(m_pid, SIGKILL);
    }

private:
    // Its wait status, reaped once.
    int Wait() {
        const std::lock_guard lock(m_mutex);
        if (!m_reaped)
            m_status = Reap(m_pid);
        m_reaped = true;
        return m_status;
    }

    std::mutex m_mutex;
    pid_t m_pid;
    bool m_reaped = false;
    int m_status = 0;
    // The window's ends of the two pipes: m_input is written to and feeds the editor's standard
    // input, m_output is read from and carries its standard output.
    Fd m_input, m_output;
};

}  // namespace

// Runs the first candidate that is an executable regular file and leaves it running, with pipes on
// its standard input and output. The file type is checked too, because a directory can also pass
// the X_OK test.
Result<std::unique_ptr<RunningEditor>> PosixEditorRunner::Start(
    const std::vector<std::string>& arguments) {
    std::string program;
    for (const std::string& candidate : m_candidates) {
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            break;
        }
    }
    if (program.empty())
        return Status::Failure(EditorNotFound(m_candidates.empty() ? "" : m_candidates.back()));
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return Status::Failure(std::string("no pipe for the image editor: ") +
                               std::strerror(errno));
    // Each pair is owned at once, so every early return below closes what was opened.
    Fd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        return Status::Failure(std::string("no pipe for the image editor: ") +
                               std::strerror(errno));
    Fd outRead(out[0]), outWrite(out[1]);

    // The actions run in the child in the order added, so closing everything from 3 up must come
    // last: earlier, it would close the pipe ends before they were copied to 0 and 1. The copies
    // stay open in the editor, as dup2 doesn't carry close-on-exec over.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv{program.data()};
    // The argument list wants writable pointers, so it points into these copies, which must
    // neither move nor go away before the spawn.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = EditorEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int error =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return Status::Failure(EditorNotStarted(program, std::strerror(error)));
    // The window's two ends move into the object, while the editor's two are closed here on
    // return. Were outWrite kept open, reading would never reach an end after the editor quit.
    return std::unique_ptr<RunningEditor>(
        std::make_unique<PosixRunningEditor>(child, inWrite.release(), outRead.release()));
}

// The editor's whole environment: nothing is inherited from this process, and the C locale keeps
// its messages independent of the user's language.
std::vector<std::string> EditorEnvironment() {
    return {"LC_ALL=C"};
}

// Runs a program with no input and its error output dropped, collecting what it prints until it
// closes its output, runs late or prints too much. Failure means it never started; a late,
// overlong or crashed run is reported in the fields of the result.
Result<FinishedProgram> RunToEnd(const std::string& program,
                                 const std::vector<std::string>& arguments, int timeoutMs,
                                 std::size_t outputLimit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return Status::Failure(std::string("no pipe for the image editor: ") +
                               std::strerror(errno));
    Fd readEnd(ends[0]), writeEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of the window's reaches the editor, whatever another
    // thread opened without close-on-exec meanwhile.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = EditorEnvironment();
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return Status::Failure(EditorNotStarted(program, std::strerror(error)));
    writeEnd.Close();  // the read ends when the editor does

    FinishedProgram finished;
    const ReadEnd end = ReadUntilEnd(readEnd.get(), finished.output, outputLimit, timeoutMs);
    finished.timedOut = end == ReadEnd::TimedOut;
    finished.overflowed = end == ReadEnd::Overflowed;
    // Here the editor may still be running, and Reap would wait for it with no time limit.
    if (end != ReadEnd::Finished)
        ::kill(child, SIGKILL);
    const int status = Reap(child);
    finished.exited = WIFEXITED(status);
    // An editor that exits with 3 gives exited true and code 3; one ended by a signal gives false
    // and -1.
    finished.code = finished.exited ? WEXITSTATUS(status) : -1;
    return finished;
}

}  // namespace pixcinch::posix
