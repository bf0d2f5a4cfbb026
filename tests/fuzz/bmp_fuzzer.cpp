// libFuzzer entry point: arbitrary bytes through our own bitmap reader, the
// one hand-written picture decoder, as the editor takes a pasted bitmap (see
// fuzz_decoder.h). The whole input is the file, so the seeds are bitmaps.

#include <cstddef>
#include <cstdint>

#include "core/codec/sources/sources.h"
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixcinch::fuzz::TakePicture("in.bmp", pixcinch::codec::ProbeBmp, pixcinch::codec::DecodeBmp,
                                data, size);
    return 0;
}
