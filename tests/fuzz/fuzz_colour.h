#pragma once

// Arbitrary bytes as the colour profile of a small decoded picture, through
// the conversion to sRGB. The bytes' length picks the picture's size and
// their values the pixels. Every profile must end in converted pixels or a
// reason, with the profile cleared and every pixel kept.

#include <cstddef>
#include <cstdint>

#include "core/codec/colour.h"
#include "fuzz_picture_file.h"

namespace pixcinch::fuzz {

inline void ConvertWithProfile(const std::uint8_t* data, std::size_t size) {
    jpeg::DecodedPicture picture;
    picture.width = 1 + int(size % 7);
    picture.height = 1 + int((size / 7) % 5);
    const std::size_t bytes = std::size_t(picture.width) * std::size_t(picture.height) * 3;
    picture.rgb.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        picture.rgb[i] = size == 0 ? std::uint8_t(i) : std::uint8_t(data[i % size] + i);
    picture.icc.assign(data, data + size);

    const Status result = codec::ToSrgb(picture);
    Check(result.ok() == result.reason().empty(), "a dropped profile says why");
    Check(picture.icc.empty(), "the profile is cleared");
    Check(picture.rgb.size() == bytes, "every pixel is kept");
}

}  // namespace pixcinch::fuzz
