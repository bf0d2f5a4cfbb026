#pragma once

// Reading the Exif orientation tag, the one piece of Exif the shrink uses.

#include <cstddef>

namespace pixcinch::jpeg {

// The Exif orientation tag (1 to 8): how the stored pixels must be turned to
// show the picture upright. Phones store the sensor's rows and only record the
// turn, so ignoring it shows half of all phone photos on their side.
enum class Orientation {
    Normal = 1,
    FlipHorizontal = 2,
    Rotate180 = 3,
    FlipVertical = 4,
    Transpose = 5,
    Rotate90 = 6,  // turn clockwise to show upright
    Transverse = 7,
    Rotate270 = 8,
};

// Reads the orientation from an Exif payload (the TIFF structure after
// "Exif\0\0"). Anything missing, out of range or malformed reads as Normal:
// a broken tag must not stop the picture from being shrunk.
Orientation ReadExifOrientation(const unsigned char* tiff, std::size_t length);

// True for the four orientations that swap width and height.
inline bool SwapsAxes(Orientation o) {
    return static_cast<int>(o) >= 5;
}

// Whether the stored rows (across) or columns (down) run from the upright
// picture's far edge to its near one: right to left for a side that ends
// up across, bottom to top for one that ends up down.
inline bool StoredAcrossRunsBackwards(Orientation o) {
    return o == Orientation::FlipHorizontal || o == Orientation::Rotate180 ||
           o == Orientation::Transverse || o == Orientation::Rotate270;
}
inline bool StoredDownRunsBackwards(Orientation o) {
    return o == Orientation::Rotate180 || o == Orientation::FlipVertical ||
           o == Orientation::Rotate90 || o == Orientation::Transverse;
}

}  // namespace pixcinch::jpeg
