#pragma once

// Which of a photo's own details travel with its shrunk copy. The window
// chooses the rule from its settings; the editor, the only program that
// reads a picture, applies it and says what it kept. The colour profile is
// always kept, and the camera's thumbnail, maker notes, serial numbers,
// names of people, and every place name never are.

namespace pixcinch {

enum class DetailsRule {
    DateAndCamera,  // date and time taken, the camera's make and model
    AlsoLocation,   // the same and the GPS position (latitude, longitude, altitude)
    Nothing,        // only the colours
};

// What a new picture holds of its original's details.
struct KeptDetails {
    bool date = false;
    bool camera = false;
    bool location = false;
    bool operator==(const KeptDetails&) const = default;
};

}  // namespace pixcinch
