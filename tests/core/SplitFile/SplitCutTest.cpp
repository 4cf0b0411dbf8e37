#include "SplitFile/SplitCut.h"
#include "SplitFile/DataLines.h"
#include "text/Utf16Text.h"
#include "SplitTestSupport.h"

#include "base/Errors.h"
#include "text/StringList.h"

#include <random>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

Lines AsVector(const TDataLines &d) {
    Lines r;
    for (size_t i = 0; i < d.Count(); ++i)
        r.emplace_back(d[i]);
    return r;
}

class SplitCut : public GbkTest {};

} // namespace

TEST_F(SplitCut, DataLinesEndAtCrLfOrCrLfAndANulIsPartOfItsLine) {
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\r", {"a"}},
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("a\nb\0c\nd", 7), {"a", std::string("b\0c", 3), "d"}},
        {std::string("\0abc", 4), {std::string("\0abc", 4)}},
        {std::string("a\n\0\r\nb", 6), {"a", std::string(1, '\0'), "b"}},
        {Gbk("中文\r\n第二行"), {Gbk("中文"), Gbk("第二行")}},
    };
    ScratchDir dir;
    const std::string file = dir.File("data.txt");
    for (const Case &c : cases) {
        EXPECT_EQ(AsVector(TDataLines::FromBytes(c.bytes)), c.lines)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(SplitTextLines(c.bytes), c.lines);
        // The same lines from a mapped file and from the block reader.
        WriteFileAtomic(file, c.bytes);
        EXPECT_EQ(AsVector(TDataLines::FromFile(file)), c.lines) << testing::PrintToString(c.bytes);
        Lines read;
        TDataLineReader reader(file);
        for (std::string line; reader.Next(line);)
            read.push_back(line);
        EXPECT_EQ(read, c.lines) << testing::PrintToString(c.bytes);
    }
}

