// The shrink's output, byte for byte, on every photograph at every fifth
// percentage, against the list recorded in tests/data/shrink-checksums.txt:
// a change to how the codec is arranged must leave these files as they are.
// A change meant to alter what the codec writes records the list again: run
// build/bin/shrink_checksums_test with PIXCINCH_PHOTOS=tests/data/photos and
// PIXCINCH_RECORD_CHECKSUMS=tests/data/shrink-checksums.txt, and say in the
// commit why the files changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/jpeg/jpeg_codec.h"
#include "native/temp_folder.h"

using namespace pixcinch::jpeg;
using namespace pixcinch::testing;
namespace fs = std::filesystem;

namespace {

std::string PhotosDir() {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    return photos ? photos : "tests/data/photos";
}

// FNV-1a, 64 bits: enough to tell a changed file, and no library needed.
std::string Checksum(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash = (hash ^ std::uint8_t(c)) * 0x100000001b3ULL;
    }
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

// "photo percent": "bytes checksum", one file a line.
using Sums = std::map<std::string, std::string>;

Sums ReadList(const std::string& path) {
    Sums sums;
    std::ifstream in(PathOf(path));
    std::string photo, percent, bytes, sum;
    while (in >> photo >> percent >> bytes >> sum) {
        sums[photo + " " + percent] = bytes + " " + sum;
    }
    return sums;
}

std::vector<std::string> Photos() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(PhotosDir()))) {
        if (entry.path().extension() == ".jpg") {
            names.push_back(Utf8(entry.path().filename()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ShrinkChecksums, EveryPhotoAtEveryFifthPercentWritesTheRecordedFile) {
    const std::string listPath = PhotosDir() + "/../shrink-checksums.txt";
    const char* record = std::getenv("PIXCINCH_RECORD_CHECKSUMS");
    const Sums recorded = ReadList(listPath);
    if (!record) {
        ASSERT_FALSE(recorded.empty()) << "no checksums in " << listPath;
    }
    const TempFolder dir;
    const std::string out = dir / "out.jpg";
    std::ostringstream list;
    for (const std::string& photo : Photos()) {
        for (int percent = 5; percent <= 95; percent += 5) {
            const std::string key = photo + " " + std::to_string(percent);
            SCOPED_TRACE(key);
            const ShrinkResult result =
                ShrinkJpeg(PhotosDir() + "/" + photo, out, percent, percent);
            ASSERT_TRUE(result.ok()) << result.detail;
            const std::string bytes = ReadBytes(out);
            const std::string sum = std::to_string(bytes.size()) + " " + Checksum(bytes);
            list << key << " " << sum << "\n";
            if (!record) {
                const auto found = recorded.find(key);
                ASSERT_TRUE(found != recorded.end()) << "not in the list";
                EXPECT_EQ(sum, found->second);
            }
        }
    }
    if (record) {
        std::ofstream(PathOf(record)) << list.str();
    }
}
