// libFuzzer entry point: arbitrary bytes as an editor's answer to the
// window (see fuzz_answer.h).

#include <cstddef>
#include <cstdint>

#include "fuzz_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixcinch::fuzz::TakeAnswer(data, size);
    return 0;
}
