// libFuzzer entry point: arbitrary bytes as a picture's colour profile,
// through the conversion to sRGB (see fuzz_colour.h). The whole input is the
// profile, so the seeds are plain ICC files.

#include <cstddef>
#include <cstdint>

#include "fuzz_colour.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixcinch::fuzz::ConvertWithProfile(data, size);
    return 0;
}
