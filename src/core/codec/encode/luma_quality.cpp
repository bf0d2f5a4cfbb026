// The luma's quality for each picture, from its masked rounding error.

#include "core/codec/encode/luma_quality.h"

#include <algorithm>
#include <cmath>

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/shrink/quality_ladder.h"

namespace pixcinch::jpeg {
namespace {

// jpeg_add_quant_table's rounding with baseline steps, so that the steps
// judged are the steps written.
float Step(unsigned int base, int quality) {
    const long scale = jpeg_quality_scaling(quality);
    return float(std::clamp((long(base) * scale + 50) / 100, 1L, 255L));
}

struct Tables {
    // [candidate][k]: the flatter table at each candidate quality, then the
    // standard's at the quality the shrink has always written (the first
    // rung of the retry ladder); and their reciprocals.
    static constexpr int kTables = kHighestLumaQuality - kLowestLumaQuality + 2;
    float step[kTables][DCTSIZE2];
    float reciprocal[kTables][DCTSIZE2];
    Tables() {
        for (int k = 0; k < DCTSIZE2; ++k) {
            for (int q = kLowestLumaQuality; q <= kHighestLumaQuality; ++q) {
                step[q - kLowestLumaQuality][k] = Step(kFlatterLuminance[k], q);
            }
            step[kTables - 1][k] = Step(kStandardLuminance[k], kQualityLadder[0].luma);
            for (int t = 0; t < kTables; ++t) {
                reciprocal[t][k] = 1.0F / step[t][k];
            }
        }
    }
};

const Tables& CandidateTables() {
    static const Tables tables;
    return tables;
}

// Rounds to the nearest integer (ties to even) by adding and taking away
// 1.5 x 2^23, which the compiler vectorises where std::nearbyint is a call:
// exact for any quotient below 2^22, and a coefficient over its step is
// under 1024.
float Rounded(float x) {
    constexpr float kMagic = 12582912.0F;
    return (x + kMagic) - kMagic;
}

// The weighted squared rounding error of a block at one table, summed in
// eight lanes so that the compiler can vectorise the sum in a fixed order.
float WeighedError(const float coefficients[DCTSIZE2], const float weight[DCTSIZE2],
                   const float step[DCTSIZE2], const float reciprocal[DCTSIZE2]) {
    constexpr int kLanes = 8;
    float lanes[kLanes] = {};
    for (int k = 0; k < DCTSIZE2; k += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const float c = coefficients[k + j];
            const float error = c - step[k + j] * Rounded(c * reciprocal[k + j]);
            lanes[j] += weight[k + j] * error * error;
        }
    }
    float sum = 0.0F;
    for (const float lane : lanes) {
        sum += lane;
    }
    return sum;
}

}  // namespace

void FlatterLumaSteps(int quality, UINT16 steps[DCTSIZE2]) {
    for (int k = 0; k < DCTSIZE2; ++k) {
        steps[k] = UINT16(Step(kFlatterLuminance[k], quality));
    }
}

void MaskedError::Add(const float coefficients[DCTSIZE2]) {
    // The block's mean brightness from its DC (level-shifted, 8 x the mean).
    const float brightness = std::max(coefficients[0] + 1024.0F, 8.0F) / 1024.0F;
    const float adaptation = std::pow(brightness, 0.649F);
    float weight[DCTSIZE2];
    for (int k = 0; k < DCTSIZE2; ++k) {
        const float c = std::fabs(coefficients[k]);
        const float threshold = float(kStandardLuminance[k]) * adaptation;
        const float masked =
            k == 0 || c <= threshold ? threshold : threshold * std::pow(c / threshold, 0.7F);
        weight[k] = 1.0F / (masked * masked);
    }
    const Tables& tables = CandidateTables();
    for (int i = 0; i < kCandidates; ++i) {
        candidate_[std::size_t(i)] +=
            WeighedError(coefficients, weight, tables.step[i], tables.reciprocal[i]);
    }
    standard_ += WeighedError(coefficients, weight, tables.step[kCandidates],
                              tables.reciprocal[kCandidates]);
}

void MaskedError::Add(const MaskedError& other) {
    for (int i = 0; i < kCandidates; ++i) {
        candidate_[std::size_t(i)] += other.candidate_[std::size_t(i)];
    }
    standard_ += other.standard_;
}

int MaskedError::Choose() const {
    for (int i = 0; i < kCandidates; ++i) {
        if (candidate_[std::size_t(i)] <= standard_) {
            return kLowestLumaQuality + i;
        }
    }
    return kHighestLumaQuality;
}

}  // namespace pixcinch::jpeg
