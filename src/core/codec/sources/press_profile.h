#pragma once

// The profile a CMYK picture without one of its own is read through: coated
// offset printing (FOGRA39), the condition most CMYK pictures in Europe are
// separated for and close to the others', so a picture from a print job
// keeps its colours near enough. It is compiled into the editor (see
// resources/colour/README.md): the editor's private root holds no system
// profiles.

#include <cstdint>
#include <span>

namespace pixcinch::codec {

std::span<const std::uint8_t> PressProfile();

}  // namespace pixcinch::codec
