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

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "native/temp_folder.h"
#include "support/locked_child.h"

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

TEST(PngWebpLocked, EveryFixtureDecodesAsItDoesUnlocked) {
    const std::vector<std::string> files = Fixtures();
    ASSERT_GE(files.size(), 20u);
    pixcinch::testing::TempFolder work;
    int status = 0;
    const std::string locked = pixcinch::testing::LockedChildSays(
        files, work.path().string(),
        [&files] {
            for (const std::string& path : files)
                std::fputs(Summary(path).c_str(), stdout);
        },
        status);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the lock-down is missing";
    std::string unlocked;
    for (const std::string& path : files)
        unlocked += Summary(path);
    EXPECT_EQ(locked, unlocked);
}

}  // namespace