// A file with a UTF-16 byte-order mark gives its lines in UTF-8 (the first keeps the mark,
// as UTF-8); one without the mark is refused by both readers, not read as broken records.
TEST_F(SplitCut, Utf16DataIsReadWithItsMarkAndRefusedWithout) {
    auto utf16 = [](std::u16string_view text, bool big, bool bom) {
        std::string out = bom ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char16_t u : text) {
            char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += big ? hi : lo;
            out += big ? lo : hi;
        }
        return out;
    };
    const std::u16string text = u"a1 2026-12-01\r\n\u4E2D\u4E00 \U00020000\r\nb\r\n";
    const Lines want = {"\xEF\xBB\xBF"
                        "a1 2026-12-01",
                        "\xE4\xB8\xAD\xE4\xB8\x80 \xF0\xA0\x80\x80", "b"};
    ScratchDir dir;
    const std::string file = dir.File("data.txt");
    for (bool big : {false, true}) {
        WriteFileAtomic(file, utf16(text, big, true));
        TDataLines lines = TDataLines::FromFile(file);
        EXPECT_TRUE(lines.FromUtf16());
        EXPECT_EQ(AsVector(lines), want) << big;
        TDataLineReader reader(file);
        EXPECT_TRUE(reader.FromUtf16());
        Lines read;
        for (std::string line; reader.Next(line);)
            read.push_back(line);
        EXPECT_EQ(read, want) << big;

        WriteFileAtomic(file, utf16(text, big, false));
        for (int how = 0; how < 2; ++how) {
            try {
                how ? (void)TDataLineReader(file) : (void)TDataLines::FromFile(file);
                ADD_FAILURE() << "UTF-16 without a mark was read, big endian " << big;
            } catch (const EFileError &e) {
                EXPECT_NE(std::string(e.what()).find("UTF-16 text without a byte-order mark"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    // A lone surrogate and an odd last byte leave bytes that are no UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::string("\xFF\xFE\x00\xD8"
                                      "a\0b",
                                      7),
                          u16Little),
              "\xEF\xBB\xBF\xFF"
              "a\xFF");
    // A GBK file with a stray NUL is no UTF-16.
    EXPECT_FALSE(LooksLikeUtf16(std::string("ab\0cd\r\nef\r\n", 10)));
}

TEST_F(SplitCut, BigFilesAreReadInBlocksAndFoundLineByLine) {
    // Lines of every length around the reader's block size, so that a CR LF, a CR and a
    // line fall across the end of a block.
    std::mt19937 random(7);
    Lines lines;
    std::string bytes;
    const char *breaks[] = {"\r\n", "\n", "\r"};
    while (bytes.size() < (4u << 20)) {
        std::string line(random() % 5000, 'a' + char(random() % 26));
        if (lines.size() % 97 == 0)
            line.clear();
        lines.push_back(line);
        bytes += line + breaks[random() % 3];
    }
    for (size_t cut : {size_t(1) << 20, (size_t(1) << 20) - 1}) { // a CR LF across the block end
        std::string b = bytes.substr(0, cut - 1) + "\r\n" + bytes.substr(cut - 1);
        ScratchDir dir;
        WriteFileAtomic(dir.File("big.txt"), b);
        Lines expected = AsVector(TDataLines::FromBytes(b));
        Lines read;
        TDataLineReader reader(dir.File("big.txt"));
        for (std::string line; reader.Next(line);)
            read.push_back(line);
        EXPECT_EQ(read, expected);
        // Found as they are asked for, in any order.
        TDataLines mapped = TDataLines::FromFile(dir.File("big.txt"));
        EXPECT_TRUE(mapped.Has(100));
        EXPECT_FALSE(mapped.Has(expected.size()));
        for (size_t i : {size_t(500), size_t(3), expected.size() - 1, size_t(64), size_t(63),
                         size_t(65), size_t(0)})
            EXPECT_EQ(mapped[i], expected[i]) << i;
        EXPECT_EQ(mapped.Count(), expected.size());
        // Read one after the other to the end (the pages behind are given back on the way),
        // then the first ones again.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(mapped[i], expected[i]) << i;
        for (size_t i : {size_t(0), size_t(3), size_t(500)})
            EXPECT_EQ(mapped[i], expected[i]) << i;
    }
    EXPECT_THROW(TDataLineReader("/no/such/file.txt"), EFileError);
    EXPECT_THROW(TDataLines::FromFile("/no/such/file.txt"), EFileError);
}

TEST_F(SplitCut, GroupTextJoinsRecordsWithTheMarkerAndFillsUpWithTheFirstLine) {
    const std::string m = Gbk("{下一条}");
    EXPECT_EQ(NextRecordMarker(), m);
    TDataLines two{"a||b", "c||d"};
    EXPECT_EQ(BuildGroupText(two, 0, 2, "||"), "a||b||" + m + "||c||d");
    EXPECT_EQ(BuildGroupText(two, 0, 1, "||"), "a||b");
    TDataLines five{"1", "2", "3", "4", "5"};
    EXPECT_EQ(BuildGroupText(five, 3, 3, ""), "4" + m + "5" + m + "4");
    EXPECT_EQ(BuildGroupText(five, 4, 2, ""), "5" + m + "5");
    EXPECT_EQ(BuildGroupText(five, 5, 2, ""), ""); // not a line: nothing is read
    EXPECT_EQ(BuildGroupText(TDataLines{}, 0, 1, ""), "");

    // The marker follows the code page in force.
    CodePage::SetSystem("65001");
    EXPECT_EQ(BuildGroupText(two, 0, 2, ""), "a||b{下一条}c||d");
}

TEST_F(SplitCut, SeparatorCuttingAndItemCountCheck) {
    const std::string m = Gbk("{下一条}");
    struct Case {
        std::string text, sep;
        int minItems;
        std::optional<Lines> items;
    } cases[] = {
        {"a||b||" + m + "||c||d", "||", 0, Lines{"a", "b", m, "c", "d"}},
        {"a||b||", "||", 0, Lines{"a", "b"}},
        {"||a", "||", 0, Lines{"", "a"}},
        {"a||||b", "||", 0, Lines{"a", "", "b"}},
        {"abc", "", 0, Lines{"abc"}},
        {"", "||", 0, Lines{}},
        {"a,b,c,d,e", ",", 0, Lines{"a", "b", "c", "d", "e"}},
        {"a,b,c,d,e", ",", 4, std::nullopt},
        {"a,b,c,d", ",", 4, Lines{"a", "b", "c", "d"}},
        // 0xB0 0x7C is one GBK character whose trail byte is '|': never a separator.
        {"\xB0\x7C|x", "|", 0, Lines{"\xB0\x7C", "x"}},
        {"\xB0\x7C|x", "||", 0, Lines{"\xB0\x7C|x"}},
        {Gbk("张三，李四"), Gbk("，"), 0, Lines{Gbk("张三"), Gbk("李四")}},
        // A lone lead byte as separator would split the character after it: not matched.
        {"\x81"
         "a|b",
         "\x81", 0,
         Lines{"\x81"
               "a|b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitBySeparator(c.text, c.sep, c.minItems), c.items)
            << testing::PrintToString(c.text) << " at " << testing::PrintToString(c.sep);
}

TEST_F(SplitCut, LengthCuttingCountsBytesAndNeverHalvesACharacter) {
    const std::string gbk = "ab" + Gbk("中文") + "cd"; // a b D6D0 CEC4 c d
    struct Case {
        std::string text;
        Lines starts, lengths;
        int minLen;
        std::optional<Lines> items;
    } cases[] = {
        {"0123456789AB", {"5"}, {"10"}, 0, Lines{"56789AB"}},
        {"0123456789AB", {"5"}, {"10"}, 13, std::nullopt},
        {"0123456789AB", {"5"}, {"10"}, 12, Lines{"56789AB"}},
        {"0123456789AB", {"0", "20", "11"}, {"2", "3", "-1"}, 0, Lines{"01", "", ""}},
        {"0123456789AB", {"x"}, {"1"}, 0, std::nullopt},
        {"0123456789AB", {"1"}, {"1.5"}, 0, std::nullopt},
        {"0123456789AB", {"1", "2"}, {"1"}, 0, std::nullopt},
        {"0123456789AB", {}, {}, 0, Lines{}},
        {"0123", {"-2"}, {"3"}, 0, Lines{"0"}},
        {"0123", {"2"}, {"2147483647"}, 0, Lines{"23"}},
        {gbk, {"2", "6"}, {"4", "2"}, 0, Lines{Gbk("中文"), "cd"}},
        // Boundaries inside a character move to its end: it stays whole, in one item.
        {gbk, {"0", "3"}, {"3", "5"}, 0, Lines{"ab" + Gbk("中"), Gbk("文") + "cd"}},
        {gbk, {"3"}, {"1"}, 0, Lines{""}},
        {gbk, {"5"}, {"3"}, 0, Lines{"cd"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitByLength(c.text, c.starts, c.lengths, c.minLen), c.items)
            << testing::PrintToString(c.text);

    TSplitRule rule;
    rule.Starts = {"2"};
    rule.Lengths = {"4"};
    EXPECT_EQ(SplitGroup(rule, gbk), Lines{Gbk("中文")});
    rule.SplitType = "stOther";
    EXPECT_EQ(SplitGroup(rule, gbk), std::nullopt);

    CodePage::SetSystem("65001");
    EXPECT_EQ(SplitByLength("中a", {"0"}, {"1"}, 0), Lines{"中"});
}

// Consecutive items that cover a text give back all of its bytes, each item beginning on a
// character, whatever the bytes and wherever the cuts fall.
TEST_F(SplitCut, AdjacentLengthItemsPartitionAnyTextIntoWholeCharacters) {
    std::mt19937 rng(7);
    const CodePage &cp = CodePage::System();
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 40, '\0');
        for (char &c : text)
            c = static_cast<char>(rng() % 2 ? 'a' + rng() % 26 : 0x81 + rng() % 0x7E);
        Lines starts, lengths;
        for (size_t pos = 0; pos < text.size() + 3;) {
            size_t len = 1 + rng() % 4;
            starts.push_back(std::to_string(pos));
            lengths.push_back(std::to_string(len));
            pos += len;
        }
        auto items = SplitByLength(text, starts, lengths, 0);
        ASSERT_TRUE(items);
        std::string joined;
        for (const std::string &item : *items) {
            EXPECT_TRUE(cp.IsCharStart(text, joined.size()));
            joined += item;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(SplitCut, ScreenOffsetsMapToByteOffsetsAndBack) {
    const std::string text = "a" + Gbk("中") + "b"; // bytes a D6 D0 b, UTF-16 units a 中 b
    EXPECT_EQ(Utf16ToByteOffset(text, 0), 0u);
    EXPECT_EQ(Utf16ToByteOffset(text, 2), 3u);
    EXPECT_EQ(Utf16ToByteOffset(text, 9), 4u);
    EXPECT_EQ(ByteToUtf16Offset(text, 3), 2u);
    EXPECT_EQ(ByteToUtf16Offset(text, 2), 2u); // inside a character: after it
    EXPECT_EQ(ByteToUtf16Offset(text, 99), 3u);
    EXPECT_EQ(FindOnBoundary("\xB0\x7C|", "|"), 2u);
    EXPECT_EQ(FindOnBoundary("ab", ""), std::string::npos);
}

// Data in any encoding: whatever the bytes, cutting stays inside the text (run under the
// sanitizer build) and an item never starts inside a character.
TEST_F(SplitCut, ArbitraryBytesInAnyCodePageAreCutSafely) {
    std::mt19937 rng(3);
    for (const char *codePage : {"936", "65001", "932", "1252"}) {
        CodePage::SetSystem(codePage);
        const CodePage &cp = CodePage::System();
        for (int round = 0; round < 200; ++round) {
            std::string bytes(rng() % 64, '\0');
            for (char &c : bytes)
                c = static_cast<char>(rng() % 8 == 0 ? "\r\n|,"[rng() % 4] : rng() % 256);
            TDataLines lines = TDataLines::FromBytes(bytes);
            if (lines.Empty())
                continue;
            size_t first = rng() % lines.Count();
            std::string sep(1, "|,"[rng() % 2]);
            std::string text = BuildGroupText(lines, first, 1 + rng() % 3, sep);
            auto bySep = SplitBySeparator(text, sep, 0);
            ASSERT_TRUE(bySep);
            size_t pos = 0;
            for (const std::string &item : *bySep) {
                size_t at = text.find(item, pos);
                ASSERT_NE(at, std::string::npos);
                EXPECT_TRUE(cp.IsCharStart(text, at));
                pos = at + item.size();
            }
            auto byLen = SplitByLength(text, {std::to_string(rng() % 70), "-3"},
                                       {std::to_string(rng() % 70), "5"}, 0);
            ASSERT_TRUE(byLen);
            EXPECT_LE((*byLen)[0].size(), text.size());
        }
    }
}

TEST_F(SplitCut, ARejectedGroupSaysWhyAndAnAcceptedOneHasNoReason) {
    auto Rule = [](std::string type, std::string sep, int minItems, int minLength,
                   Lines starts = {}, Lines lengths = {}) {
        TSplitRule r;
        r.SplitType = std::move(type);
        r.SplitSeparator = std::move(sep);
        r.MinItemNumber = minItems;
        r.MinLineLength = minLength;
        r.Starts = std::move(starts);
        r.Lengths = std::move(lengths);
        return r;
    };
    struct Case {
        TSplitRule rule;
        std::string text, reason;
    } cases[] = {
        {Rule("stSeparator", ",", 3, 0), "a,b,c", ""},
        {Rule("stSeparator", ",", 3, 0), "a,b", "the group has 2 items, the template asks for 3"},
        {Rule("stSeparator", ",", 0, 0), "", ""},
        {Rule("stLength", "", 0, 6, {"0"}, {"2"}), "abcdef", ""},
        {Rule("stLength", "", 0, 6, {"0"}, {"2"}), "abc",
         "the group is 3 bytes long, the template asks for at least 6"},
        {Rule("stLength", "", 0, 0, {"0", "x"}, {"2", "1"}), "abc",
         "the start of item 1 is not a number"},
        {Rule("stLength", "", 0, 0, {"0", "1"}, {"2"}), "abc",
         "the length of item 1 is not a number"},
        {Rule("stWhat", "", 0, 0), "abc",
         "the split type \"stWhat\" is not stLength, stSeparator or stCsv"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RejectionReason(c.rule, c.text), c.reason) << c.text;
        EXPECT_EQ(SplitGroup(c.rule, c.text).has_value(), c.reason.empty()) << c.text;
    }
}
