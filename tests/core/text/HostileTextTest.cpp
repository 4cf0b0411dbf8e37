// Patterns and texts come from form files and typing: random bytes must never crash
// the formatters or readers, nor make them read outside their input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "LocaleFixtures.h"
#include "text/DateTimeFormat.h"
#include "text/FormatFloat.h"
#include "text/ValueText.h"

using namespace pressel;

TEST(HostileText, RandomPatternsAndTextsNeverCrash) {
    std::mt19937 rng(11);
    const std::string alphabet = "0#.,;E+-e'\"yYmMdDhHnNsSzZaApPcC/: 123456789%\\x\x80\xff";
    const TLocaleSettings locales[] = {testlocales::Dot(), testlocales::Comma(),
                                       testlocales::YearFirst()};
    const double values[] = {0, -1.25, 45366.5625, 1e300, -1e-300, 2958465.999999, 7};
    for (int i = 0; i < 3000; ++i) {
        std::string t;
        const size_t len = rng() % 24;
        for (size_t j = 0; j < len; ++j)
            t += (i % 3) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
        const TLocaleSettings &ls = locales[i % 3];
        const double v = values[i % 7];
        EXPECT_NO_THROW({
            FormatFloat(t, v, ls);
            FormatDateTime(t, v, ls);
            TextToDateTime(t, ls, 2024);
            TextToFloat(t, ls);
            TextToInt(t);
        }) << t;
    }
    // A locale whose own patterns refer to each other must not recurse without end.
    TLocaleSettings loop = testlocales::Dot();
    loop.ShortDateFormat = "ddddd c";
    loop.LongTimeFormat = "c";
    EXPECT_FALSE(FormatDateTime("", 1, loop).empty());
}
