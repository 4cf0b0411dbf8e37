/*
 * Converts between calendar dates and day counts whose zero is 1899-12-30, with the time of day as
 * the fraction, writes such counts through a letter pattern and reads them back from text.
 * EncodeDate and DecodeDateTime shift by kDaysTo1970 into the days-since-1970 arithmetic of
 * DaysFromCivil and CivilFromDays. FormatDateTime decodes once into TDateTimeParts and lets Append
 * walk the pattern, recursing into the locale's short date and long time formats. TextToDateTime
 * runs one Reader over the text: ReadDate, optionally followed by ReadTime, and failing that
 * ReadTime alone from the start.
 */
#include "text/DateTimeFormat.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "text/FormatFloat.h"

namespace pressel {

namespace {

constexpr long long kMSecsPerDay = 86400000;
constexpr long long kDaysTo1970 = 25569; // 1899-12-30 to 1970-01-01

// Days from 1970-01-01 to a proleptic Gregorian date, negative before it. The year is shifted to
// begin in March, so the leap day comes last and each 400-year era has 146097 days. For
// 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 = 719468, so
// the result is 0.
long long DaysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil. mp counts months from March, so mp 10 and 11 are January and February
// of the next year, which is why m <= 2 adds one to the year.
void CivilFromDays(long long z, int &y, int &m, int &d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// m must be 1 to 12; EncodeDate checks the month before calling.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char *const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// ASCII-only folding, used for every case-insensitive match here; other bytes pass unchanged.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

// i must not exceed s.size(), or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, size_t i, std::string_view what) {
    if (s.size() - i < what.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (Upper(s[i + k]) != Upper(what[k]))
            return false;
    return true;
}

// Decides once per pattern whether h and hh use the 12-hour clock. An unterminated quote ends the
// scan with false, since Append copies the rest as text too.
bool HasAmPm(std::string_view f) {
    for (size_t i = 0; i < f.size(); ++i) {
        if (IsQuote(f[i])) {
            const size_t close = f.find(f[i], i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
                   StartsWithNoCase(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Left-pads with zeros to width; a longer number is written in full, e.g. 2024 at width 2 stays
// 2024.
void Number(std::string &out, int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        out.append(width - s.size(), '0');
    out += s;
}

// Letters are read in runs of one letter in any case, and the run length n picks the field form.
// Cases that use a fixed length reset n, so the rest of the run is read again. depth stops c and
// ddddd after two nested levels, so a locale format that contains them cannot recurse without end.
void Append(std::string &out, std::string_view f, const TDateTimeParts &p,
            const TLocaleSettings &ls, int depth) {
    const bool twelve = HasAmPm(f);
    for (size_t i = 0; i < f.size();) {
        const char c = f[i];
        // An unterminated quote copies the rest of the pattern and ends the loop.
        if (IsQuote(c)) {
            const size_t close = f.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? f.size() : close;
            out.append(f.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const char u = Upper(c);
        size_t n = 1;
        while (i + n < f.size() && Upper(f[i + n]) == u)
            ++n;
        switch (u) {
        case 'Y':
            // One or two y give the year modulo 100 (2024 gives 24); three or more give four
            // digits.
            if (n <= 2)
                Number(out, p.Year % 100, 2);
            else
                Number(out, p.Year, 4);
            break;
        case 'M':
            if (n >= 4)
                out += kLongMonths[p.Month - 1];
            else if (n == 3)
                out += kShortMonths[p.Month - 1];
            else
                Number(out, p.Month, static_cast<int>(n));
            break;
        case 'D':
            // Day names index from DayOfWeek, 1 = Sunday.
            if (n >= 5) {
                if (depth < 2)
                    Append(out, ls.ShortDateFormat, p, ls, depth + 1);
            } else if (n == 4) {
                out += kLongDays[p.DayOfWeek - 1];
            } else if (n == 3) {
                out += kShortDays[p.DayOfWeek - 1];
            } else {
                Number(out, p.Day, static_cast<int>(n));
            }
            break;
        case 'H': {
            int h = p.Hour;
            // On the 12-hour clock both 0 and 12 print as 12, and 13 prints as 1.
            if (twelve && (h %= 12) == 0)
                h = 12;
            Number(out, h, n >= 2 ? 2 : 1);
            break;
        }
        case 'N':
            Number(out, p.Minute, n >= 2 ? 2 : 1);
            break;
        case 'S':
            Number(out, p.Second, n >= 2 ? 2 : 1);
            break;
        case 'Z':
            // Three digits only from zzz on; zz prints like z.
            Number(out, p.MSec, n >= 3 ? 3 : 1);
            break;
        case 'C':
            // Each c expands on its own, so cc writes the date and time twice.
            n = 1;
            if (depth < 2) {
                Append(out, ls.ShortDateFormat, p, ls, depth + 1);
                out += ' ';
                Append(out, ls.LongTimeFormat, p, ls, depth + 1);
            }
            break;
        case 'A':
            // The marker keeps the letter case it is written in: AM/PM, am/pm, A/P.
            if (StartsWithNoCase(f, i, "am/pm")) {
                out.append(f.substr(p.Hour < 12 ? i : i + 3, 2));
                n = 5;
            } else if (StartsWithNoCase(f, i, "a/p")) {
                out += f[p.Hour < 12 ? i : i + 2];
                n = 3;
            } else if (StartsWithNoCase(f, i, "ampm")) {
                out += p.Hour < 12 ? "AM" : "PM";
                n = 4;
            } else {
                out += c;
                n = 1;
            }
            break;
        case '/':
            out += ls.DateSeparator;
            n = 1;
            break;
        case ':':
            out += ls.TimeSeparator;
            n = 1;
            break;
        // n is reset from the run length, so each character of a run is copied singly.
        default:
            out += c;
            n = 1;
            break;
        }
        i += n;
    }
}

// A cursor over the text being read; every step checks what remains.
struct Reader {
    std::string_view s;
    size_t pos = 0;

    // Only spaces count as blanks. Every reading step skips them first, so "3 / 4" reads like
    // "3/4".
    void SkipBlanks() {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
    }
    bool Char(char c) {
        SkipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // At most nine digits are read, so the value fits in an int. A tenth digit fails the read, as
    // does no digit at all; on failure pos stays just past the skipped blanks. digits gets the
    // count read, leading zeros included.
    bool Number(int &v, int *digits = nullptr) {
        SkipBlanks();
        size_t k = pos;
        long long n = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - pos < 9)
            n = n * 10 + (s[k++] - '0');
        if (k == pos || (k < s.size() && s[k] >= '0' && s[k] <= '9'))
            return false;
        if (digits)
            *digits = static_cast<int>(k - pos);
        v = static_cast<int>(n);
        pos = k;
        return true;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
};

enum DateOrder { MDY, DMY, YMD };

// The first D, Y or M letter decides; a format with none of them reads as month-day-year.
DateOrder OrderOf(std::string_view shortDate) {
    for (char c : shortDate) {
        switch (Upper(c)) {
        case 'D':
            return DMY;
        case 'Y':
            return YMD;
        case 'M':
            return MDY;
        default:
            break;
        }
    }
    return MDY;
}

// With three numbers, the digit count of the year field decides widening. With currentYear 2024
// the base is 1974: 30 becomes 1930, which is below 1974, so 2030; 80 becomes 1980; 0030 stays
// year 30. With two numbers the current year is used, and a YMD order reads month then day.
std::optional<double> ReadDate(Reader &r, const TLocaleSettings &ls, int currentYear) {
    int n1, n2, n3, len1 = 0, len3 = 0;
    if (!r.Number(n1, &len1) || !r.Char(ls.DateSeparator) || !r.Number(n2))
        return std::nullopt;
    const DateOrder order = OrderOf(ls.ShortDateFormat);
    int y, m, d;
    if (r.Char(ls.DateSeparator)) {
        if (!r.Number(n3, &len3))
            return std::nullopt;
        switch (order) {
        case MDY:
            y = n3, m = n1, d = n2;
            break;
        case DMY:
            y = n3, m = n2, d = n1;
            break;
        default:
            y = n1, m = n2, d = n3;
            break;
        }
        const int yearDigits = order == YMD ? len1 : len3;
        if (y <= 99 && yearDigits <= 2) {
            const int base = currentYear - 50;
            y += base / 100 * 100;
            if (y < base)
                y += 100;
        }
    } else {
        y = currentYear;
        m = order == DMY ? n2 : n1;
        d = order == DMY ? n1 : n2;
    }
    return EncodeDate(y, m, d);
}

// A bare hour is accepted only with a marker, as in "3 PM". The digits after the decimal separator
// are taken as a count of milliseconds, so .5 gives 5.
std::optional<double> ReadTime(Reader &r, const TLocaleSettings &ls) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (!r.Number(h))
        return std::nullopt;
    bool clock = false;
    if (r.Char(ls.TimeSeparator)) {
        clock = true;
        if (!r.Number(m))
            return std::nullopt;
        if (r.Char(ls.TimeSeparator)) {
            if (!r.Number(s))
                return std::nullopt;
            if (r.Char(ls.DecimalSeparator) && !r.Number(ms))
                return std::nullopt;
        }
    }
    r.SkipBlanks();
    int half = -1; // 0 am, 1 pm
    // AM and PM are tried before A and P, so the longer marker is consumed whole.
    for (auto [text, value] : {std::pair{"AM", 0}, {"PM", 1}, {"A", 0}, {"P", 1}}) {
        if (StartsWithNoCase(r.s, r.pos, text)) {
            half = value;
            r.pos += std::char_traits<char>::length(text);
            break;
        }
    }
    if (!clock && half < 0)
        return std::nullopt;
    // With a marker the hour must be 0 to 12: 12 AM becomes 0, 1 PM to 11 PM add 12, and 12 PM
    // stays 12.
    if (half >= 0) {
        if (h > 12)
            return std::nullopt;
        if (half == 0 && h == 12)
            h = 0;
        else if (half == 1 && h < 12)
            h += 12;
    }
    return EncodeTime(h, m, s, ms);
}

} // namespace

bool IsLeapYear(int y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// 1900-01-01 gives -25567 + 25569 = 2. The month is checked before DaysInMonth because || stops
// early, so its table is never overrun.
std::optional<double> EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return std::nullopt;
    return static_cast<double>(DaysFromCivil(year, month, day) + kDaysTo1970);
}

std::optional<double> EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return std::nullopt;
    // For example, 12:00:00.000 gives 0.5.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
}

bool DecodeDateTime(double d, TDateTimeParts &out) {
    if (!std::isfinite(d) || d < kMinDateTime - 1 || d > kMaxDateTime + 1)
        return false;
    // Rounding to whole milliseconds before the split lets a value just under a day boundary roll
    // into the next day at 00:00, instead of giving 24:00. The coarse range check above keeps the
    // product within long long.
    const long long ms = std::llround(static_cast<long double>(d) * kMSecsPerDay);
    const long long days = ms / kMSecsPerDay; // toward zero: the time stays positive
    // For -1.25, ms is -108000000, so days is -1 and t is 21600000, which is six hours.
    const long long t = std::llabs(ms) % kMSecsPerDay;
    if (days < kMinDateTime || days > kMaxDateTime)
        return false;
    CivilFromDays(days - kDaysTo1970, out.Year, out.Month, out.Day);
    out.Hour = static_cast<int>(t / 3600000);
    out.Minute = static_cast<int>(t / 60000 % 60);
    out.Second = static_cast<int>(t / 1000 % 60);
    out.MSec = static_cast<int>(t % 1000);
    // Day 0 gives 7, Saturday. Adding 13 keeps the negative remainders of earlier days positive:
    // day -1 gives (-1 + 13) % 7 + 1 = 6, Friday.
    out.DayOfWeek = static_cast<int>(((days % 7) + 13) % 7) + 1;
    return true;
}

std::string FormatDateTime(std::string_view pattern, double d, const TLocaleSettings &ls) {
    TDateTimeParts p;
    if (!DecodeDateTime(d, p))
        return FormatGeneral(d, ls.DecimalSeparator);
    std::string out;
    Append(out, pattern.empty() ? std::string_view("c") : pattern, p, ls, 0);
    return out;
}

std::optional<double> TextToDateTime(std::string_view text, const TLocaleSettings &ls,
                                     int currentYear) {
    // The year comes from the local time zone, through the POSIX reentrant localtime_r.
    if (currentYear == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        currentYear = tm.tm_year + 1900;
    }
    Reader r{text};
    // Once a date reads, any rest must be a time that ends the text. Otherwise the whole text is
    // rejected, and a time alone is not tried.
    if (std::optional<double> date = ReadDate(r, ls, currentYear)) {
        if (r.AtEnd())
            return date;
        std::optional<double> time = ReadTime(r, ls);
        if (!time || !r.AtEnd())
            return std::nullopt;
        // Before day 0 the time is subtracted, to match DecodeDateTime's positive fraction: date
        // -1 at 06:00 gives -1.25.
        return *date >= 0 ? *date + *time : *date - *time;
    }
    // The date attempt may have consumed text, so the time is read from the start again.
    r.pos = 0;
    std::optional<double> time = ReadTime(r, ls);
    if (!time || !r.AtEnd())
        return std::nullopt;
    return time;
}

} // namespace pressel
