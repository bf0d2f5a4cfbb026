// Transform and quantisation: the forward DCT and the trellis quantiser.

#include "core/codec/encode/trellis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/codec/encode/zigzag.h"

namespace pixcinch::jpeg {
namespace {

// The largest AC magnitude an 8-bit baseline picture can code (size 10).
constexpr int kMaxAc = 1023;
// The price of a symbol the table has no code for: never the cheaper choice.
constexpr float kMissingSymbolBits = 32.0F;
constexpr int kEndOfBlock = 0x00;
constexpr int kZeroRun16 = 0xF0;
// How far back a run may start (see Quantise): 3 instead of 6 gave at most
// 0.15 % more bytes and took a tenth off the time on the zone plate.
constexpr int kPredecessors = 3;
// An error at horizontal and vertical frequencies u and v counts
// (1 + u + v) to the power -kFalloff as much as one in the block's mean: the
// eye's sensitivity to contrast falls off towards the finest detail of a
// block, and butteraugli with it. Against the trellis's error unweighted, 0.5
// took the median bytes over mozjpeg's at equal butteraugli from 0.927 to
// 0.912 on the quick rows of bench/sweep.sh for the same median at equal
// SSIM; 0.75 and 1 missed vipsthumbnail's goals on 6 and 13 of those rows
// instead of 2, and 0.3 gained a third as much (docs/benchmarks.md).
constexpr double kFalloff = 0.5;

// The Arai-Agui-Nakajima factorisation of the 8-point DCT: 5 multiplications
// a transform instead of 64, with each output off by a known factor that the
// last step takes out. kScale[u][v] is 1 / (8 * a[u] * a[v]), where
// a[0] = 1 and a[k] = sqrt(2) * cos(k * pi / 16).
struct AanScale {
    float s[DCTSIZE][DCTSIZE];
    AanScale() {
        const double pi = std::acos(-1.0);
        double a[DCTSIZE];
        for (int k = 0; k < DCTSIZE; ++k) {
            a[k] = k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16.0);
        }
        for (int u = 0; u < DCTSIZE; ++u) {
            for (int v = 0; v < DCTSIZE; ++v) {
                s[u][v] = float(1.0 / (8.0 * a[u] * a[v]));
            }
        }
    }
};
const AanScale kAanScale;

// One pass of the factorised transform over eight lanes at once: v[n] holds
// sample n of each lane, and comes back as frequency n. Every statement is a
// loop over the lanes, which the compiler turns into vector instructions.
void Aan8(float v[DCTSIZE][DCTSIZE]) {
    for (int i = 0; i < DCTSIZE; ++i) {
        const float tmp0 = v[0][i] + v[7][i], tmp7 = v[0][i] - v[7][i];
        const float tmp1 = v[1][i] + v[6][i], tmp6 = v[1][i] - v[6][i];
        const float tmp2 = v[2][i] + v[5][i], tmp5 = v[2][i] - v[5][i];
        const float tmp3 = v[3][i] + v[4][i], tmp4 = v[3][i] - v[4][i];

        const float even10 = tmp0 + tmp3, even13 = tmp0 - tmp3;
        const float even11 = tmp1 + tmp2, even12 = tmp1 - tmp2;
        v[0][i] = even10 + even11;
        v[4][i] = even10 - even11;
        const float z1 = (even12 + even13) * 0.707106781F;
        v[2][i] = even13 + z1;
        v[6][i] = even13 - z1;

        const float odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
        const float z5 = (odd10 - odd12) * 0.382683433F;
        const float z2 = 0.541196100F * odd10 + z5;
        const float z4 = 1.306562965F * odd12 + z5;
        const float z3 = odd11 * 0.707106781F;
        const float z11 = tmp7 + z3, z13 = tmp7 - z3;
        v[5][i] = z13 + z2;
        v[3][i] = z13 - z2;
        v[1][i] = z11 + z4;
        v[7][i] = z11 - z4;
    }
}

int SizeOf(int magnitude) {
    return int(std::bit_width(unsigned(magnitude)));
}

}  // namespace

