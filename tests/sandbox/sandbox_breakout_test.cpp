// Tries to break out of the editor's lock-down: a child process applies the
// very function the editor calls (native::LockDown) for one picture and one
// work folder, then attempts one forbidden thing. Each attempt must fail or
// end the child; what the editor legitimately does must still work.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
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
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs `attempt` in a locked-down child; true from it means the forbidden
    // thing happened.
    Ending InLockedChild(const std::function<bool()>& attempt) {
        const pid_t child = fork();
        if (child == 0) {
            const std::vector<SandboxLayer> layers =
                LockDown({{(root / "picture.jpg").string()}, (root / "work").string()});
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
};

// Paths are Landlock's to limit; a kernel without it leaves them open, and
// the editor reports so.
bool HasLandlock() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U /* the version */) >= 1;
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
        {"signal another process", [] { return kill(getppid(), 0) == 0; }},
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

// What measuring and shrinking need still works under the lock.
TEST_F(Sandbox, TheEditorsOwnWorkStillWorks) {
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
        {"clone3 is answered ENOSYS, for glibc to fall back to clone",
         [] { return syscall(SYS_clone3, nullptr, 0) == -1 && errno == ENOSYS; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inverted: "succeeded" is what is wanted here.
        EXPECT_EQ(Name(InLockedChild(c.attempt)), std::string("succeeded"));
    }
}

}  // namespace
