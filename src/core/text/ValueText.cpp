/*
 * Parses numbers from field text by hand. TextToFloat checks the locale's decimal form, rebuilds
 * it as C text and converts it with strtold_l under a cached C numeric locale. TextToInt
 * accumulates decimal or hexadecimal digits in a 64-bit value and checks the 32-bit range only at
 * the end.
 */
#include "text/ValueText.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace pressel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

locale_t CLocale() {
    // Created once, on first use, and kept for the life of the process; only the numeric category
    // is set to C.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

} // namespace

std::optional<long double> TextToFloat(std::string_view text, const TLocaleSettings &ls) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    // The number is copied in C form ("." as the point) and only then converted, so
    // neither the process locale nor strtold's extra syntax (hex, inf, nan) applies.
    std::string c;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        c += text[i++];
    size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        c += text[i++], ++digits;
    // Example: with ',' as the separator, " -1,5e3 " is copied as "-1.5e3". A '.' at this point
    // would end the number, and the text would then be refused for its trailing characters.
    if (i < n && text[i] == ls.DecimalSeparator) {
        c += '.';
        ++i;
        while (i < n && IsDigit(text[i]))
            c += text[i++], ++digits;
    }
    // Digits before or after the separator both count, so ".5" and "5." are accepted, while a lone
    // sign or a lone separator is not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            c += text[i++];
        size_t e = 0;
        while (i < n && IsDigit(text[i]))
            c += text[i++], ++e;
        if (e == 0)
            return std::nullopt;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;
    char *end = nullptr;
    const long double v = strtold_l(c.c_str(), &end, CLocale());
    // An exponent beyond the long double range, such as 1e99999, converts to infinity and is
    // refused here.
    if (end != c.c_str() + c.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int32_t> TextToInt(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, or a sign or hexadecimal prefix with no digits after it, gives nothing.
    // Trailing blanks are not skipped, so they fail the digit test below.
    if (i == n)
        return std::nullopt;
    long long v = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        v = v * base + d;
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
        if (v > 0x100000000LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    // A hexadecimal number may name the 32-bit pattern of a negative integer.
    if (base == 16 && !negative && v > INT32_MAX && v <= UINT32_MAX)
        v -= 0x100000000LL;
    // Example: "$FFFFFFFF" gives 4294967295, which the step above turns into -1. Decimal
    // "2147483648" is too large and is refused, as is "-$FFFFFFFF".
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

} // namespace pressel
