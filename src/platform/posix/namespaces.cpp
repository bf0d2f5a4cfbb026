// Entering the editor's namespaces, and the process that waits outside them.

#include "platform/posix/namespaces.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/seccomp_filter.h"

namespace pixcinch::native {
namespace {

constexpr int kFlags = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNET |
                       CLONE_NEWUTS | CLONE_NEWCGROUP;

// The names in /proc/self/ns, and in the report.
const struct {
    const char* file;
    const char* name;
} kNamespaces[] = {{"user", "user"}, {"mnt", "mount"}, {"pid", "pid"},      {"ipc", "ipc"},
                   {"net", "net"},   {"uts", "uts"},   {"cgroup", "cgroup"}};

// Which namespace the process is in, each by its inode; 0 where unknown.
std::vector<ino_t> Identities() {
    std::vector<ino_t> identities;
    for (const auto& space : kNamespaces) {
        struct stat status {};
        const std::string path = std::string("/proc/self/ns/") + space.file;
        identities.push_back(::stat(path.c_str(), &status) == 0 ? status.st_ino : 0);
    }
    return identities;
}

// The namespaces now other than before, in words: read back, not assumed.
std::string Entered(const std::vector<ino_t>& before) {
    const std::vector<ino_t> after = Identities();
    std::string entered;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != 0 && after[i] != before[i])
            entered += (entered.empty() ? "" : ", ") + std::string(kNamespaces[i].name);
    }
    return entered;
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// The user keeps their own ids inside, so their files are theirs there too;
// no other id exists inside, and groups cannot be dropped to read what a
// group is denied.
bool MapIdentity(uid_t uid, gid_t gid) {
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// The creator of a user namespace holds every capability in it, DAC override
// on the user's own files included; neither process needs any once set up.
void DropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    syscall(SYS_capset, &header, none);
}

// The process outside: waits, and ends as the editor inside ended.
[[noreturn]] void WaitAndPassOn(pid_t editor) {
    const pid_t self = ::getpid();
    for (int fd = 0; fd <= 2; ++fd)
        ::close(fd);  // the window's pipes end with the editor inside
    DropCapabilities();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    InstallWaiterFilter();
    int status = 0;
    while (::waitpid(editor, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        _exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(self, signal);
    _exit(128 + signal);
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

NamespaceOutcome EnterNamespaces(const PrivateView& view) {
    NamespaceOutcome outcome;
    const std::vector<ino_t> before = Identities();
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Refused where the system forbids users namespaces (EPERM, ENOSPC), in
    // a process with threads (EINVAL), or in a kernel without them.
    if (::unshare(kFlags) != 0) {
        outcome.reason = Reason("unshare");
        return outcome;
    }
    if (!MapIdentity(uid, gid)) {
        outcome.reason = Reason("no id map");
        return outcome;
    }
    // Open in the outside process until it ends, to tell the inside one
    // whether it ended before PR_SET_PDEATHSIG was set.
    int alive[2];
    if (::pipe2(alive, O_CLOEXEC) != 0) {
        outcome.reason = Reason("pipe");
        return outcome;
    }
    const pid_t editor = ::fork();
    if (editor < 0) {
        outcome.reason = Reason("fork");
        return outcome;
    }
    if (editor > 0) {
        ::close(alive[0]);
        WaitAndPassOn(editor);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    ::close(alive[1]);
    pollfd ended{alive[0], POLLIN, 0};
    if (::poll(&ended, 1, 0) > 0 && (ended.revents & POLLHUP))
        _exit(128 + SIGKILL);  // nobody to answer to
    ::close(alive[0]);
    outcome.namespaces = Entered(before);
    outcome.root = EnterPrivateRoot(view);
    DropCapabilities();
    return outcome;
}

}  // namespace pixcinch::native
