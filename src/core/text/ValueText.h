// Locale-aware reading of numbers typed or stored as text: the conversions that field
// values use to turn their shown text back into numbers.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/LocaleSettings.h"

namespace pressel {

// A decimal number with the locale's decimal separator: optional blanks, an optional
// sign, digits with at most one separator, an optional exponent (E or e, optional sign,
// digits), optional blanks. No grouping separators. Nothing when the text is not such a
// number or lies outside the floating range.
std::optional<long double> TextToFloat(std::string_view text, const TLocaleSettings &ls);

// A 32-bit integer: optional leading blanks, an optional sign, then decimal digits or a
// hexadecimal number written $1F or 0x1F. Nothing when the text is not one or out of range.
std::optional<int32_t> TextToInt(std::string_view text);

} // namespace pressel
