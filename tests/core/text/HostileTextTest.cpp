// Patterns and texts come from form files and typing: random bytes must never crash
// the formatters or readers, nor make them read outside their input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "LocaleFixtures.h"
#include "base/Errors.h"
#include "kpdesigner/DesignerSettings.h"
#include "kpeditors/FieldLinks.h"
#include "text/SmallFile.h"
#include "text/StringList.h"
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

// Settings-size files (designer.dat, defaults.dat, fields.dat, a calibration) are read whole:
// one past the limit, or a link to an endless device, is refused with its name and without
// reading on; designer.dat then gives the built-in settings and says why.
TEST(HostileText, SettingsFilesPastTheLimitAreRefusedByName) {
    char pattern[] = "/tmp/pressel-small-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string big = dir + "/designer.dat", zero = dir + "/fields.dat";
    std::ofstream(big) << "codepage=65001\r\n" << std::string(kMaxSmallFileBytes, '#');
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string &file : {big, zero}) {
        try {
            ReadSmallFile(file);
            ADD_FAILURE() << file;
        } catch (const EFileError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read file " + file + ": it is larger than 4 MB");
        }
        TStringList lines;
        EXPECT_THROW(ReadLinkLines(file, lines), EFileError);
        std::string problem;
        EXPECT_EQ(LoadSettingsFile(file, &problem).Count(), 0);
        EXPECT_NE(problem.find(file), std::string::npos) << problem;
    }
    std::filesystem::resize_file(big, kMaxSmallFileBytes);
    EXPECT_EQ(ReadSmallFile(big).size(), kMaxSmallFileBytes) << "the limit itself is read";
    std::string problem;
    EXPECT_EQ(LoadSettingsFile(dir + "/missing.dat", &problem).Count(), 0);
    EXPECT_EQ(problem, "") << "a missing file is no problem";
    std::filesystem::remove_all(dir);
}
