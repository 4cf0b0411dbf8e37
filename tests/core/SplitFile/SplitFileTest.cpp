/*
 * Tests that TSplitFile writes length and separator templates as "Name = value" lines joined by CR
 * LF and reads them back, either into its own fields or into variables the caller passes. Reading
 * skips comment lines, stray lines and unknown names, matches names with exact case, and lets a
 * later line replace an earlier one. A malformed integer raises EConvertError, and a missing or
 * unusable path raises EFileError. The SplitTemplate fixture gives each test a scratch folder and
 * a Write helper that stores bytes as its template file.
 */
#include "SplitFile/SplitFile.h"
#include "SplitFile/SplitErrors.h"
#include "SplitTestSupport.h"
#include "text/StringList.h"
#include "text/TextHelpers.h"

#include <filesystem>
#include <random>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

class SplitTemplate : public GbkTest {
protected:
    // Each call overwrites the same t.sft, so a test that writes again replaces the previous
    // template; the validity loop relies on this.
    std::string Write(const std::string &bytes) {
        std::string name = dir.File("t.sft");
        WriteFileAtomic(name, bytes);
        return name;
    }
    ScratchDir dir;
};

} // namespace

TEST_F(SplitTemplate, LengthTemplateIsWrittenLineByLineAndReadsBackTheSame) {
    std::string name = dir.File("len.sft");
    const std::string obj = Gbk("姓名") + "=0";
    TSplitFile out(name);
    // The arguments are the starts, the lengths, the minimum line length (27), the records per
    // page (2) and the associations. The expected bytes show the layout: three header lines, a
    // blank line before each start/length pair, and a blank line before the ObjectIndex lines. The
    // GBK object name is written byte for byte.
    EXPECT_TRUE(out.WriteLengthTemplate({"0", "10"}, {"10", "4"}, 27, 2, {obj, "Code=-1"}));
    EXPECT_EQ(ReadFileBytes(name), "RecordsPerPage = 2\r\n"
                                   "SplitType = stLength\r\n"
                                   "MinLineLength = 27\r\n"
                                   "\r\nSplitStart = 0\r\nSplitLength = 10\r\n"
                                   "\r\nSplitStart = 10\r\nSplitLength = 4\r\n"
                                   "\r\n"
                                   "ObjectIndex = " +
                                       obj +
                                       "\r\n"
                                       "ObjectIndex = Code=-1\r\n");

    // Every variable starts with a value the file does not hold. This shows that ReadTemplateInto
    // overwrites them all: sep becomes empty and minItems becomes 0 although the file has no such
    // lines, and assoc is replaced, not appended to.
    std::string type = "x", sep = "x";
    Lines assoc{"old"}, lengths, starts;
    int32_t minItems = 5, minLen = 0, rpp = 0;
    TSplitFile in(name);
    EXPECT_TRUE(in.ReadTemplateInto(type, sep, assoc, lengths, starts, minItems, minLen, rpp));
    EXPECT_EQ(type, "stLength");
    EXPECT_EQ(sep, "");
    EXPECT_EQ(assoc, (Lines{obj, "Code=-1"}));
    EXPECT_EQ(starts, (Lines{"0", "10"}));
    EXPECT_EQ(lengths, (Lines{"10", "4"}));
    EXPECT_EQ(minLen, 27);
    EXPECT_EQ(rpp, 2);
    EXPECT_EQ(minItems, 0);
    // Written again, the file is byte for byte the same.
    std::string first = ReadFileBytes(name);
    // Writing again from the object that read the file reproduces the first file exactly, so the
    // format survives a round trip.
    EXPECT_TRUE(in.WriteTemplate());
    EXPECT_EQ(ReadFileBytes(name), first);
}

TEST_F(SplitTemplate, SeparatorTemplateIsWrittenAndReadBack) {
    std::string name = dir.File("sep.sft");
    TSplitFile out(name);
    out.Starts = {"3"}; // left over from length mode: not written for a separator template
    out.Lengths = {"3"};
    EXPECT_TRUE(out.WriteSeparatorTemplate("||", {"Text1=0"}, 7, 1));
    EXPECT_EQ(ReadFileBytes(name), "RecordsPerPage = 1\r\nSplitType = stSeparator\r\n"
                                   "SplitSeparator = ||\r\nMinItemNumber = 7\r\n\r\n"
                                   "ObjectIndex = Text1=0\r\n");
    TSplitFile in(name);
    EXPECT_TRUE(in.ReadTemplate());
    EXPECT_EQ(in.SplitSeparator, "||");
    EXPECT_EQ(in.MinItemNumber, 7);
    EXPECT_TRUE(in.Starts.empty());
}

