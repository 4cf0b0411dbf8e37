/*
 * Checks that TextToFloat and TextToInt give a number only when the text is wholly one, and
 * nothing otherwise. Floats accept just the locale's decimal separator and surrounding blanks,
 * with no grouping, percent, hex, infinity or NaN, and an out-of-range exponent fails. Integers
 * take decimal or hexadecimal with "$" or "0x" and must fit 32 bits, so "$FFFFFFFF" wraps to -1.
 * They allow a leading blank but not a trailing one.
 */
#include "text/ValueText.h"

#include <gtest/gtest.h>

#include <optional>

#include "LocaleFixtures.h"

using namespace pressel;

namespace {

TEST(TextToFloat, ReadsWithTheLocaleSeparator) {
    struct {
        const char *Text;
        std::optional<double> Dot, Comma;
    } rows[] = {
        {"1.5", 1.5, std::nullopt},
        {"1,5", std::nullopt, 1.5},
        {" -2", -2, -2},
        {"+3 ", 3, 3},
        {"1e3", 1000, 1000},
        {"1.5E-2", 0.015, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5, std::nullopt},
        {"1,234.5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e99999", std::nullopt, std::nullopt},
        {"12%", std::nullopt, std::nullopt},
    };
    // ASSERT stops the test when presence differs, so *got is only read when a value exists.
    for (auto &r : rows) {
        for (auto [ls, want] :
             {std::pair{testlocales::Dot(), r.Dot}, {testlocales::Comma(), r.Comma}}) {
            std::optional<long double> got = TextToFloat(r.Text, ls);
            ASSERT_EQ(got.has_value(), want.has_value())
                << r.Text << " sep " << ls.DecimalSeparator;
            if (want) {
                EXPECT_DOUBLE_EQ(static_cast<double>(*got), *want) << r.Text;
            }
        }
    }
}

TEST(TextToInt, ReadsDecimalAndHexadecimal) {
    struct {
        const char *Text;
        std::optional<int32_t> Want;
    } rows[] = {
        {"42", 42},
        {" -7", -7},
        {"+3", 3},
        {"$1F", 31},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12 ", std::nullopt},
        {"$", std::nullopt},
        {"abc", std::nullopt},
        {"1,000", std::nullopt},
    };
    for (auto &r : rows)
        EXPECT_EQ(TextToInt(r.Text), r.Want) << r.Text;
}

} // namespace
