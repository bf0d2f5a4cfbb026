#pragma once

// The progressive scripts of a colour picture.

#include <span>

#include "core/codec/input/libjpeg_session.h"

namespace pixcinch::jpeg {

// The progressive scans of a colour picture: all DC at once, then the low
// luma frequencies early and in two steps of precision, the colour's in
// single scans. 0.4-0.5 % smaller than libjpeg's jpeg_simple_progression on
// photographs and on the zone plate (bench/sweep.sh), and never larger there.
inline constexpr jpeg_scan_info kColourScans[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 2},  {1, {1}, 1, 8, 0, 0},
    {1, {2}, 1, 8, 0, 0},       {1, {0}, 9, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
    {1, {0}, 1, 63, 1, 0},      {1, {1}, 9, 63, 0, 0}, {1, {2}, 9, 63, 0, 0},
};
// The other script the counts choose from: the two lowest frequencies of
// each plane whole and first, the rest of the luma in three steps of
// precision and the colour's in one scan. Where a picture is smooth, its
// few large low coefficients cost less without precision steps: 0.2-4.4 %
// smaller than kColourScans on 17 of 18 progressive rows tried (canon
// 3-4 %, foliage 0.3 %); the cups at 90 % came out 0.4 % larger with it
// and keep kColourScans.
inline constexpr jpeg_scan_info kLowFrequenciesFirst[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 0},  {1, {1}, 1, 2, 0, 0},
    {1, {2}, 1, 2, 0, 0},       {1, {0}, 3, 63, 0, 2}, {1, {0}, 3, 63, 2, 1},
    {1, {1}, 3, 63, 0, 0},      {1, {2}, 3, 63, 0, 0}, {1, {0}, 3, 63, 1, 0},
};
// The third: as kLowFrequenciesFirst, but the rest of the luma in two steps
// of precision. Which costs less depends on how the luma's magnitudes
// fall, so the counts decide: the cups at 10-65 %, canon at 20-60 % and
// the 16-megapixel photo at 5-30 % come out 0.1-0.6 % smaller with it.
inline constexpr jpeg_scan_info kOneRefinement[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 0},  {1, {1}, 1, 2, 0, 0},  {1, {2}, 1, 2, 0, 0},
    {1, {0}, 3, 63, 0, 1},      {1, {1}, 3, 63, 0, 0}, {1, {2}, 3, 63, 0, 0}, {1, {0}, 3, 63, 1, 0},
};

// Every colour script: the first is the one a colour picture is set up
// with, and the counting threads count the others beside it so that the
// smallest is written. A new script is one more line here.
struct ColourScript {
    std::span<const jpeg_scan_info> script;
};
inline constexpr ColourScript kColourScripts[] = {
    {kColourScans},
    {kLowFrequenciesFirst},
    {kOneRefinement},
};

// The colour script that starts at `scans`, or none.
inline const ColourScript* ColourScriptOf(const jpeg_scan_info* scans) {
    for (const ColourScript& script : kColourScripts) {
        if (script.script.data() == scans) {
            return &script;
        }
    }
    return nullptr;
}

}  // namespace pixcinch::jpeg
