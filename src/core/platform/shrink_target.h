#pragma once

// What a run shrinks one picture to: a percentage of both of its sides, or a
// new upright size in pixels (the Shrink Several Pictures window's longest
// side, worked out for each picture). The same target drives a prediction
// and the run it predicts, so the two give the same file.

#include <compare>
#include <string>

namespace pixcinch {

struct ShrinkTarget {
    int percent = 0;  // used when `width` is 0
    int width = 0;    // pixels, upright; 0 for a percentage
    int height = 0;

    ShrinkTarget() = default;
    // A percentage converts implicitly: it is what most callers mean.
    ShrinkTarget(int percentage) : percent(percentage) {}
    static ShrinkTarget Pixels(int w, int h) {
        ShrinkTarget target;
        target.width = w;
        target.height = h;
        return target;
    }
    bool InPixels() const { return width > 0; }
    auto operator<=>(const ShrinkTarget&) const = default;

    // The editor's `--predict` first argument: "37" for a percentage,
    // "1600x1067" for a size in pixels.
    std::string PredictArgument() const {
        return InPixels() ? std::to_string(width) + "x" + std::to_string(height)
                          : std::to_string(percent);
    }
};

}  // namespace pixcinch
