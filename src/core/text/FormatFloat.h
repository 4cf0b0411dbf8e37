// Number to text by a display pattern ("#,##0.00", "0.00E+00", "0;(0);-") or in the
// general 15-digit form, with the separators of a TLocaleSettings.
#pragma once
#include <string>
#include <string_view>

#include "text/LocaleSettings.h"

namespace pressel {

// A value as decimal digits: value = 0.Digits x 10^Exponent (Digits without leading or
// trailing zeros, empty for zero).
struct TDecimalDigits {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// The value's 18 significant decimal digits.
TDecimalDigits ToDecimalDigits(long double v);
// Keeps `keep` leading digits, rounding half away from zero on the digits
// (keep <= 0 leaves zero, or one digit when the first dropped digit carries).
void RoundDigits(TDecimalDigits &d, int keep);

// The general form: up to `precision` significant digits, no trailing zeros; scientific
// ("1.5E-7", "1E20") when the decimal exponent exceeds the precision or the value is
// below 0.0001. NaN and infinities give "NAN", "INF", "-INF".
std::string FormatGeneral(long double v, char decimalSeparator, int precision = 15);

// Formats v by a pattern of up to three sections (positive;negative;zero):
//   0 a digit always shown, # a digit shown when significant, . the decimal separator,
//   , thousands grouping, E+ E- e+ e- followed by 0s an exponent, '...' or "..." copied,
//   any other character copied.
// An empty pattern gives the general form. An empty negative or zero section falls
// back to the first; a negative section shows no minus sign of its own. A value that
// rounds to zero is formatted as zero (zero section, no minus sign).
std::string FormatFloat(std::string_view pattern, long double v, const TLocaleSettings &ls);

} // namespace pressel
