// libFuzzer entry point: arbitrary bytes through the picture codec, the way
// the editor meets a picture: measured first, then shrunk, by the codec and,
// where its colours are not sRGB, into sRGB. The whole input
// is the file, so the seeds are plain pictures; its length picks the two
// percentages. Every input must end in
// an answer (a size, a shrunk file, or a reason), never a crash, a hang or
// undefined behaviour.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/codec/sources/jpeg_colour.h"
#include "core/jpeg/jpeg_codec.h"

namespace {

std::string g_folder;

// Percentages a user picks, and the ends of the range.
constexpr int kPercents[8] = {1, 5, 33, 50, 67, 95, 99, 100};

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Shrinking a declared 300-megapixel picture is the codec's right answer, and
// takes minutes; the fuzzer looks for memory faults, which small pictures show.
constexpr std::int64_t kMaxFuzzedPixels = 1 << 20;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A file system in memory where there is one: the codec reads paths.
    char folder[] = "/dev/shm/pixcinch-fuzz-XXXXXX";
    char fallback[] = "/tmp/pixcinch-fuzz-XXXXXX";
    const char* made = mkdtemp(folder);
    if (made == nullptr)
        made = mkdtemp(fallback);
    if (made == nullptr)
        std::abort();
    g_folder = made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixcinch::jpeg;
    const int horizontal = kPercents[size & 7];
    const int vertical = kPercents[(size >> 3) & 7];
    const std::string input = g_folder + "/in.jpg";
    const std::string output = g_folder + "/out.jpg";
    if (!WriteFile(input, data, size))
        std::abort();

    const Measurement probed = ProbeJpeg(input);
    const Measurement measured = MeasureJpeg(input);
    Check(measured.ok() == measured.detail.empty(), "a refusal says why");
    if (!measured.ok() || std::int64_t(measured.width) * measured.height > kMaxFuzzedPixels)
        return 0;
    Check(probed.ok() && probed.width == measured.width && probed.height == measured.height,
          "a picture that decodes has the size its header says");

    const ShrinkResult shrunk = ShrinkJpeg(input, output, horizontal, vertical);
    Check(shrunk.ok() == shrunk.detail.empty(), "a failed shrink says why");
    if (shrunk.ok()) {
        const Measurement result = MeasureJpeg(output);
        Check(result.ok(), "the shrunk picture decodes");
        Check(result.width == shrunk.width && result.height == shrunk.height,
              "the shrunk picture has the size reported");
        Check(shrunk.width >= 1 && shrunk.width <= measured.width && shrunk.height >= 1 &&
                  shrunk.height <= measured.height,
              "the shrunk picture is no larger than the original");
        unlink(output.c_str());
    }

    // The editor's shrink of a JPEG in another colour space, into sRGB.
    const std::optional<ShrinkResult> inSrgb =
        pixcinch::codec::ShrinkJpegInSrgb(input, output, horizontal, vertical);
    if (inSrgb) {
        Check(inSrgb->ok() == inSrgb->detail.empty(), "a failed shrink in sRGB says why");
        if (inSrgb->ok()) {
            const Measurement result = MeasureJpeg(output);
            Check(result.ok() && result.width == inSrgb->width && result.height == inSrgb->height,
                  "the picture shrunk in sRGB decodes at the size reported");
            Check(inSrgb->width >= 1 && inSrgb->width <= measured.width && inSrgb->height >= 1 &&
                      inSrgb->height <= measured.height,
                  "the picture shrunk in sRGB is no larger than the original");
            unlink(output.c_str());
        }
    }
    return 0;
}