void ForwardDct(const std::uint8_t* const rows[DCTSIZE], std::size_t x,
                float coefficients[DCTSIZE2]) {
    // Down the columns, then (transposed) along the rows.
    float block[DCTSIZE][DCTSIZE];
    for (int y = 0; y < DCTSIZE; ++y) {
        const std::uint8_t* row = rows[y] + x;
        for (int n = 0; n < DCTSIZE; ++n) {
            block[y][n] = float(int(row[n]) - CENTERJSAMPLE);
        }
    }
    Aan8(block);  // block[u][x]: vertical frequency u of column x
    float across[DCTSIZE][DCTSIZE];
    for (int u = 0; u < DCTSIZE; ++u) {
        for (int n = 0; n < DCTSIZE; ++n) {
            across[n][u] = block[u][n];
        }
    }
    Aan8(across);  // across[v][u]
    for (int u = 0; u < DCTSIZE; ++u) {
        for (int v = 0; v < DCTSIZE; ++v) {
            coefficients[u * DCTSIZE + v] = across[v][u] * kAanScale.s[u][v];
        }
    }
}

TrellisQuantiser::TrellisQuantiser(const UINT16 steps[DCTSIZE2], const JHUFF_TBL& ac, float lambda)
    : lambda_(lambda) {
    for (int z = 0; z < DCTSIZE2; ++z) {
        natural_[z] = kZigzag[z];
        step_[z] = float(std::max<UINT16>(1, steps[kZigzag[z]]));
        reciprocal_[z] = 1.0F / step_[z];
        const int u = kZigzag[z] / DCTSIZE, v = kZigzag[z] % DCTSIZE;
        weight_[z] = float(std::pow(1.0 + u + v, -kFalloff));
    }
    std::fill(std::begin(symbolBits_), std::end(symbolBits_), kMissingSymbolBits);
    // bits[l] codes of length l, in the order of huffval.
    int next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < ac.bits[length] && next < 256; ++i, ++next) {
            symbolBits_[ac.huffval[next]] = float(length);
        }
    }
}

// One block on its way through the quantiser, by zigzag position.
struct TrellisQuantiser::Block {
    // The magnitude in steps, rounded to nearest, and the running sum of the
    // distortion of coding every coefficient up to there as zero.
    float magnitude[DCTSIZE2];
    int rounded[DCTSIZE2];
    float zeroed[DCTSIZE2 + 1];  // zeroed[z]: positions 1..z as zero
    float lambda = 0;            // this block's price of a bit
    // The candidates for a non-zero value (see Choose), candidate 0 the
    // block's start.
    int position[DCTSIZE2];
    float cost[DCTSIZE2];
    float base[DCTSIZE2];
    int value[DCTSIZE2];
    int previous[DCTSIZE2];
    int count = 0;
};

void TrellisQuantiser::Quantise(const float coefficients[DCTSIZE2], JCOEF out[DCTSIZE2]) const {
    // DC is coded as a difference from the previous block's: rounded plainly.
    const float dc = coefficients[0] / step_[0];
    out[0] = JCOEF(dc < 0 ? -std::floor(-dc + 0.5F) : std::floor(dc + 0.5F));
    for (int z = 1; z < DCTSIZE2; ++z) {
        out[natural_[z]] = 0;
    }
    Block block;
    Measure(coefficients, block);
    Choose(block);
    Trace(coefficients, block, out);
}

void TrellisQuantiser::Measure(const float coefficients[DCTSIZE2], Block& block) const {
    block.zeroed[0] = 0;
    float rounding = 0;  // the squared error of rounding every coefficient
    for (int z = 1; z < DCTSIZE2; ++z) {
        const float c = std::fabs(coefficients[natural_[z]]);
        block.magnitude[z] = c * reciprocal_[z];
        const int nearest = int(block.magnitude[z] + 0.5F);
        block.rounded[z] = std::min(kMaxAc, nearest);
        block.zeroed[z] = block.zeroed[z - 1] + weight_[z] * c * c;
        const float error = c - float(nearest) * step_[z];
        rounding += weight_[z] * error * error;
    }
    // A block's price of a bit follows the error that plain rounding would
    // leave in it: where the table already drops most of a busy block's
    // detail, a little more error costs the eye little, and in a smooth block
    // the trellis may add hardly any. At high rates a bit takes 2 ln 2 of a
    // coefficient's squared error away, so lambda = 2 ln 2 (1.39) would aim
    // each coefficient at the block's mean rounding error. The unit added
    // keeps a price on bits where rounding happens to be nearly exact, so
    // the trellis may still save them there.
    block.lambda = lambda_ * (rounding / float(DCTSIZE2 - 1) + 1.0F);
}

