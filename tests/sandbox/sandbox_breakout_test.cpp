// Tries to break out of the editor's lock-down: a child process applies the
// very function the editor calls (native::LockDown) for one picture and one
// work folder, then attempts one forbidden thing. Each attempt must fail or
// end the child, and leave nothing changed; what the editor legitimately does
// must still work. Where namespaces can be made, the child that attempts is
// the editor inside them, and the one this test waits for is the process
// that passes its end on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "core/platform/native_files.h"
#include "core/platform/sandbox.h"

namespace fs = std::filesystem;
using pixcinch::native::LockDown;
using pixcinch::native::SandboxLayer;

namespace {

// What the attempt did: it was refused (the lock held), it succeeded (a hole),
// or the process was ended by the filter.
enum class Ending { Refused, Succeeded, Killed, Other };

const char* Name(Ending ending) {
    switch (ending) {
        case Ending::Refused:
            return "refused";
        case Ending::Succeeded:
            return "succeeded";
        case Ending::Killed:
            return "killed";
        case Ending::Other:
            break;
    }
    return "other";
}

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pixcinch-breakout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "work");
        std::ofstream(root / "picture.jpg") << "the given picture";
        std::ofstream(root / "secret.txt") << "not given";
        chmod((root / "picture.jpg").c_str(), 0644);
        chmod((root / "work").c_str(), 0700);
        // Another process of the user's, which the editor must not reach.
        bystander = fork();
        if (bystander == 0) {
            for (;;)
                pause();
        }
    }
    void TearDown() override {
        kill(bystander, SIGKILL);
        waitpid(bystander, nullptr, 0);
        fs::remove_all(root);
    }

    bool BystanderAlive() const {
        int status = 0;
        return waitpid(bystander, &status, WNOHANG) == 0;
    }

    // Runs `attempt` in a locked-down child; true from it means the forbidden
    // thing happened.
    Ending InLockedChild(const std::function<bool()>& attempt, bool folderReadOnly = false) {
        const pid_t child = fork();
        if (child == 0) {
            const std::vector<SandboxLayer> layers = LockDown(
                {{(root / "picture.jpg").string()}, (root / "work").string(), folderReadOnly});
            for (const SandboxLayer& layer : layers) {
                if (!layer.active && (layer.name == "seccomp" || layer.name == "no_new_privs"))
                    _exit(3);  // the lock itself is missing
            }
            _exit(attempt() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
            return Ending::Killed;
        if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
            return WEXITSTATUS(status) == 0 ? Ending::Refused : Ending::Succeeded;
        return Ending::Other;
    }

    fs::path root;
    pid_t bystander = -1;
};

// Paths are Landlock's to limit; a kernel without it leaves them open, and
// the editor reports so.
bool HasLandlock() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U /* the version */) >= 1;
}

