// The HEIF decoders under the editor's own lock-down (native::LockDown in a
// child, as the editor applies it): libheif, libde265 and dav1d decode every
// fixture without a system call the filter refuses or punishes, and a
// damaged file is still told as damaged there, not as a killed editor.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/codec/sources/sources.h"
#include "core/platform/sandbox.h"

namespace fs = std::filesystem;

namespace {

using pixcinch::codec::DecodeHeif;
using pixcinch::codec::ProbeHeif;
using pixcinch::jpeg::Problem;
using pixcinch::native::LockDown;
using pixcinch::native::SandboxLayer;

std::string Fixture(const char* name) {
    return std::string(PIXCINCH_HEIF_DATA) + "/" + name;
}

struct Case {
    const char* file;
    Problem problem;
};

const Case kCases[] = {
    {"plain.heic", Problem::None},        {"irot-90.heic", Problem::None},
    {"10-bit.heic", Problem::None},       {"alpha.heic", Problem::None},
    {"plain.avif", Problem::None},        {"alpha.avif", Problem::None},
    {"truncated.heic", Problem::Damaged}, {"sequence.avif", Problem::Unsupported},
    {"grid-2x2.heic", Problem::None},  // its tiles decoded on libheif's threads
};

// 0: every case gave its answer; 3: the lock is not on; 10 + i: case i gave
// another answer. A refused or punished call shows as a signal.
int DecodeLockedDown(const std::string& work) {
    std::vector<std::string> pictures;
    for (const Case& c : kCases)
        pictures.push_back(Fixture(c.file));
    for (const SandboxLayer& layer : LockDown({pictures, work})) {
        if (!layer.active && (layer.name == "seccomp" || layer.name == "no_new_privs"))
            return 3;
    }
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const auto probed = ProbeHeif(pictures[i]);
        const auto decoded = DecodeHeif(pictures[i]);
        if (decoded.problem != kCases[i].problem ||
            (kCases[i].problem == Problem::None && (!probed.ok() || decoded.rgb.empty())))
            return 10 + int(i);
    }
    return 0;
}

TEST(HeifLockedDown, EveryFixtureDecodesUnderTheEditorsFilter) {
    char pattern[] = "/tmp/pixcinch-heif-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    const pid_t child = fork();
    if (child == 0)
        _exit(DecodeLockedDown(work.string()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::remove_all(work);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status)
                                      << (WTERMSIG(status) == SIGSYS ? " (the filter)" : "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "the lock-down is not on here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << kCases[WEXITSTATUS(status) >= 10 ? WEXITSTATUS(status) - 10 : 0].file
        << " gave another answer inside the lock-down";
}

}  // namespace
