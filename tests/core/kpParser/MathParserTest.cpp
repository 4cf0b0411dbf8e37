/*
 * Table-driven checks of TMathParser. Each Case row is parsed by a fresh parser, and its Outcome
 * chooses which flags, codes and values must hold. Syntax errors set ErrorCode and call
 * OnParseError. Math errors set only MathError and leave the handler uncalled. Both zero
 * ParseValue. Separate tests cover variable lookup through OnGetVar, state reset between parses,
 * error positions, locale-independent literals, exact literal conversion, hostile input and
 * RoundHalfEven.
 */
#include "kpParser/MathParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace pressel;

namespace {

// Value expects a result, Syntax a reported error code, and Math a failed calculation with no
// code.
enum Outcome { Value, Syntax, Math };

struct Case {
    const char *Expr;
    Outcome Kind;
    long double Expected; // the value, or the error code for Syntax
};

// Each row is one whole parse; a number error (code 7) also sets MathError.
const Case kCases[] = {
    {"2*(3+4)", Value, 14},
    {"7 MOD 3 * 2", Value, 2},
    {"7 mod -3", Value, 1},
    {"-7 MOD 3", Value, -1},
    {"2.5 MOD 2", Value, 0}, // 2.5 rounds to 2
    {"3.5 MOD 3", Value, 1}, // 3.5 rounds to 4
    {"1 MOD 2 MOD 3", Value, 1},
    // MOD binds tighter than "*" and "/", looser than "^", and is left-associative.
    {"2*7 MOD 4", Value, 6},
    {"8/7 MOD 4", Value, 8.0L / 3},
    {"7 MOD 4*2", Value, 6},
    {"7 MOD 4/2", Value, 1.5},
    {"3*10 MOD 4 MOD 3", Value, 3 * ((10 % 4) % 3)},
    {"100/10 MOD 4*3", Value, 100.0L / 2 * 3},
    {"2*3 MOD 2^2", Value, 6},
    {"1+2*7 MOD 4-1", Value, 6},
    {"(2*7) MOD 4", Value, 2},
    {"2*-7 MOD 4", Value, -6},
    {"-2*7 MOD -4", Value, -6},
    {"SQRT(16)*7 MOD 4", Value, 12},
    {"2*(7 MOD 4)*2", Value, 12},
    {"2*7 MOD 0", Math, 0},
    {"8/7 MOD 0.2", Math, 0},
    {"8/7 MOD", Syntax, 3},
    {"2*7 MOD 4 3", Syntax, 4},
    {"(2*7 MOD 4", Syntax, 6},
    {"2^3^2", Value, 512},
    {"2^-1", Value, 0.5},
    {"-2^2", Math, 0},
    {"0^2", Math, 0},
    {"2^20000", Math, 0},
    {"10/0", Math, 0},
    {"LN(0)", Math, 0},
    {"SQRT(-1)", Math, 0},
    {"5 MOD 0.4", Math, 0},
    {"5 MOD 0", Math, 0},
    {"1E4000*1E4000", Math, 0},
    {"abs(-3)", Value, 3},
    {"Sqr(3)+sqrt(16)", Value, 13},
    {"ATAN(1)*4", Value, 3.14159265358979323846L},
    {"COS(0)+SIN(0)", Value, 1},
    {"EXP(1)", Value, 2.71828182845904523536L},
    {"EXP(11357)", Math, 0},
    {"LN(EXP(2))", Value, 2},
    {"ROUND(2.5)", Value, 2},
    {"ROUND(3.5)", Value, 4},
    {"ROUND(-2.5)", Value, -2},
    {"ROUND(2e9)", Math, 0},
    {"TRUNC(-2.7)", Value, -2},
    {"TRUNC(1e10)", Math, 0},
    {"COS(1e19)", Math, 0},
    {"SQR(1e2467)", Math, 0},
    {".5+1", Value, 1.5},
    {"1E+05", Value, 100000},
    {"2.e1", Value, 20},
    {"1-2-3", Value, -4},
    {"8/4/2", Value, 1},
    {"1 - -3", Value, 4},
    {"2*-3", Value, -6},
    {"-(2+3)*2", Value, -10},
    {"  42  ", Value, 42},
    {"1+(2+(3+(4+5)))", Value, 15},
    {"", Syntax, 3},
    {"ABS 3", Syntax, 5},
    {"SQRT(4", Syntax, 6},
    {"3 4", Syntax, 4},
    {"--3", Syntax, 3},
    {"1.2.3", Syntax, 4},
    {"1E12345", Syntax, 4},
    {"x+1", Syntax, 3},
    {"MOD 3", Syntax, 3},
    {"(1+2", Syntax, 6},
    {"1+2)", Syntax, 4},
    {"()", Syntax, 3},
    {".", Syntax, 3},
    {"\t1", Syntax, 3},
    {"1\t", Syntax, 4},
    {"(1\t", Syntax, 6},
    {"1!", Syntax, 4},
    {"!", Math, 0},
    {"1+!", Math, 0},
    {"-!", Syntax, 3},
    {"1+(2+(3+(4+(5+6))))", Syntax, 1},
    {"1E", Syntax, 7},
    {"1E+", Syntax, 7},
    {"9E9999", Syntax, 7},
    {"1+a<b>", Syntax, 3},
};

class MathParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(MathParserCases, Evaluates) {
    const Case &c = GetParam();
    TMathParser p;
    int reported = -1;
    // Records the code passed to the handler; it stays -1 when the handler is not called.
    p.OnParseError = [&](TMathParser *, int code) { reported = code; };
    p.ParseString = c.Expr;
    p.Parse();
    switch (c.Kind) {
    case Value:
        EXPECT_FALSE(p.ParseFailed);
        EXPECT_EQ(p.ErrorCode, 0);
        EXPECT_NEAR(static_cast<double>(p.ParseValue), static_cast<double>(c.Expected),
                    1e-12 * std::max(1.0, std::fabs(static_cast<double>(c.Expected))));
        EXPECT_EQ(reported, -1);
        break;
    // ErrorCode and the handler's code agree, and MathError goes with code 7 alone.
    case Syntax:
        EXPECT_TRUE(p.ParseFailed);
        EXPECT_EQ(p.ErrorCode, static_cast<int>(c.Expected));
        EXPECT_EQ(reported, static_cast<int>(c.Expected));
        EXPECT_EQ(p.MathError, c.Expected == 7);
        EXPECT_EQ(p.ParseValue, 0);
        break;
    // Math failures never reach OnParseError and leave ErrorCode at 0.
    case Math:
        EXPECT_TRUE(p.ParseFailed);
        EXPECT_TRUE(p.MathError);
        EXPECT_EQ(p.ErrorCode, 0);
        EXPECT_EQ(reported, -1);
        EXPECT_EQ(p.ParseValue, 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MathParserCases, ::testing::ValuesIn(kCases));

TEST(MathParser, VariablesResolveThroughTheHandler) {
    TMathParser p;
    std::vector<std::string> asked;
    // The handler is called once per identifier with found false. Leaving found false turns the
    // name into error 3.
    p.OnGetVar = [&](TMathParser *, std::string_view name, long double &v, bool &found) {
        asked.emplace_back(name);
        EXPECT_FALSE(found);
        if (name == "Xy_1") {
            v = 2;
            found = true;
        }
    };
    p.ParseString = "Xy_1+1";
    p.Parse();
    EXPECT_FALSE(p.ParseFailed);
    EXPECT_EQ(p.ParseValue, 3);
    // Lookup is case-sensitive, so "xy_1" is not found.
    p.ParseString = "xy_1+1"; // names are handed over as written
    p.Parse();
    EXPECT_EQ(p.ErrorCode, 3);
    // Nothing is added to asked by this parse.
    p.ParseString = "sqrt(4)+mod"; // function names and MOD never reach the handler
    p.Parse();
    EXPECT_EQ(asked, (std::vector<std::string>{"Xy_1", "xy_1"}));
}

// A math error from one parse must not leak into the next.
TEST(MathParser, StateIsResetBetweenParses) {
    TMathParser p;
    p.ParseString = "10/0";
    p.Parse();
    ASSERT_TRUE(p.MathError);
    p.ParseString = "1+2";
    p.Parse();
    EXPECT_FALSE(p.ParseFailed);
    EXPECT_FALSE(p.MathError);
    EXPECT_EQ(p.ParseValue, 3);
}

// Position is 1-based: "3 4" stops at the "4" (3), and "1+(2" stops one past the end (5).
TEST(MathParser, PositionPointsAtTheFailingToken) {
    struct {
        const char *Expr;
        size_t Position;
    } rows[] = {{"3 4", 3}, {"1+(2", 5}, {"ABS 3", 5}, {"1+\t", 3}, {"1+ 22 33", 7}};
    TMathParser p;
    for (auto &r : rows) {
        p.ParseString = r.Expr;
        p.Parse();
        EXPECT_EQ(p.Position, r.Position) << r.Expr;
    }
}

// setlocale may fail if de_DE is missing, and then the parse runs in the saved locale.
TEST(MathParser, ReadsLiteralsWithAPointWhateverTheProcessLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // A comma locale may be missing on the machine; the parse must not depend on it anyway.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    TMathParser p;
    p.ParseString = "1.5*2";
    p.Parse();
    // Restored right after the parse so later tests run in the saved locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FALSE(p.ParseFailed);
    EXPECT_EQ(p.ParseValue, 3);
}

// Each literal must equal strtold's result exactly, including 19-digit values and 2^128.
TEST(MathParser, LiteralsConvertToTheNearestValue) {
    TMathParser p;
    for (const char *lit :
         {"0.1", "3.14159", "123456789012345678", "1234567890123456789", ".000000000000000001",
          "99999999999999999.9", "2.5e-3", "340282366920938463463374607431768211456"}) {
        p.ParseString = lit;
        p.Parse();
        EXPECT_EQ(p.ParseValue, std::strtold(lit, nullptr)) << lit;
    }
}

// Outside input: whatever the text, a parse ends with a result or an error code.
TEST(MathParser, HostileTextNeverCrashes) {
    // 100000 opening parentheses test the nesting limit, and "1\0+2" keeps its NUL because the
    // length is given.
    std::vector<std::string> texts = {
        std::string(100000, '('),
        std::string(100000, '1'),
        std::string(100000, '.'),
        std::string(50000, '-') + "1",
        "1" + std::string(80, '0') + "E+9999",
        "SQRT(",
        "(((((((((((((((((((((((((((1",
        std::string("1\0+2", 4),
        "\xff\xfe\x80",
        "1E-",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789",
    };
    std::string chain;
    for (int i = 0; i < 40000; ++i)
        chain += "1+";
    texts.push_back(chain + "1"); // long but flat: evaluates
    texts.push_back(chain);       // unterminated
    // A fixed seed keeps the fuzz texts the same on every run; even rounds use raw bytes, odd
    // rounds the parser's own alphabet.
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789.eE+-*/^()! \tMODabsqrtx\x80\xfe";
    for (int i = 0; i < 2000; ++i) {
        std::string t;
        const size_t len = rng() % 40;
        for (size_t j = 0; j < len; ++j)
            t += (i % 2) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
        texts.push_back(t);
    }
    TMathParser p;
    for (const auto &t : texts) {
        p.ParseString = t;
        ASSERT_NO_THROW(p.Parse());
        // Position stays within 1 and one past the text's end.
        EXPECT_LE(p.Position, t.size() + 1);
        EXPECT_GE(p.Position, 1u);
        if (!p.ParseFailed)
            EXPECT_TRUE(std::isfinite(p.ParseValue));
        else
            EXPECT_EQ(p.ParseValue, 0);
    }
    // 40000 flat additions are not limited, only nesting is, so this gives 40001.
    p.ParseString = chain + "1";
    p.Parse();
    EXPECT_EQ(p.ParseValue, 40001);
}

// Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and -1.5 gives -2.
TEST(MathParser, RoundHalfEven) {
    const long double rows[][2] = {{0.5L, 0},    {1.5L, 2},   {-0.5L, 0}, {-1.5L, -2},
                                   {2.4999L, 2}, {-2.6L, -3}, {7, 7}};
    for (auto &r : rows)
        EXPECT_EQ(RoundHalfEven(r[0]), r[1]) << static_cast<double>(r[0]);
}

} // namespace
