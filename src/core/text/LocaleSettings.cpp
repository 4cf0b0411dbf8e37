/*
 * Fills a TLocaleSettings from the C library's current locale. localeconv gives the decimal and
 * thousands separators, and nl_langinfo gives the date and time formats. FromStrftime rewrites
 * those formats into the letter patterns FormatDateTime reads, picking out a separator on the way.
 * Current builds this once, on its first call.
 */
#include "text/LocaleSettings.h"

#include <clocale>
#include <langinfo.h>

namespace pressel {

namespace {

// Turns a strftime pattern (D_FMT, T_FMT) into the letter pattern of field formats.
std::string FromStrftime(const std::string &f, bool date, char &sep) {
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        // The first literal that is neither a space nor an ASCII letter becomes the separator,
        // unless a conversion set one first; a lone % at the end counts as such a literal.
        if (c != '%' || i + 1 >= f.size()) {
            out += c;
            if (c != ' ' && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && sep == 0)
                sep = c;
            continue;
        }
        char k = f[++i];
        // Flags as in %Od or %-d are skipped, and the letter after them is used; a flag at the
        // very end stops the scan.
        if (k == 'E' || k == 'O' || k == '-' || k == '_' || k == '0') {
            if (i + 1 >= f.size())
                break;
            k = f[++i];
        }
        switch (k) {
        case 'd':
            out += "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += "mm";
            break;
        case 'y':
            out += "yy";
            break;
        case 'Y':
            out += "yyyy";
            break;
        case 'H':
            out += "hh";
            break;
        case 'I':
            out += "hh";
            break;
        case 'k':
        case 'l':
            out += "h";
            break;
        case 'M':
            out += "nn";
            break;
        case 'S':
            out += "ss";
            break;
        case 'p':
            out += "AM/PM";
            break;
        case 'D':
            out += "mm/dd/yy";
            if (!sep)
                sep = '/';
            break;
        case 'F':
            out += "yyyy-mm-dd";
            if (!sep)
                sep = '-';
            break;
        case 'T':
            out += "hh:nn:ss";
            if (!sep)
                sep = ':';
            break;
        case 'R':
            out += "hh:nn";
            if (!sep)
                sep = ':';
            break;
        case 'r':
            out += "hh:nn:ss AM/PM";
            if (!sep)
                sep = ':';
            break;
        case '%':
            out += '%';
            break;
        // Other conversions write nothing.
        default:
            break;
        }
    }
    (void)date;
    return out;
}

} // namespace

TLocaleSettings TLocaleSettings::FromProcessLocale() {
    TLocaleSettings s;
    if (const lconv *lc = std::localeconv()) {
        // Only single-byte separators are taken; an empty or longer one keeps the default. An
        // empty thousands separator beside a decimal comma becomes '.'.
        if (lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1])
            s.DecimalSeparator = lc->decimal_point[0];
        if (lc->thousands_sep && lc->thousands_sep[0] && !lc->thousands_sep[1])
            s.ThousandSeparator = lc->thousands_sep[0];
        else if (s.DecimalSeparator == ',')
            s.ThousandSeparator = '.';
    }
    const char *df = nl_langinfo(D_FMT);
    const char *tf = nl_langinfo(T_FMT);
    if (df && *df) {
        char sep = 0;
        s.ShortDateFormat = FromStrftime(df, true, sep);
        if (sep)
            s.DateSeparator = sep;
    }
    if (tf && *tf) {
        char sep = 0;
        s.LongTimeFormat = FromStrftime(tf, false, sep);
        if (sep)
            s.TimeSeparator = sep;
    }
    return s;
}

TLocaleSettings &TLocaleSettings::Current() {
    // Initialised on the first call from the locale in force then; later setlocale calls leave it
    // unchanged. Every caller gets the same modifiable object.
    static TLocaleSettings current = FromProcessLocale();
    return current;
}

} // namespace pressel
