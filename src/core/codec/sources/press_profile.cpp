// The press profile's bytes, generated into the build from the .icc file.

#include "core/codec/sources/press_profile.h"

#include <cstddef>

namespace pixcinch::codec {

extern const unsigned char kPressProfile[];
extern const std::size_t kPressProfileSize;

std::span<const std::uint8_t> PressProfile() {
    return {reinterpret_cast<const std::uint8_t*>(kPressProfile), kPressProfileSize};
}

}  // namespace pixcinch::codec
