// Batch runs over data in GBK, GB18030 and UTF-8: the same records give the same items in a
// GBK document, a character GBK lacks sends its group to the failure log with the reason,
// and the logs keep the records as read.
#include "SplitFile/BatchRun.h"
#include "SplitFile/DataConvert.h"
#include "SplitFile/RecordCheck.h"
#include "SplitTestSupport.h"
#include "text/StringList.h"

#include <map>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

class Form : public IBatchTarget {
public:
    std::map<std::string, std::string> texts;
    std::vector<std::map<std::string, std::string>> printed;
    std::vector<std::string> ObjectNames() override { return {"Name", "City"}; }
    void SetObjectText(const std::string &name, const std::string &text) override {
        texts[name] = text;
    }
    void PrintAll() override { printed.push_back(texts); }
};

class Timer : public IBatchTimer {
public:
    bool enabled = false;
    void SetInterval(int) override {}
    void SetEnabled(bool e) override { enabled = e; }
};

std::string In(const char *enc, const std::string &utf8) {
    return CodePage(enc).FromUtf8(utf8);
}

std::string Joined(const Lines &lines) {
    std::string s;
    for (const auto &l : lines)
        s += l + "\r\n";
    return s;
}

class DataEncodingRun : public GbkTest {
protected:
    // Runs the records through a length or separator template; the printed Name and City.
    std::vector<Lines> Run(const Lines &records, bool byLength, TDataEncodingChoice choice = {}) {
        Form form;
        Timer timer;
        TBatchRun run(form, timer);
        run.SetLogFolder(dir.File("tmp" + std::to_string(++runs)));
        TSplitRule rule;
        if (byLength) {
            rule.SplitType = "stLength";
            rule.Starts = {"0", "6"}; // bytes of GBK: three characters each
            rule.Lengths = {"6", "4"};
        } else {
            rule.SplitType = "stSeparator";
            rule.SplitSeparator = "|";
        }
        run.SetRule(rule);
        run.SetAssociations({"Name=0", "City=1"});
        run.SetDataEncoding(choice);
        std::string data = dir.File("data" + std::to_string(runs) + ".txt");
        WriteFileAtomic(data, Joined(records));
        run.OpenDataFile(data);
        encoding = run.DataEncoding();
        run.Start(false, std::tm{});
        for (int guard = 0; run.Running() && guard < 1000; ++guard)
            run.TimerStep();
        success = ReadFileBytes(run.SuccessLogPath());
        failure = ReadFileBytes(run.FailureLogPath());
        reasons = run.ReasonsLogPath().empty() ? "" : ReadFileBytes(run.ReasonsLogPath());
        std::vector<Lines> r;
        for (auto &p : form.printed)
            r.push_back({CodePage("GBK").ToUtf8(p["Name"]), CodePage("GBK").ToUtf8(p["City"])});
        return r;
    }

    ScratchDir dir;
    int runs = 0;
    TDataEncoding encoding = deDocument;
    std::string success, failure, reasons;
};

} // namespace

TEST_F(DataEncodingRun, TheSameRecordsInAnyEncodingGiveTheSameItems) {
    const Lines utf8{"欧阳娜娜|北京", "司马相如|上海"};
    const std::vector<Lines> expected{{"欧阳娜娜", "北京"}, {"司马相如", "上海"}};
    struct Case {
        const char *what;
        Lines records;
        TDataEncodingChoice choice;
        TDataEncoding found;
    } cases[] = {
        {"GBK", {In("GBK", utf8[0]), In("GBK", utf8[1])}, {}, deDocument},
        {"GB18030",
         {In("GB18030", utf8[0]), In("GB18030", utf8[1])},
         {false, deGb18030},
         deGb18030},
        {"UTF-8", utf8, {}, deUtf8},
        {"UTF-8 with BOM", {"\xEF\xBB\xBF" + utf8[0], utf8[1]}, {}, deUtf8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Run(c.records, false, c.choice), expected) << c.what;
        EXPECT_EQ(encoding, c.found) << c.what;
        // The logs keep the records as read.
        EXPECT_EQ(success, Joined(c.records)) << c.what;
    }
    // A length template counts bytes of the document code page, whatever the data was.
    const std::vector<Lines> cut{{"欧阳娜", "娜|北"}, {"司马相", "如|上"}};
    EXPECT_EQ(Run({In("GBK", utf8[0]), In("GBK", utf8[1])}, true), cut);
    EXPECT_EQ(Run(utf8, true), cut);
}

TEST_F(DataEncodingRun, ACharacterTheDocumentCodePageLacksFailsItsGroupWithTheReason) {
    // 𠀀 (CJK extension B) is in GB18030 and UTF-8, not in GBK.
    const Lines records{"张三|北京", "王𠀀|上海", "李四|广州"};
    std::vector<Lines> printed = Run(records, false);
    EXPECT_EQ(printed, (std::vector<Lines>{{"张三", "北京"}, {"李四", "广州"}}));
    EXPECT_EQ(success, Joined({records[0], records[2]}));
    EXPECT_EQ(failure, Joined({records[1]})); // as read: a reprint reads what this run read
    EXPECT_EQ(reasons, "2\trecord 2: the character \"𠀀\" (U+20000) at byte 4 has no place in "
                       "code page GBK\r\n");

    // The same record in GB18030 fails the same way.
    Run({In("GB18030", records[1])}, false, {false, deGb18030});
    EXPECT_EQ(failure, Joined({In("GB18030", records[1])}));
    EXPECT_NE(reasons.find("(U+20000)"), std::string::npos);
}

