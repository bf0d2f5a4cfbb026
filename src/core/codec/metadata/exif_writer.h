#pragma once

// A fresh Exif block of our own for the new picture, holding only the
// details kept: never a patched copy of the original's, so nothing the
// original carried (thumbnail, maker notes, a second orientation) can ride
// along. The pixels are always written upright, so the block has no
// orientation tag.

#include <cstdint>
#include <vector>

#include "core/codec/metadata/photo_details.h"

namespace pixcinch::codec {

// The whole payload of a JPEG APP1 segment: "Exif\0\0" and a little-endian
// TIFF structure. Empty when there is nothing to keep, so a picture without
// details gets no segment at all; never longer than an APP1 segment holds.
std::vector<std::uint8_t> ExifSegment(const PhotoDetails& details);

// The most an APP1 segment's payload can hold (its length field counts itself).
inline constexpr std::size_t kMaxApp1Payload = 65533;

}  // namespace pixcinch::codec

namespace pixcinch::codec {

// What a new picture is given of its original's Exif block (its TIFF
// structure, or empty): the segment to write and what it holds.
struct NewDetails {
    std::vector<std::uint8_t> segment;  // an APP1 payload, or empty
    KeptDetails kept;
};
NewDetails DetailsToWrite(std::span<const std::uint8_t> tiff, DetailsRule rule);

}  // namespace pixcinch::codec
