/*
 * Turns numbers into text, either in a general significant-digit form or by a display pattern.
 * Both paths start from ToDecimalDigits and cut the digits with RoundDigits. FormatFloat picks one
 * of up to three sections from SplitSections. Analyse measures that section's placeholders, Render
 * builds the integer and fraction digit strings from the rounded value, and Emit walks the section
 * again, placing those digits, grouping separators, the exponent and literal text.
 */
#include "text/FormatFloat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace pressel {

// %.17Le prints one digit before the point and 17 after. The exponent is raised by one for the
// 0.Digits form, so 1234.5 gives Digits 12345 and Exponent 4. Zero gives empty Digits and Exponent
// 0.
TDecimalDigits ToDecimalDigits(long double v) {
    TDecimalDigits d;
    d.Negative = std::signbit(v);
    char buf[64];
    // The decimal point printf writes depends on the process locale, so any non-digit
    // before the exponent is skipped.
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits += *p;
    const int e = *p == 'e' ? std::atoi(p + 1) : 0;
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    d.Exponent = d.Digits.empty() ? 0 : e + 1;
    return d;
}

void RoundDigits(TDecimalDigits &d, int keep) {
    if (keep >= static_cast<int>(d.Digits.size()))
        return;
    // A keep below zero never rounds up. keep 0 rounds on the first digit, so 0.6 (Digits 6,
    // Exponent 0) becomes Digits 1, Exponent 1.
    const bool up = keep >= 0 && d.Digits[keep] >= '5';
    if (keep <= 0) {
        d.Digits = up ? "1" : "";
        d.Exponent = up ? d.Exponent + 1 : 0;
        return;
    }
    d.Digits.resize(keep);
    if (up) {
        int i = keep - 1;
        // The carry runs through trailing nines: 1295 kept to 3 becomes 130, then 13 once its
        // zeros are stripped.
        while (i >= 0 && d.Digits[i] == '9')
            d.Digits[i--] = '0';
        if (i < 0) { // all nines: 0.999 becomes 0.1 x 10
            d.Digits = "1";
            ++d.Exponent;
        } else {
            ++d.Digits[i];
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

std::string FormatGeneral(long double v, char decimalSeparator, int precision) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    TDecimalDigits d = ToDecimalDigits(v);
    RoundDigits(d, precision);
    if (d.Digits.empty())
        return "0";
    std::string out = d.Negative ? "-" : "";
    const int n = static_cast<int>(d.Digits.size());
    // 0.0001 has Exponent -3 and stays fixed, while 0.00001 becomes 1E-5. 1E15 has Exponent 16,
    // which exceeds precision 15, so it is written in scientific form.
    if (d.Exponent > precision || d.Exponent < -3) {
        out += d.Digits[0];
        if (n > 1) {
            out += decimalSeparator;
            out.append(d.Digits, 1);
        }
        const int e = d.Exponent - 1;
        out += 'E';
        if (e < 0)
            out += '-';
        out += std::to_string(std::abs(e));
    } else if (d.Exponent <= 0) {
        out += '0';
        out += decimalSeparator;
        out.append(-d.Exponent, '0');
        out += d.Digits;
    } else {
        // Integer places beyond the stored digits are zeros: Digits 12 with Exponent 4 writes
        // 1200.
        out.append(d.Digits, 0, std::min(d.Exponent, n));
        if (d.Exponent > n)
            out.append(d.Exponent - n, '0');
        if (n > d.Exponent) {
            out += decimalSeparator;
            out.append(d.Digits, d.Exponent);
        }
    }
    return out;
}

namespace {

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

// Index just past the quoted text that starts at i (an unterminated quote runs to the end).
size_t SkipQuote(std::string_view s, size_t i) {
    const size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

bool IsExponentAt(std::string_view s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Splits on ';' outside quotes. The result always holds at least one section, and a trailing ';'
// yields an empty last section, which FormatFloat treats as absent.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < pattern.size();) {
        if (IsQuote(pattern[i])) {
            i = SkipQuote(pattern, i);
        } else if (pattern[i] == ';') {
            out.push_back(pattern.substr(start, i - start));
            start = ++i;
            if (out.size() == 2)
                break;
        } else {
            ++i;
        }
    }
    if (out.size() < 3)
        out.push_back(pattern.substr(std::min(start, pattern.size())));
    if (out.size() == 3) // anything after a third ";" is ignored
        out[2] = out[2].substr(0, std::min(out[2].size(), out[2].find(';')));
    return out;
}

struct SectionShape {
    int IntPlaceholders = 0;
    int MinInt = 0;
    bool HasPoint = false;
    int Decimals = 0;
    int MinDecimals = 0;
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
};

// MinInt counts integer places from the first 0 onward, and MinDecimals counts up to the last
// fractional 0. For #,##0.0# that gives 4 places, MinInt 1, 2 decimals and MinDecimals 1. Nothing
// is counted after an exponent, which takes at most four zeros.
SectionShape Analyse(std::string_view s) {
    SectionShape f;
    int firstZero = -1;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            i = SkipQuote(s, i);
            continue;
        }
        if (!f.Scientific) {
            if (c == '0' || c == '#') {
                if (!f.HasPoint) {
                    if (c == '0' && firstZero < 0)
                        firstZero = f.IntPlaceholders;
                    ++f.IntPlaceholders;
                } else {
                    ++f.Decimals;
                    if (c == '0')
                        f.MinDecimals = f.Decimals;
                }
            } else if (c == '.') {
                f.HasPoint = true;
            } else if (c == ',') {
                f.Thousands = true;
            } else if (IsExponentAt(s, i)) {
                f.Scientific = true;
                i += 2;
                while (i < s.size() && s[i] == '0' && f.ExpDigits < 4) {
                    ++f.ExpDigits;
                    ++i;
                }
                continue;
            }
        }
        ++i;
    }
    f.MinInt = firstZero < 0 ? 0 : f.IntPlaceholders - firstZero;
    return f;
}

struct Rendered {
    std::string Int, Frac;
    int Exponent = 0;
    bool Zero = true;
};

// v is never negative here. Fixed sections round to the pattern's decimals and scientific ones to
// its total digits. 1234.5 with 0.00E+00 keeps 3 digits, 123, giving Int 1, Frac 23 and Exponent
// 3.
Rendered Render(const SectionShape &f, long double v) {
    Rendered r;
    TDecimalDigits d = ToDecimalDigits(v);
    const int intCount = std::max(1, f.IntPlaceholders);
    if (f.Scientific)
        RoundDigits(d, intCount + f.Decimals);
    else
        RoundDigits(d, d.Exponent + f.Decimals);
    r.Zero = d.Digits.empty();
    const int n = static_cast<int>(d.Digits.size());
    auto digitAt = [&](int k) { return k >= 0 && k < n ? d.Digits[k] : '0'; };
    int pointAt; // digits before this index form the integer part
    if (f.Scientific) {
        pointAt = r.Zero ? 0 : intCount;
        r.Exponent = r.Zero ? 0 : d.Exponent - intCount;
    } else {
        // pointAt is zero or negative below one, and digitAt supplies 0 outside the digits. So
        // 0.05 with 0.00 gives an empty Int, padded to 0, and Frac 05.
        pointAt = d.Exponent;
    }
    for (int k = 0; k < pointAt; ++k)
        r.Int += digitAt(k);
    if (static_cast<int>(r.Int.size()) < f.MinInt)
        r.Int.insert(0, f.MinInt - r.Int.size(), '0');
    for (int k = 0; k < f.Decimals; ++k)
        r.Frac += digitAt(pointAt + k);
    // Fraction zeros past the last 0 placeholder are dropped, leaving those # places empty.
    while (static_cast<int>(r.Frac.size()) > f.MinDecimals && r.Frac.back() == '0')
        r.Frac.pop_back();
    return r;
}

// Integer digits align to the right of the placeholders. The first placeholder also writes any
// surplus leading digits, and placeholders left of the number write nothing. putInt adds a
// separator after a digit that has a multiple of three digits to its right, so 12345 with #,##0
// gives 12,345. A ',' in the pattern writes nothing itself.
std::string Emit(std::string_view s, const SectionShape &f, const Rendered &r, bool minus,
                 const TLocaleSettings &ls) {
    std::string out = minus ? "-" : "";
    const int len = static_cast<int>(r.Int.size());
    const int places = f.IntPlaceholders;
    auto putInt = [&](int k) { // k: index into r.Int
        out += r.Int[k];
        const int fromRight = len - k;
        if (f.Thousands && fromRight > 1 && (fromRight - 1) % 3 == 0)
            out += ls.ThousandSeparator;
    };
    auto putExtraInt = [&](int upto) {
        for (int k = 0; k < upto; ++k)
            putInt(k);
    };
    int placed = 0, fracPlaced = 0;
    bool point = false, sci = false;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            const size_t end = SkipQuote(s, i);
            // stop drops the closing quote when one was found.
            const size_t stop = end > i + 1 && end <= s.size() && s[end - 1] == c ? end - 1 : end;
            out.append(s.substr(i + 1, stop - (i + 1)));
            i = end;
            continue;
        }
        if (!sci && (c == '0' || c == '#')) {
            if (!point) {
                ++placed;
                if (placed == 1)
                    putExtraInt(len - places);
                const int k = len - (places - placed + 1);
                if (k >= 0)
                    putInt(k);
            } else if (fracPlaced < static_cast<int>(r.Frac.size())) {
                out += r.Frac[fracPlaced++];
            }
        } else if (!sci && !point && c == '.') {
            point = true;
            // With no integer placeholders the whole integer part is written at the point. The
            // separator appears only when fraction digits remain.
            if (places == 0)
                putExtraInt(len);
            if (!r.Frac.empty())
                out += ls.DecimalSeparator;
        } else if (!sci && c == ',') {
        } else if (!sci && IsExponentAt(s, i)) {
            sci = true;
            out += c;
            // '+' is written only for E+. The exponent is padded to the counted zeros, and those
            // pattern characters are skipped.
            if (r.Exponent < 0)
                out += '-';
            else if (s[i + 1] == '+')
                out += '+';
            const std::string e = std::to_string(std::abs(r.Exponent));
            if (static_cast<int>(e.size()) < f.ExpDigits)
                out.append(f.ExpDigits - e.size(), '0');
            out += e;
            i += 2 + f.ExpDigits;
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

bool HasPlaceholder(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (IsQuote(s[i])) {
            i = SkipQuote(s, i);
            continue;
        }
        if (s[i] == '0' || s[i] == '#')
            return true;
        ++i;
    }
    return false;
}

} // namespace

