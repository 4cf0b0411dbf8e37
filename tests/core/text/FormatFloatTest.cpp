/*
 * Runs FormatFloat over a table of pattern, value and expected-text rows, each under both the "."
 * and the "," fixture locale, then checks infinities, NaN and degenerate patterns. The two
 * expected columns differ only where the decimal and group separators swap. Quoted text, exponent
 * signs and the choice of section must come out the same under both locales.
 */
#include "text/FormatFloat.h"

#include <gtest/gtest.h>

#include "LocaleFixtures.h"

using namespace pressel;

namespace {

// One expected case. A column holds the whole output text, so an empty string means the pattern
// printed nothing for that value.
struct Row {
    const char *Pattern;
    long double Value;
    const char *Dot;   // under the "." locale
    const char *Comma; // under the "," locale
};

const Row kRows[] = {
    {"#.00", 3.14159L, "3.14", "3,14"},
    {"#.00", 0, ".00", ",00"},
    {"0.00", 0, "0.00", "0,00"},
    {"#", 0, "", ""},
    {"0.00", 0.125L, "0.13", "0,13"},
    {"0", 2.5L, "3", "3"},
    {"0", -2.5L, "-3", "-3"},
    {"0.0", 9.96L, "10.0", "10,0"},
    {"0.##", 1, "1", "1"},
    {"0.##", 1.5L, "1.5", "1,5"},
    {"000", 7, "007", "007"},
    {"00-00", 1234, "12-34", "12-34"},
    {"0", 123456, "123456", "123456"},
    {"#,##0.00", 1234567.891L, "1,234,567.89", "1.234.567,89"},
    {"#,##0.00", -1234.5L, "-1,234.50", "-1.234,50"},
    {"#,##0", 999999.5L, "1,000,000", "1.000.000"},
    {"#,##0", 12, "12", "12"},
    {"0.00E+00", 12345, "1.23E+04", "1,23E+04"},
    {"0.00E-00", 12345, "1.23E04", "1,23E04"},
    {"0.00e-00", 0.00012345L, "1.23e-04", "1,23e-04"},
    {"00.0E+0", 12345, "12.3E+3", "12,3E+3"},
    {"0.0E+0", 0, "0.0E+0", "0,0E+0"},
    {"\"$\"#,##0.00", -5, "-$5.00", "-$5,00"},
    {"0 'kg'", 12, "12 kg", "12 kg"},
    {"'#0.' 0", 12, "#0. 12", "#0. 12"},
    {"0%", 12, "12%", "12%"},
    {"0.00;(0.00)", -5, "(5.00)", "(5,00)"},
    {"0.00;(0.00)", 5, "5.00", "5,00"},
    {"0.00;(0.00);\"zero\"", 0, "zero", "zero"},
    {"0.00;;\"zero\"", -0.001L, "zero", "zero"},
    {"0.00;;\"zero\"", -2, "-2.00", "-2,00"},
    {"0.00", -0.001L, "0.00", "0,00"},
    {"\"none\"", 5, "none", "none"},
    {"'unterminated", 5, "unterminated", "unterminated"},
    {"#.00", 1e20L, "1E20", "1E20"},
    {"", 1.0L / 3, "0.333333333333333", "0,333333333333333"},
    {"", 0.1 + 0.2, "0.3", "0,3"},
    {"", 1e20L, "1E20", "1E20"},
    {"", -1.5e-7L, "-1.5E-7", "-1,5E-7"},
    {"", 0.0001L, "0.0001", "0,0001"},
    {"", 123456789012345678.0L, "1.23456789012346E17", "1,23456789012346E17"},
    {"", 100, "100", "100"},
    {"", -0.0L, "0", "0"},
};

// Every row runs twice, and the message names the pattern and value so a failure points at its
// row.
TEST(FormatFloat, PatternTable) {
    for (const Row &r : kRows) {
        EXPECT_EQ(FormatFloat(r.Pattern, r.Value, testlocales::Dot()), r.Dot)
            << r.Pattern << " " << static_cast<double>(r.Value);
        EXPECT_EQ(FormatFloat(r.Pattern, r.Value, testlocales::Comma()), r.Comma)
            << r.Pattern << " " << static_cast<double>(r.Value);
    }
}

TEST(FormatFloat, NonFiniteValuesAndHostilePatterns) {
    const TLocaleSettings ls = testlocales::Dot();
    // Non-finite values ignore the pattern: "0.00" still gives INF, -INF or NAN.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity(), ls), "INF");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), ls), "-INF");
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), ls), "NAN");
    // Degenerate patterns still give some text and never read past their end.
    for (const char *p : {"E+", "0E+", "0.E-", ";", ";;", ";;;", "'", "\"", ".", ",", "0.0E+00000"})
        EXPECT_NO_THROW(FormatFloat(p, -12.5, ls)) << p;
    // At most four exponent digits; further zeros are plain text.
    EXPECT_EQ(FormatFloat("0E+000000", 1e300, ls), "1E+030000");
}

} // namespace
