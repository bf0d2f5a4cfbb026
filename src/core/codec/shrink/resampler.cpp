// Resampling: the Lanczos-3 filter banks and the two passes over the rows.

#include "core/codec/shrink/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixcinch::jpeg {
namespace {

constexpr double kPi = 3.14159265358979323846;

// sin(a + k * step) for k = 0, 1, 2, ... by turning a unit vector: building
// the filter banks with a sine per tap took 4-5 ms before the first row of a
// 4-megapixel picture could be resampled.
class Sines {
public:
    Sines(double a, double step)
        : sin_(std::sin(a)),
          cos_(std::cos(a)),
          stepSin_(std::sin(step)),
          stepCos_(std::cos(step)) {}
    double value() const { return sin_; }
    // Turns the angle by one step with the angle-addition formulas. The new sine waits in a
    // temporary because the cosine's line still needs the old one.
    void Next() {
        const double s = sin_ * stepCos_ + cos_ * stepSin_;
        cos_ = cos_ * stepCos_ - sin_ * stepSin_;
        sin_ = s;
    }

private:
    double sin_, cos_, stepSin_, stepCos_;
};

// Lanczos-3 at x, given sin(pi x) and sin(pi x / 3).
double Lanczos3(double x, double sinPiX, double sinPiXThird) {
    // An exact zero outside the kernel is what lets MakeLanczos3 trim the taps its rounded-out
    // window adds; the stepped sines alone would leave tiny non-zero weights there.
    if (std::abs(x) >= 3.0) {
        return 0.0;
    }
    // At the centre the formula below is 0 / 0, whose limit is 1.
    if (std::abs(x) < 1e-9) {
        return 1.0;
    }
    // The product of sin(pi x) / (pi x) and sin(pi x / 3) / (pi x / 3), with the divisions
    // gathered into one.
    return sinPiX * sinPiXThird * 3.0 / (kPi * kPi * x * x);
}

// The kernel's negative lobes can push a sum below 0 or above 255 beside a sharp edge, so both
// ends are clamped before the cast. 254.4 gives 254 and 254.6 gives 255.
std::uint8_t Clamp8(float v) {
    // +0.5 then truncation rounds to nearest for the non-negative range.
    if (v <= 0.0f) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(v + 0.5f);
}

// Filters interleaved pixels, with one set of weights for all channels of a pixel. C is a template
// argument so that the inner loops have a fixed length.
template <int C>
void HorizontalPass(const FilterBank& bank, const float* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        const FilterTaps& t = bank.taps[std::size_t(x)];
        const float* w = bank.weights.data() + t.offset;
        const float* src = in + std::size_t(t.first) * C;
        float acc[C] = {};
        for (int k = 0; k < t.count; ++k) {
            for (int c = 0; c < C; ++c) {
                acc[c] += w[k] * src[k * C + c];
            }
        }
        for (int c = 0; c < C; ++c) {
            out[std::size_t(x) * C + c] = Clamp8(acc[c]);
        }
    }
}

}  // namespace

GroupedBank GroupFourAtATime(const FilterBank& bank) {
    constexpr int kLanes = GroupedBank::kLanes;
    GroupedBank grouped;
    const int outputs = int(bank.taps.size());
    for (int x = 0; x < outputs; x += kLanes) {
        const int lanes = std::min(kLanes, outputs - x);
        // The group's window is the union of its outputs' windows. Four outputs of 6 taps starting
        // at 0, 1, 2 and 3 share samples 0 to 8, so the group holds 9 rows of 4 weights.
        int first = bank.taps[std::size_t(x)].first, end = first;
        for (int j = 0; j < lanes; ++j) {
            const FilterTaps& t = bank.taps[std::size_t(x + j)];
            first = std::min(first, t.first);
            end = std::max(end, t.first + t.count);
        }
        GroupedBank::Group group{first, end - first, int(grouped.weights.size())};
        // The group's offset was taken before this growth, so it points at the new block. The zero
        // fill stands for samples outside an output's own taps and for the lanes a short last
        // group leaves unused.
        grouped.weights.resize(grouped.weights.size() + std::size_t(group.count) * kLanes, 0.0F);
        for (int j = 0; j < lanes; ++j) {
            const FilterTaps& t = bank.taps[std::size_t(x + j)];
            for (int k = 0; k < t.count; ++k) {
                // Row = the sample's place in the shared window, column = the output's lane. A tap
                // on sample 5 for lane 2, in a window starting at 3, lands at offset + 2 * 4 + 2.
                grouped.weights[std::size_t(group.offset + (t.first - first + k) * kLanes + j)] =
                    bank.weights[std::size_t(t.offset + k)];
            }
        }
        grouped.groups.push_back(group);
    }
    return grouped;
}

