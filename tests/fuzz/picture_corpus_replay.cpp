// Runs every seed of the picture fuzzers and every reproducer they produced
// through the same promises with the normal compiler, so a fixed fault
// cannot come back unnoticed between fuzzing sessions. A broken promise
// aborts the test with its words on the error stream.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_answer.h"
#include "fuzz_colour.h"
#include "fuzz_decoder.h"
#include "fuzz_exif.h"

namespace {

namespace fs = std::filesystem;
using namespace pixcinch;

// Reads through stream buffer iterators, which skip no white space, so each byte arrives as
// stored. A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder's name is looked at before the extension, because the Exif and answer inputs are raw
// bytes whatever they are called: corpus/exif/a.png goes to TakeExif, not to the PNG decoder. Both
// corpus/exif and regressions/exif end in "exif", so one branch serves them.
void Replay(const fs::path& file) {
    const std::string kind = file.extension().string();
    const std::string folder = file.parent_path().filename().string();
    if (folder == "exif") {
        const std::vector<std::uint8_t> bytes = Bytes(file);
        fuzz::TakeExif(bytes.data(), bytes.size());
        return;
    }
    if (folder == "answer") {
        const std::vector<std::uint8_t> bytes = Bytes(file);
        fuzz::TakeAnswer(bytes.data(), bytes.size());
        return;
    }
    if (kind == ".png") {
        fuzz::TakePictureAt(file.string(), codec::ProbePng, codec::DecodePng);
    } else if (kind == ".webp") {
        fuzz::TakePictureAt(file.string(), codec::ProbeWebp, codec::DecodeWebp);
    } else if (kind == ".heic" || kind == ".avif") {
        fuzz::TakePictureAt(file.string(), codec::ProbeHeif, codec::DecodeHeif);
    } else if (kind == ".bmp") {
        fuzz::TakePictureAt(file.string(), codec::ProbeBmp, codec::DecodeBmp);
    } else if (kind == ".icc") {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        fuzz::ConvertWithProfile(bytes.data(), bytes.size());
    } else {
        // This failure does not end the test, so the files after it are still replayed.
        ADD_FAILURE() << file << " is of no kind the picture fuzzers take";
    }
}

TEST(PictureCorpusReplay, EverySeedAndReproducerKeepsThePromises) {
    for (const char* folder :
         {"corpus/png", "corpus/webp", "corpus/heif", "corpus/colour", "corpus/bmp", "corpus/exif",
          "corpus/answer", "regressions/pictures", "regressions/exif"}) {
        // Counted afresh for each folder, so that one empty folder fails even when the others hold
        // plenty. A folder that does not exist makes directory_iterator throw, which fails the
        // test as well.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(PIXCINCH_FUZZ_DIR) / folder)) {
            SCOPED_TRACE(entry.path().string());
            Replay(entry.path());
            ++count;
        }
        EXPECT_GT(count, 0) << "nothing to replay in " << folder;
    }
}

}  // namespace
