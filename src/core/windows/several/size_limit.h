#pragma once

// The size limit of the Shrink Several Pictures window: reading the limit as
// the user types it, and finding the percentage at which the pictures' total
// fits under it from the totals predicted so far.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/status.h"
#include "core/rules/thresholds.h"

namespace pixcinch {

// Mail providers state their limits in decimal megabytes.
inline constexpr std::int64_t kBytesPerMegabyte = 1'000'000;

// The limit in bytes a text names: a positive number of megabytes with a
// decimal comma or point ("20", "9,5", "9.5 MB"). Nothing for an empty text;
// a failure, for the user, for anything else.
std::optional<Result<std::int64_t>> ParseSizeLimit(std::string_view text);

// What the fit search needs next, or what it found.
struct FitStep {
    enum class Kind {
        Predict,   // the total at `percent` is needed
        Found,     // `percent` fits, and `percent` + 1 does not or is past the top
        TooLarge,  // even the smallest exceeds the limit
    };
    Kind kind;
    int percent;
};

// One step of the search for the largest percentage whose total is at most
// `limit`, with one percentage more exceeding it or the slider at its top.
// `totals` holds the totals known so far by percentage. Totals need not grow
// with the percentage (a picture's bytes can dip as its encoding changes), so
// every answer is checked on both sides rather than inferred from the trend:
// a bracket of a fitting and an exceeding percentage is narrowed until the
// two are neighbours. Guesses assume bytes grow about as the area does, which
// puts most searches two or three predictions away from their answer.
// `lowest` and `highest` bound the search: the slider's ends, or the
// smallest longest side and the one past which no picture changes.
FitStep NextFitStep(std::int64_t limit, const std::map<int, std::int64_t>& totals,
                    int lowest = kMinPercent, int highest = kMaxPercent);

// A limit as the user reads it back: decimal megabytes with the decimals it
// needs and no more ("2 MB", "2.7 MB", "0.001 MB").
std::string LimitLabel(std::int64_t bytes);

}  // namespace pixcinch
