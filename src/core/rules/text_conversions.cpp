#include "core/rules/text_conversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace pixcinch {
namespace {

bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool Fits(double value, IntWidth width) {
    const double low = width == IntWidth::Bits16 ? -32768.0 : -2147483648.0;
    const double high = width == IntWidth::Bits16 ? 32767.0 : 2147483647.0;
    return std::isfinite(value) && value >= low && value <= high;
}

// An &H or &O number the way the classic runtime reads one: its digits name a
// bit pattern, not a magnitude. A pattern that fits 16 bits is a 16-bit
// two's-complement integer (&HFFFF is -1), one that fits 32 bits a 32-bit one
// (&HFFFFFFFF is -1); a trailing & asks for 32 bits (&HFFFF& is 65535), a
// trailing % for 16. Nothing when the pattern is wider than that.
std::optional<std::int64_t> ReadRadix(const std::string& text, std::size_t at, int base) {
    constexpr std::uint64_t kMax32 = 0xFFFF'FFFF;
    std::uint64_t value = 0;
    bool tooWide = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base)
            break;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        // Stop growing once too wide, so a thousand digits cannot wrap around.
        if (value > kMax32) {
            tooWide = true;
            value = kMax32 + 1;
        }
    }
    const char suffix = at < text.size() ? text[at] : '\0';
    const std::uint64_t widest = suffix == '%' ? 0xFFFF : kMax32;
    if (tooWide || value > widest)
        return std::nullopt;
    if (value <= 0xFFFF && suffix != '&')
        return std::int16_t(std::uint16_t(value));
    return std::int32_t(std::uint32_t(value));
}

// The leading decimal number of `text` in the form std::from_chars reads.
std::string LeadingDecimal(const std::string& text) {
    std::string number;
    std::size_t at = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        return end;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        if (text[at] == '-')
            number += '-';
        ++at;
    }
    std::size_t end = digitsFrom(at);
    bool anyDigit = end > at;
    number.append(text, at, end - at);
    at = end;
    if (at < text.size() && text[at] == '.') {
        end = digitsFrom(at + 1);
        anyDigit = anyDigit || end > at + 1;
        number.append(text, at, end - at);
        at = end;
    }
    if (!anyDigit)
        return {};
    if (at < text.size() &&
        (text[at] == 'e' || text[at] == 'E' || text[at] == 'd' || text[at] == 'D')) {
        std::size_t digitsAt = at + 1;
        std::string sign;
        if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-'))
            sign = text[digitsAt++];
        end = digitsFrom(digitsAt);
        if (end > digitsAt)
            number += 'e' + sign + text.substr(digitsAt, end - digitsAt);
    }
    return number;
}

}  // namespace

std::optional<std::int32_t> ParseWhole(std::string_view text, IntWidth width) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (IsSkipped(c))
            continue;
        // Anything beyond ASCII ends the number; keep a stand-in so it stops there.
        compact += static_cast<unsigned char>(c) < 128 ? c : '\x7f';
    }

    double value = 0;
    const char prefix = compact.size() >= 2 && compact[0] == '&' ? compact[1] : '\0';
    if (prefix == 'H' || prefix == 'h' || prefix == 'O' || prefix == 'o') {
        const auto pattern = ReadRadix(compact, 2, prefix == 'H' || prefix == 'h' ? 16 : 8);
        if (!pattern)
            return std::nullopt;
        value = double(*pattern);
    } else {
        const std::string number = LeadingDecimal(compact);
        if (!number.empty()) {
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            // Out of range means too large to fit, or so small it is zero.
            if (error == std::errc::result_out_of_range && number.find("e-") == std::string::npos)
                return std::nullopt;
            if (error != std::errc())
                value = 0;
        }
    }
    // nearbyint under the default rounding mode sends halves to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (!Fits(rounded, width))
        return std::nullopt;
    return std::int32_t(rounded);
}

std::string FormatDigits(std::int32_t value) {
    return std::to_string(std::llabs(std::int64_t(value)));
}

std::string PercentLabel(std::int32_t value) {
    return std::to_string(value) + '%';
}

}  // namespace pixcinch

namespace pixcinch {

std::string GroupedCount(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative)
        digits.erase(0, 1);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return (negative ? "-" : "") + grouped;
}

std::string Megabytes(std::int64_t bytes) {
    const bool negative = bytes < 0;
    const std::int64_t size = negative ? -bytes : bytes;
    const std::int64_t hundredths = (size + 5'000) / 10'000;  // to nearest
    const std::string cents = std::to_string(hundredths % 100);
    return (negative ? "-" : "") + GroupedCount(hundredths / 100) + kDecimalSeparator +
           (cents.size() < 2 ? "0" : "") + cents + " MB";
}

}  // namespace pixcinch
