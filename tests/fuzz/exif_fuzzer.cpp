// libFuzzer entry point: arbitrary bytes as a picture's Exif block (see
// fuzz_exif.h); the seeds are the Exif blocks of the repository's photos.

#include <cstddef>
#include <cstdint>

#include "fuzz_exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixcinch::fuzz::TakeExif(data, size);
    return 0;
}
