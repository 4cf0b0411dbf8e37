/*
 * Checks the PDF text helpers against tables of inputs and the exact text each must give: reals
 * with three decimals under any C locale, colours as grey or RGB operators, escaped literal
 * strings, the cutting of code-page text into single- and multi-byte runs, UTF-16 hex strings,
 * time-zone suffixes, date strings from day serials, and deflate output that pdftest::Inflate
 * reads back. Each test is independent; only the locale test changes process-wide state, and it
 * puts that back at its end.
 */
#include "kpPDF/PdfText.h"
#include "PdfTestSupport.h"
#include "text/CodePage.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace pressel;

TEST(PdfText, RealsHaveThreeDecimalsAndAPointInAnyLocale) {
    // A locale with a decimal comma must not leak into the file.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct {
        double v;
        const char *text;
    } cases[] = {
        {0.75, "0.750"},
        {96.0 / 72.0, "1.333"},
        {128 / 255.0, "0.502"},
        {-1.2345, "-1.234"},
        {-1e-17, "0.000"},
        {1234567.0, "1234567.000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {1e300, "0"},
    };
    // Three-place rounding: 96/72 gives 1.333 and 128/255 gives 0.502; -1e-17 prints with no minus
    // sign, and NaN, infinity and 1e300 all become a bare 0.
    for (auto &c : cases)
        EXPECT_EQ(PdfReal(c.v), c.text) << c.v;
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PdfText, ColoursAreGreysOrRgbTriples) {
    struct {
        TColor color;
        const char *op;
        const char *text;
    } cases[] = {
        {0x808080, "RG", "0.502 G"},
        {0x808080, "rg", "0.502 g"},
        {clBlack, "RG", "0.000 G"},
        {clWhite, "rg", "1.000 g"},
        {0x0000FF, "RG", "1.000 0.000 0.000 RG"}, // red is the lowest byte
        {0xFF8000, "rg", "0.000 0.502 1.000 rg"},
        {int32_t(0x80000005), "rg", "0.020 0.000 0.000 rg"}, // system colours not resolved
    };
    // TColor keeps red, green and blue in its low, middle and high bytes: 0xFF8000 is red 0x00,
    // green 0x80 = 0.502, blue 0xFF = 1.000. Equal parts give the one-number grey operator in op's
    // case. The system colour 0x80000005 is read as plain bytes too, red 5/255 = 0.020.
    for (auto &c : cases)
        EXPECT_EQ(PdfColor(c.color, c.op), c.text);
}

TEST(PdfText, StringsEscapeDelimitersAndControlCharacters) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
        {"x))", "(x\\)\\))"},
        {"1\r\n2\t3", "(1\\r\\n2\\t3)"},
        {"", "()"},
        {std::string("\xD6\xD0\0z", 4), std::string("(\xD6\xD0\0z)", 6)}, // bytes kept
    };
    // Parentheses and backslash get a backslash, CR, LF and tab become \r, \n and \t, every other
    // byte, NUL and high bytes included, is copied, and the empty string still gives ().
    for (auto &c : cases)
        EXPECT_EQ(PdfString(c.in), c.out);
}

TEST(PdfText, TextsAreCutIntoSingleAndMultiByteRuns) {
    const CodePage gbk("936"), utf8("65001"), latin("1252");
    struct {
        const CodePage &cp;
        std::string in;
        std::vector<std::pair<bool, std::string>> runs;
    } cases[] = {
        {gbk, "", {}},
        {gbk, "NO.1 ()", {{false, "NO.1 ()"}}},
        // "订单NO.123 张三"
        {gbk,
         "\xB6\xA9\xB5\xA5NO.123 \xD5\xC5\xC8\xFD",
         {{true, "\xB6\xA9\xB5\xA5"}, {false, "NO.123 "}, {true, "\xD5\xC5\xC8\xFD"}}},
        // single-byte 0x80 and a lead byte cut short at the end stay with the base font
        {gbk, "a\x80\xD5\xC5\xD5", {{false, "a\x80"}, {true, "\xD5\xC5"}, {false, "\xD5"}}},
        {utf8,
         "\xE5\xBC\xA0\xE4\xB8\x89 x\xF0\xA0\x80\x80",
         {{true, "\xE5\xBC\xA0\xE4\xB8\x89"}, {false, " x"}, {true, "\xF0\xA0\x80\x80"}}},
        {latin, "caf\xE9 \xD5\xC5", {{false, "caf\xE9 \xD5\xC5"}}},
    };
    // Each case lists its runs as (Wide, bytes); PdfHasWideText is expected true exactly when some
    // listed run is wide, so both functions must agree. Under code page 1252 all bytes stay in one
    // narrow run.
    for (auto &c : cases) {
        std::vector<std::pair<bool, std::string>> got;
        for (const TPdfTextRun &r : PdfTextRuns(c.in, c.cp))
            got.emplace_back(r.Wide, std::string(r.Bytes));
        EXPECT_EQ(got, c.runs) << c.in;
        bool wide = false;
        for (auto &r : c.runs)
            wide = wide || r.first;
        EXPECT_EQ(PdfHasWideText(c.in, c.cp), wide) << c.in;
    }
}

