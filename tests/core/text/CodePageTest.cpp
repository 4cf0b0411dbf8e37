#include "text/CodePage.h"

#include <gtest/gtest.h>

using namespace pressel;

TEST(CodePage, GbkCharacterLengthsNeverCutADoubleByteCharacter) {
    CodePage gbk("936");
    std::string s = "a\xD6\xD0"
                    "b\xB9"; // a, 中, b, then a lone lead byte at the end
    EXPECT_EQ(gbk.CharLen(s, 0), 1u);
    EXPECT_EQ(gbk.CharLen(s, 1), 2u);
    EXPECT_EQ(gbk.CharLen(s, 3), 1u);
    EXPECT_EQ(gbk.CharLen(s, 4), 1u); // truncated: never past the end
    EXPECT_EQ(gbk.CharLen(s, 5), 0u);
    EXPECT_TRUE(gbk.IsCharStart(s, 1));
    EXPECT_FALSE(gbk.IsCharStart(s, 2));
    EXPECT_EQ(gbk.FloorBoundary(s, 2), 1u);
    EXPECT_EQ(gbk.FloorBoundary(s, 3), 3u);
}

TEST(CodePage, ConvertsGbkAndUtf8BothWays) {
    CodePage gbk("936");
    EXPECT_EQ(gbk.ToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(gbk.FromUtf8("中文x"), "\xD6\xD0\xCE\xC4x");
    EXPECT_EQ(gbk.FromUtf8("\xF0\x9F\x98\x80"), "?"); // no GBK form: replaced, not dropped
    CodePage utf8("65001");
    EXPECT_EQ(utf8.CharLen("中", 0), 3u);
    EXPECT_EQ(utf8.ToUtf8("中"), "中");
    EXPECT_THROW(CodePage("no-such-code-page"), std::runtime_error);
}

TEST(CodePage, EveryConversionStartsAfresh) {
    // A stateful code page shifts in at the start of every text, whatever the text before
    // it left; a text cut in the middle of a character leaves nothing behind.
    CodePage jis("ISO-2022-JP");
    const std::string first = jis.FromUtf8("日本");
    ASSERT_EQ(first.substr(0, 3), "\x1B$B");
    EXPECT_EQ(jis.FromUtf8("日本"), first);
    EXPECT_EQ(jis.ToUtf8(first), "日本");
    CodePage gbk("936");
    EXPECT_EQ(gbk.ToUtf8("\xD6"), "\xEF\xBF\xBD");
    EXPECT_EQ(gbk.ToUtf8("\xD6\xD0"), "中");
    EXPECT_EQ(gbk.ToUtf8("plain ASCII"), "plain ASCII");
}

TEST(CodePage, CaseFoldingLeavesTrailBytesAlone) {
    CodePage::SetSystem("936");
    // 0xB0 0x41 is one GBK character whose trail byte happens to be 'A'.
    EXPECT_EQ(AsciiLower("AB\xB0\x41"), "ab\xB0\x41");
    EXPECT_TRUE(SameTextIgnoreCase("Field1", "FIELD1"));
    EXPECT_FALSE(SameTextIgnoreCase("\xB0\x41", "\xB0\x61"));
}