// Writes four bytes for every group, the last one included: 10 outputs make 3 groups and 12 bytes,
// so `out` must be sized by groups and not by the target width.
void HorizontalGrouped(const GroupedBank& bank, const float* in, std::uint8_t* out) {
    constexpr int kLanes = GroupedBank::kLanes;
    // Written as a vector, since GCC otherwise vectorises along the window
    // and adds the lanes one by one.
    using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
    for (const GroupedBank::Group& group : bank.groups) {
        const float* src = in + group.first;
        const float* w = bank.weights.data() + group.offset;
        Lanes acc = {};
        for (int i = 0; i < group.count; ++i) {
            Lanes weights;
            // The vector's float storage need not have the alignment the vector type expects;
            // memcpy loads it without that requirement.
            std::memcpy(&weights, w + i * kLanes, sizeof weights);
            acc += weights * src[i];
        }
        for (int j = 0; j < kLanes; ++j) {
            out[j] = Clamp8(acc[j]);
        }
        out += kLanes;
    }
}

FilterBank MakeLanczos3(int source, int target, Axis axis) {
    FilterBank bank;
    bank.taps.resize(std::size_t(target));
    const double ratio = axis.ratio;
    const double stretch = std::max(1.0, ratio);  // widen the kernel when shrinking
    const double support = 3.0 * stretch;
    std::vector<double> raw;
    for (int x = 0; x < target; ++x) {
        // With ratio 2 and no offset, output 10 is centred at 21, on the border between samples 20
        // and 21, whose own centres lie at 20.5 and 21.5.
        const double centre = (x + 0.5 + axis.offset) * ratio;
        // Continuing that example, support is 6 and the window runs from 15 to 27. Sample 27 lies
        // at (27.5 - 21) / 2 = 3.25, beyond the kernel, and is trimmed below, leaving 12 taps. At
        // the picture's edges the window is cut short instead.
        const int first = std::max(0, int(std::floor(centre - support)));
        const int last = std::min(source - 1, int(std::ceil(centre + support)));
        raw.clear();
        double sum = 0.0;
        const double x0 = (first + 0.5 - centre) / stretch;
        // Both sines start at sample `first` and must be stepped once for each sample in the loop,
        // or they drift away from x.
        Sines sinPiX(kPi * x0, kPi / stretch), sinPiXThird(kPi * x0 / 3.0, kPi / stretch / 3.0);
        for (int i = first; i <= last; ++i) {
            const double x = (i + 0.5 - centre) / stretch;
            const double w = Lanczos3(x, sinPiX.value(), sinPiXThird.value());
            sinPiX.Next();
            sinPiXThird.Next();
            raw.push_back(w);
            sum += w;
        }
        // Trim zero taps at both ends so the loops do no useless work.
        int begin = 0;
        int end = int(raw.size());
        while (begin < end && raw[std::size_t(begin)] == 0.0) {
            ++begin;
        }
        while (end > begin && raw[std::size_t(end - 1)] == 0.0) {
            --end;
        }
        FilterTaps& t = bank.taps[std::size_t(x)];
        t.offset = int(bank.weights.size());
        if (begin == end || sum == 0.0) {
            // Cannot happen for Lanczos-3 (the centre tap is never zero), but a
            // nearest-neighbour tap is the safe answer if it ever did.
            t.first = std::clamp(int(centre), 0, source - 1);
            t.count = 1;
            bank.weights.push_back(1.0f);
        } else {
            t.first = first + begin;
            t.count = end - begin;
            for (int i = begin; i < end; ++i) {
                // Dividing by the sum keeps flat areas at their value, also at the edges, where
                // part of the kernel has been cut off.
                bank.weights.push_back(float(raw[std::size_t(i)] / sum));
            }
        }
        // The resampler sizes its ring of source rows by this, so it must cover the longest
        // window.
        bank.maxCount = std::max(bank.maxCount, t.count);
    }
    return bank;
}

