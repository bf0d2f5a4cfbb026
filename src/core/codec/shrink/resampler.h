#pragma once

// A streaming, separable Lanczos-3 resampler for 8-bit rows.
//
// Why our own: the shrink decodes at a reduced DCT size where that still
// leaves a factor of four, on planes that arrive row by row from libjpeg.
// stb_image_resize wants the whole source picture in memory (900 MB for a
// 300-megapixel photo at 100 %), and libswscale/libvips would pull a large
// dependency into a program that otherwise needs only libjpeg. Holding only
// the rows the vertical window spans keeps memory at a few rows whatever the
// picture's size; bench/sweep.sh measures the result against vipsthumbnail.
//
// Filtering is vertical first, then horizontal: the vertical pass is a plain
// multiply-add over whole rows, which GCC vectorises, and the horizontal pass
// (interleaved channels, harder to vectorise) then runs on output rows only.
// When downscaling the kernel is stretched by the factor, which is what keeps
// fine detail from aliasing into moiré.

#include <cstdint>
#include <functional>
#include <vector>

namespace pixcinch::jpeg {

// The taps of one output sample: source index of the first, and the weights.
struct FilterTaps {
    int first = 0;
    int count = 0;
    int offset = 0;  // into FilterBank::weights
};

struct FilterBank {
    std::vector<FilterTaps> taps;  // one per output sample
    std::vector<float> weights;
    int maxCount = 0;
};

// Where the target's samples lie on the source's along one axis: target
// sample x is centred at (x + 0.5 + offset) * ratio, in source samples
// from the source's first edge. Plain counts (ratio source / target, no
// offset) are right only when both planes end where the picture does; a
// plane of half-resolution colour on an odd side holds half a sample past
// it, so its ratio must come from the picture's extents, and where the
// target is turned round that half sample lies at its start.
struct Axis {
    double ratio = 1.0;
    double offset = 0.0;
};

// Lanczos-3 weights mapping `source` samples onto `target` samples placed
// as `axis` says (edges clamped, each output's weights summing to 1).
FilterBank MakeLanczos3(int source, int target, Axis axis);

// A bank's outputs four at a time, for one-channel rows: each group's
// weights laid out over one window of source samples, a row of four weights
// (one for each output, zero outside its own taps) for each sample in it.
// One sample then meets four weights in one vector multiply-add, where the
// taps one by one cost the horizontal pass more than the vertical one and
// the transform together. Each output still adds its own products in the
// same order, the zeros between them changing nothing, so the rows come
// out as the bank's taps one by one give them.
struct GroupedBank {
    static constexpr int kLanes = 4;
    struct Group {
        int first = 0;   // the window's first source sample
        int count = 0;   // its samples
        int offset = 0;  // into weights: count rows of kLanes
    };
    std::vector<Group> groups;  // the last may hold fewer than kLanes outputs
    std::vector<float> weights;
};
GroupedBank GroupFourAtATime(const FilterBank& bank);

// One row of `width` one-channel samples through a grouped bank; `out`
// holds whole groups of kLanes outputs.
void HorizontalGrouped(const GroupedBank& bank, const float* in, std::uint8_t* out);

class Resampler {
public:
    // Receives each output row in order; false stops the resampling.
    using RowSink = std::function<bool(const std::uint8_t* row)>;

    Resampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int channels,
              Axis across, Axis down, RowSink sink);

    // Takes the next source row (sourceWidth * channels bytes). Returns false
    // once the sink has refused a row.
    bool PushRow(const std::uint8_t* row);

private:
    void EmitReady();
    void Horizontal(const float* in, std::uint8_t* out) const;

    int sourceWidth_, sourceHeight_, targetWidth_, targetHeight_, channels_;
    RowSink sink_;
    FilterBank horizontal_, vertical_;
    GroupedBank grouped_;  // of horizontal_, for one channel
    bool identityWidth_;
    std::vector<std::uint8_t> ring_;  // the last vertical_.maxCount source rows
    int ringRows_;
    int rowsIn_ = 0;
    int rowsOut_ = 0;
    bool stopped_ = false;
    std::vector<float> column_;      // vertically filtered row, source width
    std::vector<std::uint8_t> out_;  // one output row
};

}  // namespace pixcinch::jpeg
