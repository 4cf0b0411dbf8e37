// The number and date conventions of the user's locale that field formats use
// (separators, short date and long time patterns). Read once from the process
// locale; tests set the fields explicitly.
#pragma once
#include <string>

namespace pressel {

struct TLocaleSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "M/d/yyyy"; // pattern letters as field date formats use them
    std::string LongTimeFormat = "h:nn:ss";

    // The settings of the process locale (LC_NUMERIC and LC_TIME as set by setlocale).
    static TLocaleSettings FromProcessLocale();
    // The settings in force; taken from the process locale on first use.
    static TLocaleSettings &Current();
};

} // namespace pressel
