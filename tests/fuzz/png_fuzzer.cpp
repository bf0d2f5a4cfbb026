// libFuzzer entry point: arbitrary bytes through the PNG decoder as the
// editor takes a picture (see fuzz_decoder.h). The whole input is the file,
// so the seeds are plain pictures.

#include <cstddef>
#include <cstdint>

#include "core/codec/sources/sources.h"
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixcinch::fuzz::TakePicture("in.png", pixcinch::codec::ProbePng, pixcinch::codec::DecodePng,
                                data, size);
    return 0;
}
