// Finding the orientation tag in an Exif block, each offset checked against its length.

#include "core/codec/input/exif.h"

#include <cstdint>

namespace pixcinch::jpeg {

// Takes the byte order from the first two bytes, follows the offset at byte 4 to the first
// directory and walks its 12-byte entries until one settles the answer.
Orientation ReadExifOrientation(const unsigned char* tiff, std::size_t length) {
    if (tiff == nullptr || length < 8) {
        return Orientation::Normal;
    }
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        little = true;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        little = false;
    } else {
        return Orientation::Normal;
    }
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    if (u16(2) != 42) {
        return Orientation::Normal;
    }
    const std::size_t ifd = u32(4);
    // Length is at least 8 here, so the subtraction cannot wrap, and the two-byte entry count
    // fits.
    if (ifd > length - 2) {
        return Orientation::Normal;
    }
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + i * 12;
        // A directory cut short still yields its whole entries: with ifd 8 and length 26, entry 0
        // (10 to 21) is read and entry 1 stops the loop.
        if (entry + 12 > length) {
            break;
        }
        // Tag 0x0112, type SHORT, one value stored in the entry itself.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3 && u32(entry + 4) == 1) {
            // A SHORT fills the first two of the four value bytes in either byte order: big-endian
            // 00 06 00 00 gives 6.
            const std::uint32_t value = u16(entry + 8);
            if (value >= 1 && value <= 8) {
                return static_cast<Orientation>(value);
            }
            return Orientation::Normal;
        }
    }
    return Orientation::Normal;
}

}  // namespace pixcinch::jpeg
