/*
 * Starts xdg-email as a child process and reports a failure later through the caller's callback;
 * success is silent. ComposeWithAttachments leaves either a running child in m_children or a
 * failed start in m_unstarted, and Poll, run by the timer, empties both lists and rearms itself
 * while children remain.
 */
#include "platform/posix/xdg_email.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pixcinch {

XdgEmail::XdgEmail(Clock& clock) : m_poll(clock.CreateTimer()) {
    m_poll->SetHandler([this] { Poll(); });
}

// Expects a status filled in by waitpid. Code 127 shares its wording with ENOENT below, because a
// spawn can also report a missing program through the child's exit.
std::string XdgEmailFailure(int waitStatus) {
    if (WIFSIGNALED(waitStatus))
        return "xdg-email stopped unexpectedly";
    // The exit codes xdg-email documents.
    switch (WEXITSTATUS(waitStatus)) {
        case 0:
            return {};
        case 2:
            return "the picture was not found";
        case 3:
            return "no mail program is set up";
        case 4:
            return "the mail program could not be started";
        case 127:
            return "xdg-email is not installed";
        default:
            return "xdg-email failed (exit code " + std::to_string(WEXITSTATUS(waitStatus)) + ")";
    }
}

void XdgEmail::ComposeWithAttachments(const std::vector<std::string>& paths,
                                      std::function<void(const std::string& reason)> failed) {
    // One message: every file after an --attach of its own.
    std::vector<std::string> arguments{"xdg-email"};
    for (const std::string& path : paths) {
        arguments.push_back("--attach");
        arguments.push_back(path);
    }
    // These pointers lead into the strings of arguments, so they are taken only once that vector
    // has stopped growing. Two pictures give five arguments and the closing null.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string& program = arguments.front();
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        const std::string reason = error == ENOENT ? "xdg-email is not installed"
                                                   : "xdg-email could not be started: " +
                                                         std::string(std::strerror(error));
        // Later, as promised, not from inside the caller.
        m_unstarted.emplace_back(std::move(failed), reason);
        m_poll->Arm(0);
        return;
    }
    m_children.push_back({pid, std::move(failed)});
    if (!m_poll->IsArmed())
        m_poll->Arm(kPollMs);
}

void XdgEmail::Poll() {
    // The list is emptied before the callbacks run, so one that starts another message adds to a
    // fresh list, not the one being walked.
    for (auto& [failed, reason] : std::exchange(m_unstarted, {}))
        failed(reason);
    for (auto child = m_children.begin(); child != m_children.end();) {
        int status = 0;
        const pid_t ended = ::waitpid(child->pid, &status, WNOHANG);
        if (ended == 0) {
            ++child;
            continue;
        }
        const auto failed = std::move(child->failed);
        child = m_children.erase(child);
        // A failed waitpid leaves the outcome unknown, so the child is dropped without a report.
        const std::string reason = ended < 0 ? std::string() : XdgEmailFailure(status);
        if (!reason.empty())
            failed(reason);
    }
    // A callback above may have armed the timer already.
    if (!m_children.empty() && !m_poll->IsArmed())
        m_poll->Arm(kPollMs);
}

}  // namespace pixcinch
