#pragma once

// The shrink's own forward DCT and quantiser. libjpeg's quantiser rounds
// every coefficient to the nearest step; this one chooses, block by block,
// the coefficients that cost the least in distortion plus lambda times bits,
// with bits counted from the Huffman table the entropy coder will start from
// (run lengths, their zero-run escapes and the end of block included). It
// drops a lone coefficient whose code costs more than it buys, or takes one
// step less where that saves bits. Errors are weighed as the eye weighs
// them: the same error costs more in a flat block than in a busy one, and
// more at a coarse frequency than at a fine one. On the
// benchmark pictures that is 6-10 % fewer bytes for a luma SSIM change of a
// few 1/10000 (bench/sweep.sh).

#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace pixcinch::jpeg {

// The DCT of the 8x8 block at column x of eight rows, in libjpeg's
// coefficient scale (orthonormal, samples level-shifted by 128), natural order.
void ForwardDct(const std::uint8_t* const rows[DCTSIZE], std::size_t x,
                float coefficients[DCTSIZE2]);

class TrellisQuantiser {
public:
    // steps: the quantisation table in natural order (as JQUANT_TBL holds it);
    // ac: the Huffman table of the AC coefficients whose code lengths price
    // the symbols; lambda: bits against squared error, per unit of the mean
    // weighted squared error (plus one) that rounding leaves in the block's
    // AC coefficients. Lambda 0 rounds to nearest, as libjpeg does.
    TrellisQuantiser(const UINT16 steps[DCTSIZE2], const JHUFF_TBL& ac, float lambda);

    // Quantises one block's coefficients (natural order) into `out`.
    void Quantise(const float coefficients[DCTSIZE2], JCOEF out[DCTSIZE2]) const;

    // The AC bits of a quantised block with these code lengths: what the
    // quantiser minimises, for the tests.
    float AcBits(const JCOEF block[DCTSIZE2]) const;

private:
    struct Block;
    void Measure(const float coefficients[DCTSIZE2], Block& block) const;
    void Choose(Block& block) const;
    void Trace(const float coefficients[DCTSIZE2], const Block& block, JCOEF out[DCTSIZE2]) const;

    float step_[DCTSIZE2];        // by zigzag position
    float reciprocal_[DCTSIZE2];  // 1 / step_
    float weight_[DCTSIZE2];      // how much an error there counts
    int natural_[DCTSIZE2];       // zigzag position -> natural index
    float symbolBits_[256];       // code length of each (run, size) symbol
    float lambda_;
};

}  // namespace pixcinch::jpeg
