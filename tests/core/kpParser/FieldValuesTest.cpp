/*
 * Checks how stored field text converts to and from typed values: booleans, numbers read by
 * locale, percents, dates, formatted output, the defaults a format change brings, and field
 * expressions. Number reading keeps only digits, sign and the locale's decimal separator, and text
 * that does not form one number reads as 0. The writers return empty text for zero unless ShowZero
 * is set. FieldStringData returns no value when typed text cannot be read for the kind, which
 * leaves the stored data as it was. The Fields helper feeds EvaluateFieldExpression from an
 * in-memory table and records each name it is asked to resolve.
 */
#include "kpParser/FieldValues.h"

#include <gtest/gtest.h>

#include <map>

#include "../text/LocaleFixtures.h"
#include "text/DateTimeFormat.h"

using namespace pressel;

namespace {

// The two locale fixtures used below: kDot reads "1,234.50" and kComma reads "1.234,50", so their
// decimal and grouping characters are swapped.
const TLocaleSettings kDot = testlocales::Dot();
const TLocaleSettings kComma = testlocales::Comma();
using K = TFieldKind;

// Only an exact "true" matches, in any letter case; a leading space or a synonym gives false, and
// both values are written capitalised.
TEST(FieldValues, BooleanText) {
    EXPECT_TRUE(FieldAsBoolean("TRUE"));
    EXPECT_TRUE(FieldAsBoolean("true"));
    EXPECT_FALSE(FieldAsBoolean("yes"));
    EXPECT_FALSE(FieldAsBoolean(" True"));
    EXPECT_EQ(FieldBooleanData(true), "True");
    EXPECT_EQ(FieldBooleanData(false), "False");
}

TEST(FieldValues, AsFloatKeepsDigitsSignAndSeparator) {
    struct {
        K Kind;
        const char *Data;
        const TLocaleSettings &Ls;
        double Want;
    } rows[] = {
        {K::Float, "1,234.50", kDot, 1234.5}, {K::Float, "1.234,50", kComma, 1234.5},
        {K::Float, "$ 12", kDot, 12},         {K::Float, "-3.5 kg", kDot, -3.5},
        {K::Float, "1E5", kDot, 15},          {K::Float, "", kDot, 0},
        {K::Float, "1-2", kDot, 0},           {K::Float, "1.2.3", kDot, 0},
        {K::Float, "abc", kDot, 0},           {K::Percent, "12.50%", kDot, 0.125},
        {K::Percent, "-5", kDot, -5},         {K::Percent, "0", kDot, 0},
        {K::Text, "12.5", kComma, 125},       {K::Integer, "7", kDot, 7},
    };
    // Letters are dropped, so "1E5" reads as 15. In the comma locale the point of "12.5" is not a
    // separator, so it reads 125. Percent divides by 100 only when a "%" is present ("12.50%"
    // gives 0.125, while "-5" stays -5).
    for (auto &r : rows)
        EXPECT_DOUBLE_EQ(static_cast<double>(FieldAsFloat(r.Kind, r.Data, r.Ls)), r.Want) << r.Data;
    // FieldAsInteger rounds to nearest (-7.6 gives -8, 2.5 gives 2), and an eleven-digit value
    // gives 0.
    EXPECT_EQ(FieldAsInteger(K::Float, "2.5", kDot), 2);
    EXPECT_EQ(FieldAsInteger(K::Float, "-7.6", kDot), -8);
    EXPECT_EQ(FieldAsInteger(K::Float, "99999999999", kDot), 0);
}

TEST(FieldValues, WritingNumbersDatesAndText) {
    EXPECT_EQ(FieldFloatData(K::Float, 3.14159L, "#.00", false, kDot), "3.14");
    // With ShowZero false a zero writes as empty text; with it set, the "#.00" format gives ".00"
    // because "#" prints no leading zero.
    EXPECT_EQ(FieldFloatData(K::Float, 0, "#.00", false, kDot), "");
    EXPECT_EQ(FieldFloatData(K::Float, 0, "#.00", true, kDot), ".00");
    // Percent values are written times 100, so 0.125 becomes "12.50".
    EXPECT_EQ(FieldFloatData(K::Percent, 0.125L, "#.00", false, kDot), "12.50");
    // An empty format still uses the locale's decimal comma.
    EXPECT_EQ(FieldFloatData(K::Float, 2.5L, "", false, kComma), "2,5");
    EXPECT_EQ(FieldIntegerData(0, false), "");
    EXPECT_EQ(FieldIntegerData(0, true), "0");
    EXPECT_EQ(FieldIntegerData(-42, false), "-42");
    // A zero date writes as empty, and serial 45366 writes as 2024-03-15; reading that date back
    // in the comma locale gives the same serial, and unreadable text gives 0.
    EXPECT_EQ(FieldDateTimeData(0, "yyyy-mm-dd", kDot), "");
    EXPECT_EQ(FieldDateTimeData(45366, "yyyy-mm-dd", kDot), "2024-03-15");
    EXPECT_EQ(FieldAsDateTime("15.03.2024", kComma), 45366);
    EXPECT_EQ(FieldAsDateTime("not a date", kComma), 0);
}

TEST(FieldValues, AssigningTextByFormat) {
    // No value means the field keeps its previous data.
    const std::optional<std::string> unchanged;
    struct {
        K Kind;
        const char *Text, *Format;
        bool ShowZero;
        const TLocaleSettings &Ls;
        std::optional<std::string> Want;
    } rows[] = {
        {K::Integer, "42", "", false, kDot, "42"},
        {K::Integer, "abc", "", false, kDot, ""},
        {K::Integer, "abc", "", true, kDot, "0"},
        {K::Integer, "12.5", "", true, kDot, "0"},
        {K::Float, "3.14159", "#.00", false, kDot, "3.14"},
        {K::Float, "3,14159", "#.00", false, kComma, "3,14"},
        {K::Float, "3,14159", "#.00", false, kDot, unchanged},
        {K::Float, "0", "#.00", false, kDot, ""},
        {K::Float, "  ", "#.00", true, kDot, ""},
        {K::Percent, "12.5", "#.00", false, kDot, "1250.00"},
        {K::Percent, "x", "#.00", false, kDot, unchanged},
        {K::Date, "3/15/2024", "yyyy-mm-dd", false, kDot, "2024-03-15"},
        {K::Date, "15.03.2024", "dd/mm/yyyy", false, kComma, "15.03.2024"},
        {K::Date, "31/31/2024", "yyyy-mm-dd", false, kDot, unchanged},
        {K::Date, "  /  /    ", "mm/dd/yyyy", false, kDot, ""},
        {K::Text, "any 12", "#.00", false, kDot, "any 12"},
        {K::Checkbox, "maybe", "", false, kDot, "maybe"},
        {K::Memo, "a\r\nb", "", false, kDot, "a\r\nb"},
    };
    // Integer text that is not a whole number ("abc", "12.5") counts as zero. Typed percent 12.5
    // is written times 100 as "1250.00". "3/15/2024" is read month first under kDot, and the comma
    // locale writes the format's slashes as points. A blank mask date clears the field. Text,
    // Checkbox and Memo keep their text whatever the format.
    for (auto &r : rows)
        EXPECT_EQ(FieldStringData(r.Kind, r.Text, r.Format, r.ShowZero, r.Ls), r.Want)
            << static_cast<int>(r.Kind) << " " << r.Text;
    // A percent editor shows percent units: 12.5 typed stays 12.50.
    EXPECT_EQ(FieldPercentEditorData("12.5", "#.00", false, kDot), "12.50");
    // Unreadable percent editor text leaves the field unchanged.
    EXPECT_EQ(FieldPercentEditorData("zz", "#.00", false, kDot), unchanged);
}

TEST(FieldValues, DefaultsOfAFormatChange) {
    struct {
        K Kind;
        const TLocaleSettings &Ls;
        const char *Format;
        std::optional<std::string> Mask;
        bool Look;
    } rows[] = {
        {K::Float, kDot, "#.00", std::nullopt, false},
        {K::Percent, kComma, "#.00", std::nullopt, false},
        {K::Date, kDot, "mm/dd/yyyy", "99/99/9999;; ", false},
        {K::Date, kComma, "dd.mm.yyyy", "99.99.9999;; ", false},
        {K::Checkbox, kDot, "", "", true},
        {K::Text, kDot, "", std::nullopt, false},
        {K::Memo, kDot, "", std::nullopt, false},
    };
    // Date formats and masks follow the locale, and only Checkbox gets an empty mask rather than
    // none, plus the checkbox look.
    for (auto &r : rows) {
        const TFieldFormatDefaults d = FieldFormatDefaults(r.Kind, r.Ls);
        EXPECT_EQ(d.DisplayFormat, r.Format);
        EXPECT_EQ(d.EditMask, r.Mask);
        EXPECT_EQ(d.CheckboxLook, r.Look);
    }
    // A day-first ShortDateFormat turns the default date format day first too.
    TLocaleSettings dayFirst = kDot;
    dayFirst.ShortDateFormat = "D/M/YYYY";
    EXPECT_EQ(FieldFormatDefaults(K::Date, dayFirst).DisplayFormat, "dd/mm/yyyy");
    // FieldReference gives the angle-bracket form that expressions use.
    EXPECT_EQ(FieldReference("Total"), "<Total>");
}

// A small set of fields as the engine would resolve them.
struct Fields {
    // Keyed by the lower-case field name.
    std::map<std::string, std::pair<K, std::string>> ByLowerName;
    // Names in insertion order, handed to the evaluator as the known fields.
    std::vector<std::string> Names;
    TLocaleSettings Ls = kDot;
    // Every name the resolver callback was asked for, in call order.
    std::vector<std::string> Asked;

