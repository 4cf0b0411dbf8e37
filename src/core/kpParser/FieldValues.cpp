/*
 * Converts a data field's stored text Data to and from typed values according to the field's
 * format, and evaluates computed-field expressions. Readers parse Data leniently and fall back to
 * 0. Writers format a value back into Data and give empty text for a zero without showZero or for
 * day 0. FieldStringData picks the writer for typed text by format and can answer that Data stays
 * as it is. No state is kept between calls: each function takes the locale settings it uses, and
 * EvaluateFieldExpression replaces field references with FieldNumberText results before handing
 * the text to TMathParser.
 */
#include "kpParser/FieldValues.h"

#include <cmath>

#include "kpParser/MathParser.h"
#include "text/CodePage.h"
#include "text/DateTimeFormat.h"
#include "text/FormatFloat.h"
#include "text/ValueText.h"

namespace pressel {

namespace {

bool IsNumberKind(TFieldKind k) {
    return k == TFieldKind::Float || k == TFieldKind::Percent;
}

// True for text an emptied editor leaves behind: blanks, and for dates also the
// separators a date mask keeps.
bool IsBlank(std::string_view s, bool dateMask, const TLocaleSettings &ls) {
    // An empty string counts as blank, so empty text clears a number or date field in
    // FieldStringData.
    for (char c : s)
        if (c != ' ' && !(dateMask && (c == ls.DateSeparator || c == ls.TimeSeparator)))
            return false;
    return true;
}

} // namespace

bool FieldAsBoolean(std::string_view data) {
    return SameTextIgnoreCase(data, "true");
}

std::string FieldBooleanData(bool value) {
    return value ? "True" : "False";
}

long double FieldAsFloat(TFieldKind kind, std::string_view data, const TLocaleSettings &ls) {
    std::string kept;
    // All other characters are dropped before reading, including grouping separators and a percent
    // sign: "1,234.5 %" with "." as decimal separator keeps "1234.5".
    for (char c : data)
        if ((c >= '0' && c <= '9') || c == '-' || c == ls.DecimalSeparator)
            kept += c;
    const long double v = TextToFloat(kept, ls).value_or(0);
    return kind == TFieldKind::Percent && v > 0 ? v / 100 : v;
}

int32_t FieldAsInteger(TFieldKind kind, std::string_view data, const TLocaleSettings &ls) {
    // Rounding comes after the percent scaling, so a percent field holding "50" reads as 0.5 and
    // rounds to 0; 2.5 gives 2 and 3.5 gives 4.
    const long double v = RoundHalfEven(FieldAsFloat(kind, data, ls));
    return v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
}

double FieldAsDateTime(std::string_view data, const TLocaleSettings &ls) {
    return TextToDateTime(data, ls).value_or(0);
}

std::string FieldFloatData(TFieldKind kind, long double x, std::string_view displayFormat,
                           bool showZero, const TLocaleSettings &ls) {
    if (x == 0 && !showZero)
        return "";
    // Percent values are held as fractions and shown in percent units: 0.125 is formatted as 12.5.
    return FormatFloat(displayFormat, kind == TFieldKind::Percent ? x * 100 : x, ls);
}

std::string FieldIntegerData(int32_t n, bool showZero) {
    return n != 0 || showZero ? std::to_string(n) : "";
}

std::string FieldDateTimeData(double d, std::string_view displayFormat, const TLocaleSettings &ls) {
    return d != 0 ? FormatDateTime(displayFormat, d, ls) : "";
}

std::optional<std::string> FieldStringData(TFieldKind kind, std::string_view text,
                                           std::string_view displayFormat, bool showZero,
                                           const TLocaleSettings &ls) {
    switch (kind) {
    case TFieldKind::Integer:
        // Unreadable integer text is taken as 0, so it clears the field unless showZero is set; an
        // integer field never keeps its old Data.
        return FieldIntegerData(TextToInt(text).value_or(0), showZero);
    case TFieldKind::Float:
    case TFieldKind::Percent: {
        if (IsBlank(text, false, ls))
            return "";
        // Text given to a percent field here is a fraction that is then shown times 100: "0.125"
        // becomes the Data for 12.5.
        const std::optional<long double> v = TextToFloat(text, ls);
        if (!v)
            return std::nullopt;
        return FieldFloatData(kind, *v, displayFormat, showZero, ls);
    }
    case TFieldKind::Date: {
        if (IsBlank(text, true, ls))
            return "";
        const std::optional<double> d = TextToDateTime(text, ls);
        if (!d)
            return std::nullopt;
        return FieldDateTimeData(*d, displayFormat, ls);
    }
    default:
        return std::string(text);
    }
}

std::optional<std::string> FieldPercentEditorData(std::string_view text,
                                                  std::string_view displayFormat, bool showZero,
                                                  const TLocaleSettings &ls) {
    if (IsBlank(text, false, ls))
        return "";
    const std::optional<long double> v = TextToFloat(text, ls);
    if (!v)
        return std::nullopt;
    // The division undoes the multiplication in FieldFloatData: typed "12.5" is stored as 0.125
    // and shown again as 12.5.
    return FieldFloatData(TFieldKind::Percent, *v / 100, displayFormat, showZero, ls);
}

TFieldFormatDefaults FieldFormatDefaults(TFieldKind kind, const TLocaleSettings &ls) {
    TFieldFormatDefaults d;
    if (IsNumberKind(kind)) {
        // Patterns always mark the decimal place with "." and write the locale's
        // separator there; a "," in the pattern would ask for grouping instead.
        d.DisplayFormat = "#.00";
    } else if (kind == TFieldKind::Date) {
        std::string f = AsciiLower(ls.ShortDateFormat);
        // A one-letter month and day (m/d/yyyy) become two-letter ones (mm/dd/yyyy) so
        // that the edit mask has a fixed width.
        if (f.size() == 8 && f[1] == '/' && f[3] == '/') {
            f.insert(0, 1, f[0]);
            const size_t slash = f.find('/');
            // For "m/d/yyyy", inserting the first "m" gives "mm/d/yyyy", the first "/" is then at
            // index 2, and repeating the letter after it gives "mm/dd/yyyy".
            f.insert(slash + 1, 1, f[slash + 1]);
        }
        d.DisplayFormat = f;
        std::string mask = f;
        // Every letter becomes '9' and separators stay, so "mm/dd/yyyy" gives the mask
        // "99/99/9999".
        for (char &c : mask)
            if (c >= 'a' && c <= 'z')
                c = '9';
        d.EditMask = mask + ";; ";
    } else if (kind == TFieldKind::Checkbox) {
        d.EditMask = "";
        d.CheckboxLook = true;
    }
    return d;
}

std::string FieldReference(std::string_view fieldName) {
    return "<" + std::string(fieldName) + ">";
}

std::string FieldNumberText(TFieldKind kind, std::string_view data, const TLocaleSettings &ls) {
    if (data.empty())
        return "0";
    const std::string text = FormatGeneral(FieldAsFloat(kind, data, ls), '.');
    // A negative value is parenthesised: Data "-3" gives "(-3)", so the expression "-<b>" becomes
    // "-(-3)" and not "--3", which the parser rejects.
    return text[0] == '-' ? "(" + text + ")" : text;
}

std::optional<long double>
EvaluateFieldExpression(std::string_view expression, std::string_view fieldName,
                        const std::vector<std::string> &lowerNames,
                        const std::function<std::string(const std::string &)> &numberTextOf) {
    std::string e = AsciiLower(expression);
    for (const std::string &name : lowerNames) {
        const std::string ref = "<" + name + ">";
        size_t at = e.find(ref);
        if (at == std::string::npos)
            continue;
        const std::string value = numberTextOf(name);
        // The next search starts after the inserted value, so inserted text is never searched
        // again: "<a>+<a>" with a = 2 becomes "2+2".
        for (; at != std::string::npos; at = e.find(ref, at + value.size()))
            e.replace(at, ref.size(), value);
    }
    // No OnGetVar handler is set, so any identifier left after substitution becomes a bad token
    // and ends the parse with a syntax error.
    TMathParser parser;
    int code = 0;
    parser.OnParseError = [&code](TMathParser *, int c) { code = c; };
    parser.ParseString = std::move(e);
    parser.Parse();
    if (!parser.ParseFailed)
        return parser.ParseValue;
    // Codes 1 to 6 are syntax errors and raise. Code 7 (an unreadable or overflowing number) and
    // calculation errors such as division by zero give nothing, so the caller leaves the field's
    // value alone.
    if (code >= 1 && code <= 6)
        throw EKPExpressionError("Expression error " + std::to_string(code) + " in \"" +
                                 std::string(fieldName) + "\" " + std::string(expression));
    return std::nullopt;
}

} // namespace pressel
