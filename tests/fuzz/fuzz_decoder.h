#pragma once

// One input through a decoder of a format other than JPEG, the way the
// editor takes a picture: probed, decoded, its colours brought into sRGB.
// Every input must end in an answer (a picture or a reason), never a crash,
// a hang or undefined behaviour, and the answers must agree.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec/colour.h"
#include "core/codec/sources/sources.h"
#include "fuzz_picture_file.h"

namespace pixcinch::fuzz {

// Decoding a declared 300-megapixel picture is the decoder's right answer,
// and slow; the fuzzer looks for memory faults, which small pictures show.
constexpr std::int64_t kMaxFuzzedPixels = 1 << 20;

using Probe = jpeg::Measurement (*)(const std::string&);
using Decode = jpeg::DecodedPicture (*)(const std::string&);

inline void TakePictureAt(const std::string& path, Probe probe, Decode decode) {
    const jpeg::Measurement probed = probe(path);
    Check(probed.ok() == probed.detail.empty(), "a refused probe says why");
    if (probed.ok() && std::int64_t(probed.width) * probed.height > kMaxFuzzedPixels)
        return;

    jpeg::DecodedPicture picture = decode(path);
    Check(picture.ok() == picture.detail.empty(), "a refused decode says why");
    if (!picture.ok())
        return;
    Check(picture.width >= 1 && picture.height >= 1, "a decoded picture has pixels");
    Check(picture.rgb.size() == std::size_t(picture.width) * std::size_t(picture.height) * 3,
          "a decoded picture has all its rows");
    Check(probed.ok() && probed.width == picture.width && probed.height == picture.height,
          "a picture that decodes has the size its probe says");

    const std::size_t bytes = picture.rgb.size();
    const Status colours = codec::ToSrgb(picture);
    Check(colours.ok() == colours.reason().empty(), "a dropped profile says why");
    Check(picture.icc.empty() && picture.rgb.size() == bytes,
          "the conversion keeps every pixel and leaves sRGB");
}

// The fuzzer's way: the input written to `name` in this process's folder.
inline void TakePicture(const char* name, Probe probe, Decode decode, const std::uint8_t* data,
                        std::size_t size) {
    TakePictureAt(WriteInput(name, data, size), probe, decode);
}

}  // namespace pixcinch::fuzz
