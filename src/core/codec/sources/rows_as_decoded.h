#pragma once

// What a decoder may tell while it decodes, so that the shrink can take a
// picture's rows as they come instead of after the last one: the decoding
// of a PNG or WebP then runs beside the resampling and the coding, and the
// whole picture need never be held in RGB.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixcinch::codec {

// How the rows come: 8-bit RGB, or a 4:2:0 picture's own planes, BT.601
// YCbCr at video range as VP8 codes them (luma 16 to 235, colour 16 to 240)
// or at full range as a JPEG's and most HEIF pictures' are, which spares the
// conversion to RGB and back, and the colour's resampling from full
// resolution.
enum class RowForm { Rgb, VideoYcc420, FullYcc420 };

class RowsAsDecoded {
public:
    virtual ~RowsAsDecoded() = default;

    // The picture's upright size, colour profile and details (its Exif's TIFF
    // structure, or empty), before any row, and the form its rows would come in. True when they are
    // to be handed to Rows() or Planes() as they are decoded (the decoded picture then holds none);
    // false to have them whole in the decoded picture, as without this.
    virtual bool Begin(int width, int height, const std::vector<std::uint8_t>& icc,
                       const std::vector<std::uint8_t>& exif, RowForm form) = 0;

    // Rows `first` to `first + count - 1`, 8-bit RGB, `stride` bytes apart,
    // in order and each once; they are read before this returns. False when
    // they are no longer wanted: the decoder then stops.
    virtual bool Rows(const std::uint8_t* rgb, std::size_t stride, int first, int count) = 0;

    // For the YCbCr forms: luma rows `first` to `first + count - 1`
    // (`first` even, and `count` too but at the picture's end) and the
    // colour rows under them, from `first / 2` on; otherwise as Rows().
    virtual bool Planes(const std::uint8_t* y, std::size_t lumaStride, const std::uint8_t* cb,
                        const std::uint8_t* cr, std::size_t colourStride, int first, int count) = 0;
};

}  // namespace pixcinch::codec