TEST(PdfText, Utf16HexStrings) {
    struct {
        std::string in, out;
    } cases[] = {
        {"", "<>"},
        {"\xE5\xBC\xA0\xE4\xB8\x89", "<5F204E09>"},         // BMP
        {"A\xE2\x82\xAC", "<004120AC>"},                    // ASCII and the euro sign
        {"\xF0\xA0\x80\x80", "<D840DC00>"},                 // a surrogate pair
        {"\xE5\xBC", "<FFFDFFFD>"},                         // cut short
        {"\xC0\xAF\xED\xA0\x80", "<FFFDFFFDFFFDFFFDFFFD>"}, // overlong, lone surrogate
    };
    // Each byte of a malformed sequence gives its own U+FFFD: the two bytes cut short give two,
    // the overlong pair and the three-byte lone surrogate five in all; a code point beyond the BMP
    // is written as its surrogate pair.
    for (auto &c : cases)
        EXPECT_EQ(PdfHexUtf16(c.in), c.out) << c.in;
}

// The bias is in minutes and counts the other way from the suffix: -480 is eight hours ahead, 300
// five behind, -330 gives 05'30'; bias 0 is Z, and false as second argument gives no suffix.
TEST(PdfText, ZoneSuffixFromBias) {
    EXPECT_EQ(PdfZoneSuffix(0), "Z");
    EXPECT_EQ(PdfZoneSuffix(-480), "+08'00'");
    EXPECT_EQ(PdfZoneSuffix(300), "-05'00'");
    EXPECT_EQ(PdfZoneSuffix(-330), "+05'30'");
    EXPECT_EQ(PdfZoneSuffix(-480, false), "");
}

TEST(PdfText, DateStrings) {
    // The argument is a day serial whose fraction is the time of day, each second 1/86400 of it;
    // 2.25 is a quarter day past midnight, hour 06.
    EXPECT_EQ(PdfDateString(45292.5 + 1.0 / 86400 * 59, "+08'00'"), "(D:20240101120059+08'00')");
    EXPECT_EQ(PdfDateString(2.25, "Z"), "(D:19000101060000Z)");
    // 0 and values outside the calendar mean now.
    std::string now = PdfDateString(0, "");
    // With an empty suffix the result is "(D:", fourteen digits and ")", 18 characters; the year
    // is compared as text.
    ASSERT_EQ(now.size(), 18u);
    EXPECT_EQ(PdfDateString(1e12, "").size(), 18u);
    EXPECT_GE(now.substr(3, 4), "2024");
}

TEST(PdfText, DeflateRoundTripsAcrossBlocks) {
    // The digits of i·7919 mod 100003 give over 300000 bytes of varied text, several times
    // Inflate's 65536-byte buffer, so its loop must run more than once; the empty input must still
    // give a stream with a zlib header.
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += std::to_string(i * 7919 % 100003) + ' ';
    for (const std::string &s : {std::string(), std::string("q\r\nQ\r\n"), big}) {
        std::string z = PdfDeflate(s);
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(uint8_t(z[0]), 0x78); // zlib header
        EXPECT_EQ(uint8_t(z[1]), 0xDA); // best compression
        EXPECT_EQ(pdftest::Inflate(z), s);
    }
}
