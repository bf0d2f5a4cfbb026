// The PNG and WebP decoders and the colour conversion under the editor's
// lock-down (native::LockDown, as the editor applies it before it reads a
// picture): each fixture, good or damaged, must give in a locked child the
// very result it gives unlocked, so a library's call the filter refuses
// shows up here as a difference or a killed child.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "core/platform/sandbox.h"
#include "native/temp_folder.h"

using namespace pixcinch::codec;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    pixcinch::jpeg::Problem problem;
    std::string detail;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const std::string& path) {
    const bool webp = path.ends_with(".webp");
    const Measurement probe = webp ? ProbeWebp(path) : ProbePng(path);
    DecodedPicture picture = webp ? DecodeWebp(path) : DecodePng(path);
    (void)ToSrgb(picture);
    return {picture.problem, picture.detail + "|" + probe.detail, picture.rgb, probe.width,
            probe.height};
}

TEST(PngWebpLocked, EveryFixtureDecodesAsItDoesUnlocked) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(PIXCINCH_FIXTURES)) {
        const std::string path = entry.path().string();
        if (path.ends_with(".png") || path.ends_with(".webp"))
            files.push_back(path);
    }
    ASSERT_GE(files.size(), 20u);
    std::vector<Outcome> unlocked;
    for (const std::string& path : files)
        unlocked.push_back(Read(path));
    pixcinch::testing::TempFolder work;

    const pid_t child = fork();
    if (child == 0) {
        const auto layers = pixcinch::native::LockDown({files, work.path().string()});
        for (const auto& layer : layers) {
            if (!layer.active && (layer.name == "seccomp" || layer.name == "no_new_privs"))
                _exit(3);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!(Read(files[i]) == unlocked[i]))
                _exit(int(10 + i));
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, 3) << "the lock-down is missing";
    if (code >= 10 && std::size_t(code - 10) < files.size())
        ADD_FAILURE() << files[std::size_t(code - 10)] << " reads otherwise when locked";
    EXPECT_EQ(code, 0);
}

}  // namespace
