#pragma once

// Choosing the luma's quality for each picture: the coarsest of the flatter
// table's qualities whose error the eye would see no more than the error of
// the standard table at quality 85, judged from the picture's own
// coefficients before any is quantised.

#include <array>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace pixcinch::jpeg {

// The qualities the choice ranges over, the lowest first. Only these were
// measured against the peers (docs/benchmarks.md): a picture that wants
// something outside them gets the nearer end.
inline constexpr int kLowestLumaQuality = 80;
inline constexpr int kHighestLumaQuality = 87;

// The flatter table's steps at a candidate quality, in natural order, as
// jpeg_add_quant_table writes them with baseline steps.
void FlatterLumaSteps(int quality, UINT16 steps[DCTSIZE2]);

// The visible error that rounding to each candidate table would leave in a
// picture's luma, summed block by block. The eye's threshold at each
// frequency is taken to be the step of the standard's example table, which
// the standard says was found by psychovisual thresholding (Annex K). A
// block's threshold rises with its brightness (to the power 0.649) and,
// frequency by frequency, with the contrast already there to hide the error
// (masking: the threshold becomes |c|^0.7 x t^0.3 where the coefficient c
// is larger than the threshold t). Those two exponents are the published
// ones of the DCT-domain perceptual model this follows; no constant here was
// fitted to our pictures.
class MaskedError {
public:
    // One luma block's coefficients, in libjpeg's scale, natural order.
    void Add(const float coefficients[DCTSIZE2]);
    void Add(const MaskedError& other);

    // The lowest candidate quality whose error is at most the standard
    // table's at 85; the highest when none is.
    int Choose() const;

private:
    static constexpr int kCandidates = kHighestLumaQuality - kLowestLumaQuality + 1;
    std::array<double, kCandidates> candidate_{};
    double standard_ = 0.0;
};

}  // namespace pixcinch::jpeg
