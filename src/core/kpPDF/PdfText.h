// The small text pieces of a PDF file as the PDF writer produces them: numbers, colours,
// literal strings, dates with their time-zone suffix, and deflated stream data.
#pragma once
#include "kpclasses/KPTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace pressel {

class CodePage;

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

// A piece of a drawn text whose characters are all single-byte (Wide false) or all
// multi-byte (Wide true) in the code page of the text.
struct TPdfTextRun {
    bool Wide = false;
    std::string_view Bytes;
};
// The text cut where it changes between single-byte and multi-byte characters; no runs for
// an empty text. A multi-byte sequence cut short at the end counts as single-byte.
std::vector<TPdfTextRun> PdfTextRuns(std::string_view text, const CodePage &cp);
// True when the text holds a multi-byte character of the code page.
bool PdfHasWideText(std::string_view text, const CodePage &cp);
// A hexadecimal string of the UTF-16BE code units of a UTF-8 text ("<5F204E09>"), for a
// font with a UTF-16 encoding; malformed UTF-8 becomes U+FFFD.
std::string PdfHexUtf16(std::string_view utf8);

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
