/*
 * Exercises date serials, whose integer part counts days with 1899-12-30 as day 0 and whose
 * fraction is the time of day. The serials are converted to and from calendar dates, formatted
 * with patterns, and read back from text. Each table row runs under the Dot and Comma locale
 * fixtures, or under the year-first fixture when reading. The final round trip writes and reads
 * back dates spread over the whole supported range.
 */
#include "text/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <optional>

#include "LocaleFixtures.h"

using namespace pressel;

namespace {

constexpr double kMar15 = 45366; // 2024-03-15, a Friday
// 0.5625 of a day is 13.5 hours, that is 13:30.
constexpr double kHalfPastOnePm = 0.5625;

// 1900-02-28 is day 60 and 1900-03-01 is day 61, so no 29 February 1900 exists. The range runs
// from 0001-01-01 to 9999-12-31.
TEST(DateTime, CalendarConversion) {
    struct {
        int Y, M, D;
        double Serial;
    } rows[] = {{1899, 12, 30, 0},     {1899, 12, 29, -1}, {1900, 1, 1, 2},
                {1900, 2, 28, 60},     {1900, 3, 1, 61},   {2000, 2, 29, 36585},
                {2024, 3, 15, kMar15}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
    for (auto &r : rows) {
        EXPECT_EQ(EncodeDate(r.Y, r.M, r.D), r.Serial) << r.Y << "-" << r.M << "-" << r.D;
        TDateTimeParts p;
        ASSERT_TRUE(DecodeDateTime(r.Serial, p));
        // Packs each date into one number, 2024-03-15 becoming 20240315, so a single check
        // compares all three parts.
        EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, r.Y * 10000 + r.M * 100 + r.D);
    }
    // Non-leap February 29ths, months 0 and 13, April 31, and years 0 and 10000 are each rejected.
    for (auto [y, m, d] : {std::tuple{1900, 2, 29},
                           {2023, 2, 29},
                           {2024, 13, 1},
                           {2024, 4, 31},
                           {0, 1, 1},
                           {10000, 1, 1},
                           {2024, 0, 10}})
        EXPECT_FALSE(EncodeDate(y, m, d)) << y << "-" << m << "-" << d;
    TDateTimeParts p;
    // Serials far outside the calendar range, and NaN, fail to decode.
    EXPECT_FALSE(DecodeDateTime(1e10, p));
    EXPECT_FALSE(DecodeDateTime(-1e10, p));
    EXPECT_FALSE(DecodeDateTime(std::numeric_limits<double>::quiet_NaN(), p));
}

TEST(DateTime, PatternTable) {
    struct {
        const char *Pattern;
        double Value;
        const char *Dot, *Comma;
    } rows[] = {
        {"yyyy-mm-dd", kMar15, "2024-03-15", "2024-03-15"},
        {"d/m/yy", kMar15, "15/3/24", "15.3.24"},
        {"yyyy/mm/dd hh:nn:ss", kMar15 + kHalfPastOnePm, "2024/03/15 13:30:00",
         "2024.03.15 13:30:00"},
        {"h:n:s", kMar15 + (7 * 3600 + 5 * 60 + 9) / 86400.0, "7:5:9", "7:5:9"},
        {"hh:nn am/pm", kMar15 + kHalfPastOnePm, "01:30 pm", "01:30 pm"},
        {"h:nn AM/PM", kMar15 + 0.25, "6:00 AM", "6:00 AM"},
        {"h A/P", kMar15, "12 A", "12 A"},
        {"ddd d mmm yyyy", kMar15, "Fri 15 Mar 2024", "Fri 15 Mar 2024"},
        {"dddd, mmmm d", kMar15, "Friday, March 15", "Friday, March 15"},
        {"'d' d \"m\" m", kMar15, "d 15 m 3", "d 15 m 3"},
        {"ddddd", kMar15, "3/15/2024", "15.03.2024"},
        {"", kMar15 + kHalfPastOnePm, "3/15/2024 13:30:00", "15.03.2024 13:30:00"},
        {"", 0, "12/30/1899 0:00:00", "30.12.1899 00:00:00"},
        {"hh:nn:ss.zzz", 0.5 + 1.5 / 86400, "12:00:01.500", "12:00:01.500"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00", "1899-12-29 06:00"},
        {"yyyy-mm-dd", -693593, "0001-01-01", "0001-01-01"},
        {"yyyy", 1e10, "10000000000", "10000000000"},
        {"x q", kMar15, "x q", "x q"},
    };
    for (auto &r : rows) {
        EXPECT_EQ(FormatDateTime(r.Pattern, r.Value, testlocales::Dot()), r.Dot) << r.Pattern;
        EXPECT_EQ(FormatDateTime(r.Pattern, r.Value, testlocales::Comma()), r.Comma) << r.Pattern;
    }
}

// Each text is read under one locale. It must follow that locale's field order and separator; any
// trailing character or out-of-range time rejects it.
TEST(DateTime, ReadsTextInTheLocaleOrder) {
    const TLocaleSettings dot = testlocales::Dot(), comma = testlocales::Comma(),
                          ymd = testlocales::YearFirst();
    struct {
        const char *Text;
        const TLocaleSettings &Ls;
        std::optional<double> Want;
    } rows[] = {
        {"3/15/2024", dot, kMar15},
        {" 3/15/2024 ", dot, kMar15},
        {"3/15/24", dot, kMar15},
        {"3/15/74", dot, *EncodeDate(1974, 3, 15)},
        {"3/15/73", dot, *EncodeDate(2073, 3, 15)},
        {"3/15", dot, kMar15},
        {"3/15/2024 13:30", dot, kMar15 + kHalfPastOnePm},
        {"3/15/2024 1:30:00 PM", dot, kMar15 + kHalfPastOnePm},
        {"3/15/2024 12:00 am", dot, kMar15},
        {"13:30:00", dot, kHalfPastOnePm},
        {"1:30 pm", dot, kHalfPastOnePm},
        {"12/29/1899 6:00", dot, -1.25},
        {"2/30/2024", dot, std::nullopt},
        {"15/3/2024", dot, std::nullopt},
        {"3-15-2024", dot, std::nullopt},
        {"3/15/2024 25:00", dot, std::nullopt},
        {"3/15/2024 13:00 pm", dot, std::nullopt},
        {"3/15/2024x", dot, std::nullopt},
        {"3/15/", dot, std::nullopt},
        {"3/", dot, std::nullopt},
        {"13", dot, std::nullopt},
        {"", dot, std::nullopt},
        {"99999999999/1/1", dot, std::nullopt},
        {"15.03.2024", comma, kMar15},
        {"15.3.2024 13:30", comma, kMar15 + kHalfPastOnePm},
        {"15.3", comma, kMar15},
        {"3/15/2024", comma, std::nullopt},
        {"2024-03-15", ymd, kMar15},
        {"24-3-15", ymd, kMar15},
        {"3-15", ymd, kMar15},
    };
    for (auto &r : rows) {
        // The year argument fills in a missing year and places two-digit years: with 2024, 73
        // reads as 2073 and 74 as 1974.
        std::optional<double> got = TextToDateTime(r.Text, r.Ls, 2024);
        ASSERT_EQ(got.has_value(), r.Want.has_value()) << r.Text;
        if (r.Want) {
            EXPECT_NEAR(*got, *r.Want, 1e-9) << r.Text;
        }
    }
}

TEST(DateTime, WrittenDatesReadBack) {
    const TLocaleSettings ymd = testlocales::YearFirst();
    // Steps of 997.25 days give about 3,660 values across the range, and the quarter-day fractions
    // vary the time of day.
    for (double d = -693593; d <= 2958465; d += 997.25) {
        const std::string text = FormatDateTime("yyyy/mm/dd hh:nn:ss", d, ymd);
        std::optional<double> back = TextToDateTime(text, ymd, 2024);
        ASSERT_TRUE(back) << text;
        EXPECT_NEAR(*back, d, 1e-6) << text;
    }
}

} // namespace