// Initialisation follows the order of declaration in the class: ringRows_ reads vertical_, which
// therefore has to be declared before it. Every output has at least one tap, so a target height of
// 1 or more gives the ring at least one row.
Resampler::Resampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                     int channels, Axis across, Axis down, RowSink sink)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      channels_(channels),
      sink_(std::move(sink)),
      horizontal_(MakeLanczos3(sourceWidth, targetWidth, across)),
      vertical_(MakeLanczos3(sourceHeight, targetHeight, down)),
      identityWidth_(sourceWidth == targetWidth && across.ratio == 1.0 && across.offset == 0.0),
      ringRows_(vertical_.maxCount) {
    const std::size_t rowBytes = std::size_t(sourceWidth) * channels;
    ring_.resize(rowBytes * std::size_t(ringRows_));
    column_.resize(rowBytes);
    std::size_t outBytes = std::size_t(targetWidth) * channels;
    if (channels == 1 && !identityWidth_) {
        grouped_ = GroupFourAtATime(horizontal_);
        // Room for the last group's unused lanes.
        outBytes = grouped_.groups.size() * GroupedBank::kLanes;
    }
    out_.resize(outBytes);
}

// Copies the row, so the caller may reuse its buffer at once. Rows beyond the source height are
// ignored and do not count as a refusal.
bool Resampler::PushRow(const std::uint8_t* row) {
    if (stopped_ || rowsIn_ >= sourceHeight_) {
        return !stopped_;
    }
    const std::size_t rowBytes = std::size_t(sourceWidth_) * channels_;
    // With a ring of 12 rows, row 13 replaces row 1. That row is no longer needed: an output still
    // waiting for row 13 has a window of at most 12 rows, so it starts at row 2 or later.
    std::memcpy(ring_.data() + std::size_t(rowsIn_ % ringRows_) * rowBytes, row, rowBytes);
    ++rowsIn_;
    EmitReady();
    return !stopped_;
}

void Resampler::EmitReady() {
    const std::size_t rowBytes = std::size_t(sourceWidth_) * channels_;
    // One source row can complete several outputs when enlarging, or none when shrinking, hence a
    // loop.
    while (!stopped_ && rowsOut_ < targetHeight_) {
        const FilterTaps& t = vertical_.taps[std::size_t(rowsOut_)];
        if (t.first + t.count > rowsIn_) {
            return;  // its window is not complete yet
        }
        const float* w = vertical_.weights.data() + t.offset;
        float* col = column_.data();
        {
            // The first tap assigns where the others add, which spares clearing the column left by
            // the previous output.
            const std::uint8_t* src = ring_.data() + std::size_t(t.first % ringRows_) * rowBytes;
            const float w0 = w[0];
            for (std::size_t i = 0; i < rowBytes; ++i) {
                col[i] = w0 * src[i];
            }
        }
        for (int k = 1; k < t.count; ++k) {
            const std::uint8_t* src =
                ring_.data() + std::size_t((t.first + k) % ringRows_) * rowBytes;
            const float wk = w[k];
            for (std::size_t i = 0; i < rowBytes; ++i) {
                col[i] += wk * src[i];
            }
        }
        // The column stays in float between the passes, negative and over-range values included,
        // so rounding and clamping happen once.
        Horizontal(col, out_.data());
        ++rowsOut_;
        if (!sink_(out_.data())) {
            stopped_ = true;
        }
    }
}

void Resampler::Horizontal(const float* in, std::uint8_t* out) const {
    // Must come before the switch: for one channel at unchanged width the constructor leaves
    // grouped_ empty.
    if (identityWidth_) {
        const std::size_t n = std::size_t(targetWidth_) * channels_;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Clamp8(in[i]);
        }
        return;
    }
    switch (channels_) {
        case 1:
            HorizontalGrouped(grouped_, in, out);
            break;
        case 3:
            HorizontalPass<3>(horizontal_, in, out, targetWidth_);
            break;
        default:
            HorizontalPass<4>(horizontal_, in, out, targetWidth_);
            break;
    }
}

}  // namespace pixcinch::jpeg
