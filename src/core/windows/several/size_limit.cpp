#include "core/windows/several/size_limit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/rules/thresholds.h"

namespace pixcinch {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool EndsWithUnit(std::string_view text) {
    return text.size() >= 2 &&
           std::tolower(static_cast<unsigned char>(text[text.size() - 2])) == 'm' &&
           std::tolower(static_cast<unsigned char>(text.back())) == 'b';
}

// The percentage, inside (lo, hi), where the total would meet the limit if
// bytes grew with the square of the percentage between the two known points.
int Interpolated(int lo, std::int64_t loTotal, int hi, std::int64_t hiTotal, std::int64_t limit) {
    const double a = std::sqrt(double(loTotal));
    const double b = std::sqrt(double(hiTotal));
    const double target = std::sqrt(double(limit));
    const double guess = b > a ? lo + (hi - lo) * (target - a) / (b - a) : (lo + hi) / 2.0;
    return std::clamp(int(std::floor(guess)), lo + 1, hi - 1);
}

// From one known point: where the limit would be met if bytes grew with the
// square of the percentage.
double Scaled(int percent, std::int64_t total, std::int64_t limit, int highest) {
    return total > 0 ? percent * std::sqrt(double(limit) / double(total)) : highest;
}

}  // namespace

std::optional<Result<std::int64_t>> ParseSizeLimit(std::string_view text) {
    text = Trimmed(text);
    if (text.empty())
        return std::nullopt;
    if (EndsWithUnit(text))
        text = Trimmed(text.substr(0, text.size() - 2));
    const Status refused =
        Status::Failure("Type the mail's size limit as a number of megabytes, such as 20 or 9.5.");
    std::int64_t whole = 0;
    std::int64_t fraction = 0;  // millionths of a megabyte: single bytes
    int fractionDigits = -1;    // -1 until the decimal separator
    int digits = 0;
    for (char c : text) {
        if (c == ',' || c == '.') {
            if (fractionDigits >= 0)
                return refused;
            fractionDigits = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (fractionDigits < 0) {
                if (whole > 1'000'000)  // a million megabytes: far past any mail limit
                    return Result<std::int64_t>(
                        Status::Failure("That size limit is larger than any mail server allows."));
                whole = whole * 10 + (c - '0');
            } else if (fractionDigits < 6) {
                // Past a byte's place the digits cannot matter.
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            }
        } else {
            return refused;
        }
    }
    if (digits == 0)
        return refused;
    for (int i = std::max(fractionDigits, 0); i < 6; ++i)
        fraction *= 10;
    const std::int64_t bytes = whole * kBytesPerMegabyte + fraction;
    if (bytes <= 0)
        return Result<std::int64_t>(Status::Failure("The size limit must be more than 0 MB."));
    return Result<std::int64_t>(bytes);
}

FitStep NextFitStep(std::int64_t limit, const std::map<int, std::int64_t>& totals, int lowest,
                    int highest) {
    const auto fits = [limit](const auto& known) { return known.second <= limit; };
    if (const auto top = totals.find(highest); top != totals.end() && fits(*top))
        return {FitStep::Kind::Found, highest};

    // The highest fitting percentage known, and the nearest exceeding one
    // above it: the two ends of the bracket.
    std::optional<std::pair<int, std::int64_t>> lo;
    for (auto known = totals.rbegin(); known != totals.rend() && !lo; ++known)
        if (fits(*known))
            lo = *known;
    if (lo) {
        const auto hi = totals.upper_bound(lo->first);
        if (hi == totals.end()) {
            // Nothing known above the fit: look further up.
            const int guess = int(std::ceil(Scaled(lo->first, lo->second, limit, highest)));
            return {FitStep::Kind::Predict, std::clamp(guess, lo->first + 1, highest)};
        }
        if (hi->first == lo->first + 1)
            return {FitStep::Kind::Found, lo->first};
        return {FitStep::Kind::Predict,
                Interpolated(lo->first, lo->second, hi->first, hi->second, limit)};
    }
    if (totals.empty())
        return {FitStep::Kind::Predict, highest};
    // Everything known exceeds: look further down, to the bottom.
    const auto& [smallest, smallestTotal] = *totals.begin();
    if (smallest <= lowest)
        return {FitStep::Kind::TooLarge, lowest};
    const int guess = int(std::floor(Scaled(smallest, smallestTotal, limit, highest)));
    return {FitStep::Kind::Predict, std::clamp(guess, lowest, smallest - 1)};
}

std::string LimitLabel(std::int64_t bytes) {
    std::string decimals = std::to_string(bytes % kBytesPerMegabyte);
    decimals.insert(0, 6 - decimals.size(), '0');
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    return GroupedCount(bytes / kBytesPerMegabyte) +
           (decimals.empty() ? "" : kDecimalSeparator + decimals) + " MB";
}

}  // namespace pixcinch
