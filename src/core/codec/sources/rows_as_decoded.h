#pragma once

// What a decoder may tell while it decodes, so that the shrink can take a
// picture's rows as they come instead of after the last one: the decoding
// of a PNG or WebP then runs beside the resampling and the coding, and the
// whole picture need never be held in RGB.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixcinch::codec {

class RowsAsDecoded {
public:
    virtual ~RowsAsDecoded() = default;

    // The picture's upright size and colour profile, before any row. True
    // when its rows are to be handed to Rows() as they are decoded (the
    // decoded picture then holds none); false to have them whole in the
    // decoded picture, as without this.
    virtual bool Begin(int width, int height, const std::vector<std::uint8_t>& icc) = 0;

    // Rows `first` to `first + count - 1`, 8-bit RGB, `stride` bytes apart,
    // in order and each once; they are read before this returns. False when
    // they are no longer wanted: the decoder then stops.
    virtual bool Rows(const std::uint8_t* rgb, std::size_t stride, int first, int count) = 0;
};

}  // namespace pixcinch::codec
