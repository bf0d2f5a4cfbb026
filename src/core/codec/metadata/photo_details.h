#pragma once

// The few details of a photo's Exif block that may travel with its shrunk
// copy, read from the block's TIFF structure with every count, offset and
// length checked. Everything else in the block (thumbnail, maker notes,
// serial numbers, names) is never even looked at. A block that is broken
// anywhere it is walked gives nothing: a half-read block is not trusted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/platform/details_rule.h"

namespace pixcinch::codec {

// An unsigned TIFF rational, its denominator never zero.
struct Rational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    bool operator==(const Rational&) const = default;
};

// The position only: no GPS time, no direction, no area or place names.
struct GpsPosition {
    char latitudeRef = 'N';  // 'N' or 'S'
    std::array<Rational, 3> latitude{};
    char longitudeRef = 'E';  // 'E' or 'W'
    std::array<Rational, 3> longitude{};
    bool hasAltitude = false;
    std::uint8_t altitudeRef = 0;  // 0 above sea level, 1 below
    Rational altitude{};
    bool operator==(const GpsPosition&) const = default;
};

struct PhotoDetails {
    std::string dateTaken;   // "YYYY:MM:DD HH:MM:SS", or empty
    std::string dateOffset;  // "+HH:MM" / "-HH:MM", only beside a date
    std::string make;        // printable ASCII, or empty
    std::string model;
    std::optional<GpsPosition> position;
    bool operator==(const PhotoDetails&) const = default;

    KeptDetails Kept() const {
        return {!dateTaken.empty(), !make.empty() || !model.empty(), position.has_value()};
    }
};

// From a TIFF structure ("II*\0" or "MM\0*" onwards).
PhotoDetails ReadPhotoDetails(std::span<const std::uint8_t> tiff);

// The TIFF structure inside the blocks the formats carry: a JPEG's APP1 and
// WebP's and PNG's Exif chunks may begin with "Exif\0\0" (the chunks usually
// do not); HEIF's Exif item begins with a big-endian word giving how many
// bytes after it to skip. Empty when the block is too short for what it says.
std::span<const std::uint8_t> TiffOfExifChunk(std::span<const std::uint8_t> block);
std::span<const std::uint8_t> TiffOfHeifExif(std::span<const std::uint8_t> item);

// What of `details` the rule lets through.
PhotoDetails Allowed(const PhotoDetails& details, DetailsRule rule);

}  // namespace pixcinch::codec