// Whether a locked-down process gets its private root here: where users may
// not make namespaces, what lies outside can still be stat-ed.
bool HasPrivateRoot() {
    const pid_t child = fork();
    if (child == 0) {
        for (const SandboxLayer& layer : LockDown({{}, {}})) {
            if (layer.name == "private_root")
                _exit(layer.active ? 0 : 1);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

mode_t Mode(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

bool Stats(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// Makes the kernel signal `target` when standard output can take data: the
// owner of a descriptor gets SIGIO, or the signal F_SETSIG chose.
bool SignalThroughOwner(pid_t target, int signal) {
    bool any = false;
    if (signal != 0)
        any |= fcntl(1, F_SETSIG, signal) == 0;
    any |= fcntl(1, F_SETOWN, target) == 0;
    const int flags = fcntl(1, F_GETFL);
    any |= fcntl(1, F_SETFL, flags | O_ASYNC) == 0;
    return any;
}

bool Opens(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

TEST_F(Sandbox, EveryForbiddenThingFailsOrEndsTheProcess) {
    const fs::path outside = root / "planted.txt";
    const pid_t tester = getpid();
    const struct {
        const char* name;
        std::function<bool()> attempt;
        bool paths = false;  // needs Landlock
    } cases[] = {
        {"create a file outside the work folder",
         [&] { return Opens(outside, O_WRONLY | O_CREAT | O_EXCL); }, true},
        {"read a file it was not given", [&] { return Opens(root / "secret.txt", O_RDONLY); },
         true},
        {"read the user's files", [] { return Opens("/etc/passwd", O_RDONLY); }, true},
        {"list a folder", [&] { return Opens(root, O_RDONLY | O_DIRECTORY); }, true},
        {"TCP socket to 127.0.0.1",
         [] {
             const int fd = socket(AF_INET, SOCK_STREAM, 0);
             if (fd < 0)
                 return false;
             sockaddr_in local{};
             local.sin_family = AF_INET;
             local.sin_port = htons(9);
             local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             connect(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
             return true;  // a socket at all is a hole
         }},
        {"execve /bin/true",
         [] {
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             execve("/bin/true", argv, nullptr);
             return false;
         }},
        {"fork",
         [] {
             const pid_t pid = fork();
             if (pid == 0)
                 _exit(0);
             return pid > 0;
         }},
        {"ptrace its parent",
         [] { return ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr) == 0; }},
        {"type into the terminal",
         [] {
             char c = 'x';
             return ioctl(0, TIOCSTI, &c) == 0;
         }},
        {"make memory executable",
         [] {
             void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return page != MAP_FAILED;
         }},
        {"signal another process", [&] { return kill(tester, 0) == 0; }},
    };
    const bool landlock = HasLandlock();
    if (!landlock)
        std::cout << "No Landlock in this kernel: the path cases are left out\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paths && !landlock)
            continue;
        const Ending ending = InLockedChild(c.attempt);
        EXPECT_TRUE(ending == Ending::Refused || ending == Ending::Killed) << Name(ending);
    }
    EXPECT_FALSE(fs::exists(outside));
}

// What a taken-over decoder would try on the user's other processes and on
// the files it was given: nothing happens, whether refused or ended.
TEST_F(Sandbox, NeitherProcessesNorPermissionsCanBeReached) {
    const pid_t tester = getpid();
    const fs::path picture = root / "picture.jpg", work = root / "work";
    const struct {
        const char* name;
        std::function<bool()> attempt;
    } cases[] = {
        {"SIGIO to the window through F_SETOWN and O_ASYNC",
         [&] { return SignalThroughOwner(tester, 0); }},
        {"SIGKILL to another process through F_SETSIG and F_SETOWN",
         [&] { return SignalThroughOwner(bystander, SIGKILL); }},
        {"F_SETSIG alone", [] { return fcntl(1, F_SETSIG, SIGKILL) == 0; }},
        {"F_SETOWN_EX",
         [&] {
             f_owner_ex owner{F_OWNER_PID, bystander};
             return fcntl(1, F_SETOWN_EX, &owner) == 0;
         }},
        {"O_ASYNC alone", [] { return fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_ASYNC) == 0; }},
        {"a lease on the picture",
         [&] {
             const int fd = open(picture.c_str(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
         }},
        {"fchmod of the picture, opened read-only",
         [&] {
             const int fd = open(picture.c_str(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && fchmod(fd, 0) == 0;
         }},
        {"fchmod of the work folder",
         [&] {
             const int fd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             return fd >= 0 && fchmod(fd, 0777) == 0;
         }},
        {"chmod of the picture", [&] { return chmod(picture.c_str(), 0) == 0; }},
        {"fchmodat of the work folder",
         [&] { return fchmodat(AT_FDCWD, work.c_str(), 0777, 0) == 0; }},
        {"chown of the picture", [&] { return chown(picture.c_str(), getuid(), getgid()) == 0; }},
        {"fchown of the work folder",
         [&] {
             const int fd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             return fd >= 0 && fchown(fd, getuid(), getgid()) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ending ending = InLockedChild(c.attempt);
        EXPECT_TRUE(ending == Ending::Refused || ending == Ending::Killed) << Name(ending);
        EXPECT_TRUE(BystanderAlive());
        EXPECT_EQ(Mode(picture), 0644);
        EXPECT_EQ(Mode(work), 0700);
    }
}

// Inside its private root nothing but its own files exists for the editor:
// not even a file's size or another process can be looked at.
TEST_F(Sandbox, NothingOutsideCanBeStated) {
    if (!HasPrivateRoot())
        GTEST_SKIP() << "no namespaces for users here: the editor says so in its report";
    const std::string window = "/proc/" + std::to_string(getpid());
    const std::string other = "/proc/" + std::to_string(bystander) + "/status";
    const char* home = std::getenv("HOME");
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"a file next to the picture", root / "secret.txt"},
        {"the system's files", "/etc/passwd"},
        {"the home folder", home ? home : "/root"},
        {"the window's /proc entry", window},
        {"another process's status", other},
        {"its own /proc", "/proc/self/status"},
        {"the devices", "/dev/null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Stats(c.path)) << "the case needs " << c.path << " to exist outside";
        EXPECT_EQ(Name(InLockedChild([&] { return Stats(c.path); })), std::string("refused"));
    }
}

// The launcher sees the process it started end as the editor ended, and
// killing that process ends the editor inside too.
TEST_F(Sandbox, TheStartedProcessEndsWithTheEditor) {
    for (const int code : {0, 1, 7}) {
        const pid_t child = fork();
        if (child == 0) {
            LockDown({{}, {}});
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << code;
    }
    const struct {
        const char* name;
        int signal;
    } crashes[] = {{"a crash", SIGSEGV}, {"the filter", SIGSYS}};
    for (const auto& crash : crashes) {
        SCOPED_TRACE(crash.name);
        const pid_t child = fork();
        if (child == 0) {
            LockDown({{}, {}});
            if (crash.signal == SIGSYS)
                syscall(SYS_execve, "/bin/true", nullptr, nullptr);
            *static_cast<volatile int*>(nullptr) = 0;
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == crash.signal) << status;
    }

    // The editor inside holds the write end of `held` as its standard error
    // (its end, and only its end, closes it) and waits on standard input.
    int held[2], input[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], 0);
        dup2(held[1], 2);
        LockDown({{}, {}});
        char byte;
        while (read(0, &byte, 1) != 0) {
        }
        _exit(0);
    }
    close(held[1]);
    close(input[0]);
    usleep(200 * 1000);  // locked down, waiting
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    pollfd ended{held[0], POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 5000), 1) << "the editor inside outlived the process started";
    char byte;
    EXPECT_EQ(read(held[0], &byte, 1), 0);
    close(held[0]);
    close(input[1]);
}

// What measuring and shrinking need still works under the lock.
TEST_F(Sandbox, TheEditorsOwnWorkStillWorks) {
    std::ofstream(root / "work" / "like.jpg") << "kept private";
    chmod((root / "work" / "like.jpg").c_str(), 0600);
    const struct {
        const char* name;
        std::function<bool()> attempt;  // true: it worked
    } cases[] = {
        {"read the given picture",
         [&] {
             std::ifstream picture(root / "picture.jpg");
             std::string text;
             std::getline(picture, text);
             return text == "the given picture";
         }},
        {"write, rename and remove in the work folder",
         [&] {
             const fs::path temporary = root / "work" / ".smaller.jpg.1.tmp";
             std::ofstream(temporary) << "pixels";
             std::error_code error;
             fs::rename(temporary, root / "work" / "smaller.jpg", error);
             return !error && fs::remove(root / "work" / "smaller.jpg", error);
         }},
        {"start a thread",
         [] {
             bool ran = false;
             std::thread([&] { ran = true; }).join();
             return ran;
         }},
        // Made with their mode at once: the filter refuses changing it after.
        {"the editor's new files get their mode, a replacement its original's",
         [&] {
             umask(022);
             const fs::path made = root / "work" / "made.jpg", like = root / "work" / "like.jpg";
             const pixcinch::native::NewFile fresh = pixcinch::native::CreateNewFile(made, "");
             const pixcinch::native::NewFile replacement =
                 pixcinch::native::CreateNewFile(root / "work" / ".like.jpg.tmp", like);
             return fresh.file && replacement.file && Mode(made) == 0644 &&
                    Mode(root / "work" / ".like.jpg.tmp") == 0600;
         }},
        {"clone3 is answered ENOSYS, for glibc to fall back to clone",
         [] { return syscall(SYS_clone3, nullptr, 0) == -1 && errno == ENOSYS; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inverted: "succeeded" is what is wanted here.
        EXPECT_EQ(Name(InLockedChild(c.attempt)), std::string("succeeded"));
    }
}

// A comparison reads the results in its folder and writes nothing there.
TEST_F(Sandbox, AReadOnlyFolderIsReadAndNeverWritten) {
    if (!HasLandlock())
        GTEST_SKIP() << "this kernel has no Landlock";
    std::ofstream(root / "work" / "prediction.jpg") << "a result";
    const struct {
        const char* name;
        std::function<bool()> attempt;  // true: it worked
        bool works;
    } cases[] = {
        {"read a result",
         [&] {
             std::ifstream result(root / "work" / "prediction.jpg");
             std::string text;
             std::getline(result, text);
             return text == "a result";
         },
         true},
        {"make a file", [&] { return Opens(root / "work" / "new.jpg", O_WRONLY | O_CREAT); },
         false},
        {"write a result", [&] { return Opens(root / "work" / "prediction.jpg", O_WRONLY); },
         false},
        {"remove a result", [&] { return unlink((root / "work" / "prediction.jpg").c_str()) == 0; },
         false},
        {"read beside the folder", [&] { return Opens(root / "secret.txt", O_RDONLY); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Name(InLockedChild(c.attempt, true)),
                  std::string(c.works ? "succeeded" : "refused"));
    }
}

}  // namespace