// A file that mixes UTF-8 and GBK records is read record by record; records that cannot be
// used as they are (bytes not valid in their encoding, a NUL, a length beyond the limit)
// fail their group with the reason, and the rest print.
TEST_F(DataEncodingRun, MixedBrokenAndUnusableRecordsAreDecidedRecordByRecord) {
    const std::string gbk = In("GBK", "李四|广州");
    std::vector<Lines> printed = Run({"张三|北京", gbk, "王五|上海"}, false);
    EXPECT_EQ(encoding, deMixed);
    EXPECT_EQ(printed, (std::vector<Lines>{{"张三", "北京"}, {"李四", "广州"}, {"王五", "上海"}}));
    EXPECT_EQ(failure, "");

    struct Case {
        const char *What;
        std::string Record;
        std::string Reason;
    } cases[] = {
        {"a cut-off GBK lead byte", In("GBK", "李四|广") + "\xD6",
         "record 2: the bytes \\xD6 at byte 8 are not valid GBK"},
        {"an invalid GBK pair", In("GBK", "李") + "\x81\x20|x",
         "record 2: the bytes \\x81\\x20 at byte 3 are not valid GBK"},
        {"a NUL byte", std::string("ab\0|cd", 6), "record 2: holds a NUL byte at byte 3"},
        {"a record too long", "x|" + std::string(kMaxRecordBytes, 'y'),
         "record 2: is 1048578 bytes long, more than the 1048576 bytes a record may have"},
    };
    for (const Case &c : cases) {
        printed = Run({In("GBK", "张三|北京"), c.Record, In("GBK", "王五|上海")}, false);
        EXPECT_EQ(printed, (std::vector<Lines>{{"张三", "北京"}, {"王五", "上海"}})) << c.What;
        EXPECT_EQ(failure, Joined({c.Record})) << c.What;
        EXPECT_EQ(reasons, "2\t" + c.Reason + "\r\n") << c.What;
    }

    // GB18030's four-byte characters are found and read as such: one GBK lacks fails with
    // that reason, not as broken bytes; the others of the file print.
    printed = Run({In("GB18030", "张三|北京"), In("GB18030", "王𠀀|上海")}, false);
    EXPECT_EQ(encoding, deGb18030);
    EXPECT_EQ(printed, (std::vector<Lines>{{"张三", "北京"}}));
    EXPECT_NE(reasons.find("(U+20000) at byte 3 has no place in code page GBK"), std::string::npos)
        << reasons;
}

TEST_F(DataEncodingRun, TheCensusOfASample) {
    TEncodingCensus c = EncodingCensus("ab\r\n张三\n" + In("GBK", "李四") + "\r\n\xE5\xBC");
    EXPECT_EQ(c.Lines, 4u);
    EXPECT_EQ(c.Ascii, 2u) << "a sequence cut off by the sample's end is no evidence";
    EXPECT_EQ(c.Utf8, 1u);
    EXPECT_EQ(c.Other, 1u);
    EXPECT_EQ(DetectDataEncoding("ab\n张三\n" + In("GBK", "李四")), deMixed);
    EXPECT_EQ(DetectDataEncoding("ab\n" + In("GBK", "李四")), deDocument);
    EXPECT_TRUE(IsUtf8Record("张"));
    EXPECT_FALSE(IsUtf8Record("\xE5\xBC")) << "a record is whole: cut off is not UTF-8";
}

TEST_F(DataEncodingRun, TheSampleAndTheConversionOfOneRecord) {
    TDataLines lines(Lines{"ab", "张三"});
    EXPECT_EQ(DataSample(lines), "ab\n张三");
    EXPECT_EQ(DetectDataEncoding(DataSample(lines)), deUtf8);
    TDataConverter utf8(deUtf8);
    std::string why;
    EXPECT_EQ(ConvertRecord("\xEF\xBB\xBF张", 1, &utf8, why), In("GBK", "张"));
    EXPECT_FALSE(ConvertRecord("\xFF", 7, &utf8, why));
    EXPECT_EQ(why, "record 7: the bytes \\xFF at byte 1 are not valid UTF-8");
}

// The ruler shows the records converted: a find in UTF-8 data gives offsets in that text.
TEST_F(DataEncodingRun, FindGivesOffsetsInTheConvertedText) {
    Form form;
    Timer timer;
    TBatchRun run(form, timer);
    TSplitRule rule;
    rule.SplitType = "stSeparator";
    rule.SplitSeparator = "|";
    run.SetRule(rule);
    run.SetDataEncoding({false, deUtf8});
    const std::string data = dir.File("find.txt");
    WriteFileAtomic(data, Joined({"欧阳娜娜|北京", "司马相如|上海", "\xFF|上海"}));
    run.OpenDataFile(data);
    ASSERT_EQ(run.DataEncoding(), deUtf8);
    const std::string city = In("GBK", "上海");
    std::optional<size_t> at = run.Find(city, true, 0);
    ASSERT_TRUE(at);
    EXPECT_EQ(run.CurrentIndex(), 1u);
    EXPECT_EQ(*at, 9u); // four GBK characters and the separator
    EXPECT_EQ(run.GroupText().substr(*at, city.size()), city);
    // A record that cannot be converted is shown, and searched, as read.
    at = run.Find("|", true, *at);
    ASSERT_TRUE(at);
    EXPECT_EQ(run.CurrentIndex(), 2u);
    EXPECT_EQ(*at, 1u);
    EXPECT_EQ(run.GroupText().substr(*at, 1), "|");
}
