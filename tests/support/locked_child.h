#pragma once

// Runs a piece of a test in a child process locked down as the editor locks
// itself down, and hands back what the child wrote on its standard output:
// the tests of the decoders under the real filter compare that with what the
// same work says unlocked. POSIX only.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/sandbox.h"

namespace pixcinch::testing {

// `work` runs in the child after the lock-down over `files` (read) and
// `folder` (written); `status` is how the child ended, as waitpid gives it.
// The child ends with 3 when the lock itself (seccomp, no_new_privs) is
// missing, and with 0 after `work`.
inline std::string LockedChildSays(const std::vector<std::string>& files, const std::string& folder,
                                   const std::function<void()>& work, int& status) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        for (const auto& layer : native::LockDown({files, folder})) {
            if (!layer.active && (layer.name == "seccomp" || layer.name == "no_new_privs"))
                _exit(3);
        }
        work();
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    waitpid(child, &status, 0);
    return said;
}

}  // namespace pixcinch::testing
