// The PNG and WebP decoders and the colour conversion under the editor's
// lock-down (native::LockDown, as the editor applies it before it reads a
// picture): each fixture, good or damaged, must give in a locked child the
// very result it gives unlocked, so a library's call the filter refuses
// shows up here as a difference or a killed child. The child is forked
// before anything is decoded, so its allocations take the paths a fresh
// editor's take (the large fixtures' buffers are mapped, not carved from a
// heap the test already grew), and it tells its results on standard output,
// the one stream the lock-down leaves it besides standard error.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "core/platform/sandbox.h"
#include "native/temp_folder.h"

using namespace pixcinch::codec;
namespace fs = std::filesystem;

namespace {

// One line a fixture: its size, its problem and words, and its pixels' hash.
std::string Summary(const std::string& path) {
    const bool webp = path.ends_with(".webp");
    const Measurement probe = webp ? ProbeWebp(path) : ProbePng(path);
    DecodedPicture picture = webp ? DecodeWebp(path) : DecodePng(path);
    const bool profiled = !ToSrgb(picture).ok();
    const std::string pixels(picture.rgb.begin(), picture.rgb.end());
    return std::to_string(probe.width) + "x" + std::to_string(probe.height) + " " +
           std::to_string(int(picture.problem)) + " " + picture.detail + " | " + probe.detail +
           (profiled ? " profile dropped " : " ") +
           std::to_string(std::hash<std::string>{}(pixels)) + "\n";
}

std::vector<std::string> Fixtures() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(PIXCINCH_FIXTURES)) {
        const std::string path = entry.path().string();
        if (path.ends_with(".png") || path.ends_with(".webp"))
            files.push_back(path);
    }
    return files;
}

// What a locked child writes on its standard output, and how it ended.
std::string LockedChildSays(const std::vector<std::string>& files, const std::string& work,
                            int& status) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        for (const auto& layer : pixcinch::native::LockDown({files, work})) {
            if (!layer.active && (layer.name == "seccomp" || layer.name == "no_new_privs"))
                _exit(3);  // the lock itself is missing
        }
        for (const std::string& path : files)
            std::fputs(Summary(path).c_str(), stdout);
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

TEST(PngWebpLocked, EveryFixtureDecodesAsItDoesUnlocked) {
    const std::vector<std::string> files = Fixtures();
    ASSERT_GE(files.size(), 20u);
    pixcinch::testing::TempFolder work;
    int status = 0;
    const std::string locked = LockedChildSays(files, work.path().string(), status);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the lock-down is missing";
    std::string unlocked;
    for (const std::string& path : files)
        unlocked += Summary(path);
    EXPECT_EQ(locked, unlocked);
}

}  // namespace