std::string FormatFloat(std::string_view pattern, long double v, const TLocaleSettings &ls) {
    if (pattern.empty() || !std::isfinite(v))
        return FormatGeneral(v, ls.DecimalSeparator);
    const std::vector<std::string_view> sections = SplitSections(pattern);
    auto present = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };
    size_t k = 0;
    // Sections 1 and 2 are used only when present and non-empty; otherwise section 0 applies.
    if (v < 0 && present(1))
        k = 1;
    else if (v == 0 && present(2))
        k = 2;
    SectionShape f = Analyse(sections[k]);
    // A fixed form from 1e18 upward would need more integer digits than the 18 that
    // ToDecimalDigits yields.
    if (!f.Scientific && std::fabs(v) >= 1e18L && HasPlaceholder(sections[k]))
        return FormatGeneral(v, ls.DecimalSeparator);
    Rendered r = Render(f, std::fabs(v));
    // A value that rounds to zero is rendered again with the zero section, whose shape may differ.
    if (r.Zero && k != 2 && present(2)) {
        k = 2;
        f = Analyse(sections[k]);
        r = Render(f, 0);
    }
    // A minus is added only when section 0 shows a negative value that did not round to zero.
    return Emit(sections[k], f, r, k == 0 && v < 0 && !r.Zero, ls);
}

} // namespace pressel
