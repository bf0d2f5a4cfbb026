#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixcinch {

enum class IntWidth { Bits16, Bits32 };

// The whole number a UTF-8 text stands for, read the forgiving way the settings
// have always been read: blanks, tabs and line feeds anywhere are skipped; an
// optional sign, digits, a decimal point with digits and an exponent are read
// up to the first other character; &H and &O (either case) introduce
// hexadecimal and octal digits, read as a 16-bit two's-complement pattern when
// they fit 16 bits (&HFFFF is -1) and as a 32-bit one otherwise, a trailing &
// asking for 32 bits and a trailing % for 16; a text with no leading number
// reads 0.
// Rounds to the nearest whole number, halves to the even neighbour.
// Nothing when the number does not fit a signed integer of `width`.
std::optional<std::int32_t> ParseWhole(std::string_view text, IntWidth width);

// The value's decimal digits without any sign (a negative value loses its
// minus, as the settings window has always shown it).
std::string FormatDigits(std::int32_t value);

// "50%" for 50.
std::string PercentLabel(std::int32_t value);

// A count as the language of the window's texts writes it: English, until
// the texts are translated, whatever the system's locale ("1,951,349"), so
// that a German system never shows English words with German numbers.
std::string GroupedCount(std::int64_t value);

// The decimal separator of that language.
inline constexpr char kDecimalSeparator = '.';

// Megabytes of 1,000,000 bytes, rounded to the nearest hundredth ("1.95 MB").
std::string Megabytes(std::int64_t bytes);

}  // namespace pixcinch