TEST_F(SplitTemplate, ReadingAcceptsLooseLinesAndMatchesNamesWithExactCase) {
    // The line starting with '#' is skipped, "RecordsPerPage=3" needs no spaces, and the lowercase
    // name is ignored. Tabs, spaces and the control byte around 12 are trimmed. A lone CR ends a
    // line, and lines with an empty name, no '=' or an unknown name are skipped.
    TSplitFile t(Write("# RecordsPerPage = 9\n"
                       "RecordsPerPage=3\n"
                       "recordsperpage = 4\n"
                       "\t MinLineLength =\t12 \x01\r"
                       "= orphan\n"
                       "no equals sign\n"
                       "Unknown = 1\n"
                       "SplitType = stSeparator\n"
                       "SplitSeparator = ,\n"
                       "SplitSeparator = ;\n"
                       "ObjectIndex = A=1\n"));
    t.MinItemNumber = 6; // not in the file: kept
    EXPECT_TRUE(t.ReadTemplate());
    EXPECT_EQ(t.RecordsPerPage, 3);
    EXPECT_EQ(t.MinLineLength, 12);
    EXPECT_EQ(t.MinItemNumber, 6);
    // Of the two SplitSeparator lines, the later one wins.
    EXPECT_EQ(t.SplitSeparator, ";");
    EXPECT_EQ(t.Associations, Lines{"A=1"});
}

TEST_F(SplitTemplate, ValidityNeedsPairedItemsASeparatorAndAnAssociation) {
    struct Case {
        std::string body;
        bool valid;
    } cases[] = {
        {"SplitType = stLength\nSplitStart = 0\nSplitLength = 2\nObjectIndex = A=0\n", true},
        {"SplitType = stLength\nSplitStart = 0\nObjectIndex = A=0\n", false},
        {"SplitType = stLength\nSplitStart = 0\nSplitLength = 2\n", false},
        {"SplitType = stSeparator\nObjectIndex = A=0\n", false},
        {"SplitType = stSeparator\nSplitSeparator = |\nObjectIndex = A=0\n", true},
        {"SplitType = stOther\nObjectIndex = A=0\n", true},
        {"", false},
    };
    // A length template needs each start paired with a length; a separator template needs a
    // separator. Every valid case also has at least one ObjectIndex, and an empty file is invalid.
    for (const Case &c : cases) {
        TSplitFile t(Write(c.body));
        EXPECT_EQ(t.ReadTemplate(), c.valid) << c.body;
    }
}

TEST_F(SplitTemplate, MalformedNumbersAndMissingFilesRaiseTheRuntimeErrors) {
    // These cover empty text, a fraction, hex, a value beyond 32 bits and two numbers. Each one
    // fails with the bad text quoted exactly.
    for (std::string bad : {"abc", "", "1.5", "0x10", "99999999999", "1 2"}) {
        TSplitFile t(Write("SplitType = stSeparator\nMinItemNumber = " + bad + "\n"));
        try {
            t.ReadTemplate();
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid integer value");
        }
        EXPECT_EQ(t.SplitType, "stSeparator"); // what came before the bad line is read
    }
    // The lower 32-bit bound and a leading '+' are accepted.
    EXPECT_EQ(TryStrToInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(TryStrToInt32("+12"), 12);

    // The caller's values stay as they were when reading fails.
    TSplitFile t(Write("ObjectIndex = A=0\nRecordsPerPage = x\n"));
    std::string type = "stLength", sep;
    Lines assoc{"B=1"}, lengths, starts;
    int32_t minItems = 0, minLen = 0, rpp = 2;
    EXPECT_THROW(t.ReadTemplateInto(type, sep, assoc, lengths, starts, minItems, minLen, rpp),
                 EConvertError);
    EXPECT_EQ(assoc, Lines{"B=1"});
    EXPECT_EQ(rpp, 2);

    // The three cases are a file that does not exist, a path that is a folder, and a write into a
    // folder that does not exist.
    EXPECT_THROW(TSplitFile(dir.File("missing.sft")).ReadTemplate(), EFileError);
    EXPECT_THROW(TSplitFile(dir.Path()).ReadTemplate(), EFileError);
    EXPECT_THROW(TSplitFile(dir.File("no/such/folder.sft")).WriteTemplate(), EFileError);
}

// The random bytes mix known names, '#' and '=' into arbitrary data. EConvertError is the only
// exception tolerated; any other error fails the test.
TEST_F(SplitTemplate, AnyBytesReadWithoutCrashing) {
    std::mt19937 rng(11);
    const char *names[] = {"RecordsPerPage", "SplitStart", "ObjectIndex", "SplitType", "#"};
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        for (int k = rng() % 30; k > 0; --k) {
            if (rng() % 3 == 0)
                bytes += names[rng() % 5];
            bytes += static_cast<char>(rng() % 3 ? rng() % 256 : '=');
        }
        TSplitFile t(Write(bytes));
        try {
            t.ReadTemplate();
        } catch (const EConvertError &) {
        }
    }
}