// Dynamic programming over the positions that may hold a non-zero value:
// cost[i] is the cheapest way to code the block up to and including
// candidate i, non-zero there. Candidate 0 is the block's start. The
// cost through a predecessor is split as base (its cost less the zeroing
// distortion up to it) plus the zeroing distortion up to here, so each
// predecessor costs a few additions.
void TrellisQuantiser::Choose(Block& block) const {
    const float lambda = block.lambda;
    const float* zeroed = block.zeroed;
    int* position = block.position;
    float* base = block.base;
    block.position[0] = 0;
    block.cost[0] = 0;
    block.base[0] = 0;
    int count = 1;
    const float zeroRunCost = lambda * symbolBits_[kZeroRun16];
    for (int z = 1; z < DCTSIZE2; ++z) {
        const int high = block.rounded[z];
        if (high == 0) {
            continue;
        }
        // The nearest value, and one step towards zero.
        const int low = std::max(1, high - 1);
        const int highSize = SizeOf(high), lowSize = SizeOf(low);
        const float highError = (block.magnitude[z] - float(high)) * step_[z];
        const float lowError = (block.magnitude[z] - float(low)) * step_[z];
        const float highOwn = weight_[z] * highError * highError + lambda * float(highSize);
        const float lowOwn = weight_[z] * lowError * lowError + lambda * float(lowSize);
        float best = std::numeric_limits<float>::max();
        int bestValue = high, bestPrevious = 0;
        // The nearest predecessors and the block's start: a run back past
        // more non-zero candidates than this is almost never the cheapest,
        // and leaving it out keeps a busy block's cost linear. Rounding
        // every coefficient stays among the paths, so the result never
        // costs more than plain rounding.
        auto scan = [&](int size, float own, int v) {
            const float* bits = &symbolBits_[size];
            auto consider = [&](int i) {
                const int run = z - position[i] - 1;
                const float total = base[i] + zeroed[z - 1] + float(run >> 4) * zeroRunCost +
                                    lambda * bits[(run & 15) << 4] + own;
                if (total < best) {
                    best = total;
                    bestValue = v;
                    bestPrevious = i;
                }
            };
            for (int i = count - 1; i >= std::max(1, count - kPredecessors); --i) {
                consider(i);
            }
            consider(0);
        };
        if (highSize == lowSize) {
            // The same symbols either way: one look at the predecessors.
            const bool nearest = highOwn <= lowOwn;
            scan(highSize, nearest ? highOwn : lowOwn, nearest ? high : low);
        } else {
            scan(highSize, highOwn, high);
            scan(lowSize, lowOwn, low);
        }
        position[count] = z;
        block.cost[count] = best;
        base[count] = best - zeroed[z];
        block.value[count] = bestValue;
        block.previous[count] = bestPrevious;
        ++count;
    }
    block.count = count;
}

// Where the block ends: after the last candidate kept, with an end of block
// unless that is the last position. Then back along the cheapest path.
void TrellisQuantiser::Trace(const float coefficients[DCTSIZE2], const Block& block,
                             JCOEF out[DCTSIZE2]) const {
    const float* zeroed = block.zeroed;
    float best = std::numeric_limits<float>::max();
    int last = 0;
    for (int i = 0; i < block.count; ++i) {
        const float tail = zeroed[DCTSIZE2 - 1] - zeroed[block.position[i]];
        const float end =
            block.position[i] == DCTSIZE2 - 1 ? 0.0F : block.lambda * symbolBits_[kEndOfBlock];
        const float total = block.cost[i] + tail + end;
        if (total < best) {
            best = total;
            last = i;
        }
    }
    for (int i = last; i > 0; i = block.previous[i]) {
        const int k = natural_[block.position[i]];
        out[k] = JCOEF(coefficients[k] < 0 ? -block.value[i] : block.value[i]);
    }
}

float TrellisQuantiser::AcBits(const JCOEF block[DCTSIZE2]) const {
    float bits = 0;
    int run = 0;
    for (int z = 1; z < DCTSIZE2; ++z) {
        const int v = std::abs(int(block[natural_[z]]));
        if (v == 0) {
            ++run;
            continue;
        }
        const int size = SizeOf(v);
        bits += float(run >> 4) * symbolBits_[kZeroRun16] + symbolBits_[((run & 15) << 4) | size] +
                float(size);
        run = 0;
    }
    if (run > 0) {
        bits += symbolBits_[kEndOfBlock];
    }
    return bits;
}

}  // namespace pixcinch::jpeg
