// The small text pieces of a PDF file as the PDF writer produces them: numbers, colours,
// literal strings, dates with their time-zone suffix, and deflated stream data.
#pragma once
#include "kpclasses/KPTypes.h"

#include <string>
#include <string_view>

namespace pressel {

// Every line of PDF text ends with CR LF.
inline constexpr const char *kPdfEol = "\r\n";

// A real number with exactly three decimals and "." whatever the locale (0.75 gives
// 0.750); a value that cannot be written (not finite, out of range) gives "0".
std::string PdfReal(double v);

// A colour operator line without its line end: a grey when red, green and blue are equal
// ("0.502 G" / "0.502 g"), else "r g b OP". The colour is taken as 0x00BBGGRR bytes;
// system colour constants are not resolved.
std::string PdfColor(TColor color, std::string_view op);

// A literal string: backslash, parentheses, CR, LF and tab escaped; other bytes as stored.
std::string PdfString(std::string_view text);

// Time-zone suffix of a PDF date from a bias in minutes (UTC minus local time, so east of
// UTC is negative): "Z" for 0, else "+08'00'" / "-05'00'". Empty when known is false.
std::string PdfZoneSuffix(int biasMinutes, bool known = true);
// The suffix for this system's standard time zone (daylight saving not added).
std::string SystemZoneSuffix();

// "(D:yyyymmddhhnnss" + suffix + ")" for a day count (days since 1899-12-30); a count of 0
// or one outside the calendar means the current local time.
std::string PdfDateString(double dateTime, std::string_view zoneSuffix);
// The current local time as a day count.
double NowDateTime();

// Deflate (zlib format, best compression), fed in blocks of 98304 bytes.
std::string PdfDeflate(std::string_view data);

} // namespace pressel
