// Date-time values as day counts (days since 1899-12-30, the fraction is the time of day):
// calendar conversion, formatting by a date-time pattern and locale-aware reading of text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "text/LocaleSettings.h"

namespace pressel {

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 7; // 1 = Sunday ... 7 = Saturday
};

// Days from 0001-01-01 to 9999-12-31 (proleptic Gregorian calendar).
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958465.99999999;

// Splits a day count; false when it is not finite or lies outside years 1 to 9999. A
// negative count keeps its time as a positive fraction: -1.25 is 1899-12-29 06:00.
bool DecodeDateTime(double d, TDateTimeParts &out);
// The day count of a calendar date, or nothing for an invalid date.
std::optional<double> EncodeDate(int year, int month, int day);
std::optional<double> EncodeTime(int hour, int minute, int second, int msec);
bool IsLeapYear(int year);

// Formats a day count by a pattern, letters in any case:
//   yy / yyyy year, m / mm month, mmm / mmmm month name, d / dd day, ddd / dddd day name,
//   ddddd short date, h / hh hour, n / nn minutes, s / ss seconds, z / zzz milliseconds,
//   am/pm, a/p (12-hour clock), c short date and long time, / and : the locale's
//   separators, '...' or "..." copied; any other character is copied.
// An empty pattern means "c": the short date followed by the long time. A day count
// outside years 1 to 9999 is written in the general number form instead.
std::string FormatDateTime(std::string_view pattern, double d, const TLocaleSettings &ls);

// Reads a date, a date and a time, or a time alone, written with the locale's date and
// time separators and its day/month/year order (taken from ShortDateFormat). Two numbers
// give day and month of `currentYear`; a year of one or two digits is put in the hundred
// years that begin 50 years before `currentYear`. currentYear 0 means the clock's year.
std::optional<double> TextToDateTime(std::string_view text, const TLocaleSettings &ls,
                                     int currentYear = 0);

} // namespace pressel