    void Add(const std::string &lower, K kind, const std::string &data) {
        ByLowerName[lower] = {kind, data};
        Names.push_back(lower);
    }
    // The name is the field being computed; it appears in error messages, as the "Total" rows
    // below show.
    std::optional<long double> Eval(const std::string &expr, const std::string &name = "c") {
        return EvaluateFieldExpression(expr, name, Names, [&](const std::string &n) {
            Asked.push_back(n);
            // at() throws for a name that was never added.
            auto &[kind, data] = ByLowerName.at(n);
            return FieldNumberText(kind, data, Ls);
        });
    }
};

TEST(FieldExpressions, ReferencesAreReplacedAndEvaluated) {
    Fields f;
    f.Add("a", K::Float, "2");
    f.Add("b", K::Float, "");
    f.Add("neg", K::Float, "-5");
    f.Add("pct", K::Percent, "50%");
    f.Add("big", K::Float, "123456789012345678");
    f.Add("c", K::Float, "");
    // Empty "b" reads as 0, so 2*0+1 gives 1.
    EXPECT_EQ(f.Eval("<a>*<B>+1"), 1);
    // References are lower-cased before the callback sees them: "<B>" is asked as "b".
    EXPECT_EQ(f.Asked, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.Eval("<A>+<a>*<a>"), 6);
    EXPECT_EQ(f.Eval("<a>-<neg>"), 7);
    EXPECT_EQ(f.Eval("<neg>*<neg>"), 25);
    // "50%" reads as 0.5, and 0.5*4 gives 2.
    EXPECT_EQ(f.Eval("<pct>*4"), 2);
    EXPECT_NEAR(static_cast<double>(*f.Eval("<big>/1E17")), 1.23456789012346, 1e-12);
    // Failing math yields no value instead of an exception, so the field keeps its data.
    EXPECT_EQ(f.Eval("<a>/(<b>)"), std::nullopt); // division by zero: field left alone
    EXPECT_EQ(f.Eval("1E+"), std::nullopt);       // bad literal: left alone too
}

TEST(FieldExpressions, CommaLocaleValuesStillParse) {
    Fields f;
    f.Ls = kComma;
    f.Add("a", K::Float, "1,5");
    EXPECT_EQ(f.Eval("<a>*2"), 3);
    // The grouping point is dropped and the decimal comma becomes a point; empty data gives "0".
    EXPECT_EQ(FieldNumberText(K::Float, "1.234,5", kComma), "1234.5");
    EXPECT_EQ(FieldNumberText(K::Float, "", kComma), "0");
}

TEST(FieldExpressions, SyntaxErrorsRaiseWithTheFieldAndExpression) {
    Fields f;
    f.Add("a", K::Float, "2");
    struct {
        const char *Expr;
        const char *Message;
    } rows[] = {
        {"<Missing>+1", "Expression error 3 in \"Total\" <Missing>+1"},
        {"2<Missing>", "Expression error 4 in \"Total\" 2<Missing>"},
        {"SQRT(<a>", "Expression error 6 in \"Total\" SQRT(<a>"},
        {"abs <a>", "Expression error 5 in \"Total\" abs <a>"},
        {"1+(2+(3+(4+(5+<A>))))", "Expression error 1 in \"Total\" 1+(2+(3+(4+(5+<A>))))"},
    };
    // Each message reads "Expression error <code> in "<field>" <expression>". An unresolved
    // reference gives 3, text after a complete value 4, a missing ")" 6, a function without "(" 5,
    // and five nested parentheses 1.
    for (auto &r : rows) {
        try {
            f.Eval(r.Expr, "Total");
            ADD_FAILURE() << r.Expr << " did not raise";
        } catch (const EKPExpressionError &e) {
            EXPECT_STREQ(e.what(), r.Message);
        }
    }
}

} // namespace
