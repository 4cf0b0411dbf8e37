#include "text/DataEncoding.h"

#include "base/Errors.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {

std::string In(const char *iconvName, const std::string &utf8) {
    return CodePage(iconvName).FromUtf8(utf8);
}

class DataEncoding : public ::testing::Test {
protected:
    void SetUp() override { CodePage::SetSystem("936"); }
    void TearDown() override { CodePage::SetSystem("936"); }
};

} // namespace

TEST_F(DataEncoding, DetectsUtf8OnlyFromAMarkOrStrictlyValidMultiByteText) {
    struct Case {
        std::string sample;
        TDataEncoding expected;
    } cases[] = {
        {"plain ascii", deDocument},                 // nothing tells: the document code page
        {"\xEF\xBB\xBFplain", deUtf8},               // byte-order mark
        {"name||张三||北京", deUtf8},                // valid multi-byte UTF-8
        {In("GBK", "name||张三||北京"), deDocument}, // GBK bytes are no valid UTF-8
        {"\xC0\xAF", deDocument},                    // overlong form
        {"\xED\xA0\x80", deDocument},                // a surrogate
        {"\xF4\x90\x80\x80", deDocument},            // past U+10FFFF
        {"ok 张\xE4\xB8", deUtf8},                   // cut off by the end of the sample
        {"", deDocument},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectDataEncoding(c.sample), c.expected) << testing::PrintToString(c.sample);

    EXPECT_EQ(ResolveDataEncoding({false, deGb18030}, "张三"), deGb18030);
    EXPECT_EQ(ResolveDataEncoding({true, deDocument}, "张三"), deUtf8);
    EXPECT_EQ(ParseDataEncoding("UTF-8")->Encoding, deUtf8);
    EXPECT_EQ(ParseDataEncoding("gb18030")->Encoding, deGb18030);
    EXPECT_TRUE(ParseDataEncoding("Auto")->Auto);
    EXPECT_FALSE(ParseDataEncoding("latin1"));
}

TEST_F(DataEncoding, ConvertsIntoTheDocumentCodePageAndNamesWhatItCannotHold) {
    const std::string gbk = In("GBK", "张三||北京");
    {
        TDataConverter utf8(deUtf8);
        EXPECT_FALSE(utf8.Identity());
        EXPECT_EQ(utf8.Convert("张三||北京"), gbk);
        // A character GBK lacks (CJK extension B) is reported, never replaced.
        TConvertFailure f;
        EXPECT_FALSE(utf8.Convert("ab𠀀c", &f));
        EXPECT_EQ(f.Offset, 2u);
        EXPECT_EQ(f.Character, "𠀀");
        EXPECT_FALSE(f.InvalidInput);
        EXPECT_EQ(f.Describe("UTF-8", "GBK"),
                  "the character \"𠀀\" (U+20000) at byte 3 has no place in code page GBK");
        // Bytes that are no UTF-8 at all.
        EXPECT_FALSE(utf8.Convert("x\xFFy", &f));
        EXPECT_TRUE(f.InvalidInput);
        EXPECT_EQ(f.Describe("UTF-8", "GBK"), "the bytes \\xFF at byte 2 are not valid UTF-8");
        // The converter is reset between texts.
        EXPECT_EQ(utf8.Convert("李四"), In("GBK", "李四"));
    }
    // GBK data into a GBK document is taken as it is; GB18030 data is converted.
    EXPECT_TRUE(TDataConverter(deGbk).Identity());
    EXPECT_TRUE(TDataConverter(deDocument).Identity());
    TDataConverter gb18030(deGb18030);
    EXPECT_EQ(gb18030.Convert(In("GB18030", "张三||北京")), gbk);
    TConvertFailure f;
    EXPECT_FALSE(gb18030.Convert(In("GB18030", "名𠀀"), &f));
    EXPECT_EQ(f.Character, "𠀀");
    EXPECT_EQ(f.Offset, 2u);

    // A GB18030 document holds every character.
    CodePage::SetSystem("54936");
    TDataConverter toGb18030(deUtf8);
    EXPECT_EQ(toGb18030.Convert("名𠀀"), In("GB18030", "名𠀀"));
    // A UTF-8 document takes UTF-8 data as it is.
    CodePage::SetSystem("65001");
    EXPECT_TRUE(TDataConverter(deUtf8).Identity());
    EXPECT_EQ(*TDataConverter(deGbk).Convert(gbk), "张三||北京");
}

TEST_F(DataEncoding, TextFilesAreReadInTheEncodingTheyAreIn) {
    const std::string dir = ::testing::TempDir();
    const std::string gbk = In("GBK", "姓名='张三'\r\n城市='北京'\r\n");
    struct Case {
        const char *name;
        std::string bytes;
        TDataEncodingChoice choice;
    } cases[] = {
        {"gbk.kpd", gbk, {}},
        {"utf8.kpd", "姓名='张三'\r\n城市='北京'\r\n", {}},
        {"bom.kpd", "\xEF\xBB\xBF姓名='张三'\r\n城市='北京'\r\n", {}},
        {"gb18030.kpd", In("GB18030", "姓名='张三'\r\n城市='北京'\r\n"), {false, deGb18030}},
    };
    for (const Case &c : cases) {
        WriteFileAtomic(dir + c.name, c.bytes);
        EXPECT_EQ(ReadTextFile(dir + c.name, c.choice), gbk) << c.name;
    }
    WriteFileAtomic(dir + "ext.kpd", "a='1'\nb='王𠀀'\n");
    try {
        ReadTextFile(dir + "ext.kpd");
        ADD_FAILURE() << "read";
    } catch (const EFileError &e) {
        EXPECT_EQ(std::string(e.what()), dir + "ext.kpd:2: the character \"𠀀\" (U+20000) at byte "
                                               "7 has no place in code page GBK");
    }
}
