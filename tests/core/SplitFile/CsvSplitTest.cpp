#include "SplitFile/BatchRun.h"
#include "SplitFile/CsvSplit.h"
#include "SplitFile/SplitFile.h"
#include "SplitTestSupport.h"
#include "text/TextFiles.h"

#include <fstream>
#include <map>

using namespace pressel;
using namespace pressel::test;

namespace {

using Items = std::vector<std::string>;

void WriteBytes(const std::string &file, const std::string &bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}
std::string ReadBytes(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(CsvSplit, ItemsAsTheCommaSeparatedFormWritesThem) {
    struct Case {
        std::string text;
        char sep;
        std::optional<Items> items;
    } cases[] = {
        {"a,b,c", ',', Items{"a", "b", "c"}},
        {"\"a,b\",c", ',', Items{"a,b", "c"}},                   // separator inside quotes
        {"\"say \"\"hi\"\"\",x", ',', Items{"say \"hi\"", "x"}}, // doubled quotes
        {"a,,c,", ',', Items{"a", "", "c", ""}},                 // empty items, last too
        {"", ',', Items{""}},                                    // an empty record
        {"\"\",x", ',', Items{"", "x"}},                         // an empty quoted item
        {"\"one\ntwo\",x", ',', Items{"one\r\ntwo", "x"}},       // a break inside quotes
        {"\"one\r\ntwo\"", ',', Items{"one\r\ntwo"}},            // ... kept as CR LF
        {"ab\"c,d", ',', Items{"ab\"c", "d"}},                   // a quote inside an item
        {"\"x\"y,z", ',', Items{"xy", "z"}},                     // text after the quote
        {"a;\"b;c\";d,e", ';', Items{"a", "b;c", "d,e"}},        // semicolon
        {"a\t\"b\tc\"", '\t', Items{"a", "b\tc"}},               // tab
        {"\"open,x", ',', std::nullopt},                         // a quote never closed
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseCsvItems(c.text, c.sep), c.items) << c.text;
}

TEST(CsvSplit, RecordsSpanTheLinesOfAQuotedLineBreak) {
    // The last line has no break; breaks inside quotes stay as read, CR LF or LF.
    TDataLines lines =
        TDataLines::FromBytes("h1,h2\r\n\"a\r\nb\",c\r\n\"x\ny\",\"\"\"q\"\"\"\nd,e");
    EXPECT_EQ(CsvRecordTexts(lines, ','),
              (Items{"h1,h2", "\"a\r\nb\",c", "\"x\ny\",\"\"\"q\"\"\"", "d,e"}));
    // A quote that never closes takes the rest of the file.
    EXPECT_EQ(CsvRecordTexts(TDataLines::FromBytes("a,b\n\"c\nd\ne\n"), ','),
              (Items{"a,b", "\"c\nd\ne"}));
    // Lines handed over one by one are joined by CR LF.
    EXPECT_EQ(CsvRecordTexts(TDataLines({"\"a", "b\",c"}), ','), (Items{"\"a\r\nb\",c"}));
}

TEST(CsvSplit, AGroupIsRejectedWhenARecordDoesNotMatchTheHeader) {
    const std::string m = NextRecordMarker();
    std::string group = "a,b," + m + ",c,d";
    EXPECT_EQ(SplitCsv(group, ',', 0, 2), (Items{"a", "b", m, "c", "d"}));
    EXPECT_EQ(SplitCsv("a,b," + m + ",c", ',', 0, 2), std::nullopt);
    EXPECT_EQ(CsvRejectionReason("a,b," + m + ",c", ',', 0, 2),
              "a record has 1 items, the header row has 2");
    EXPECT_EQ(SplitCsv("a,b,c", ',', 2, 0), std::nullopt); // MinItemNumber as in separator mode
    EXPECT_EQ(CsvRejectionReason("\"a", ',', 0, 0), "a quoted item is not closed");

    TSplitRule rule;
    rule.SplitType = "stCsv";
    rule.SplitSeparator = ";";
    EXPECT_EQ(SplitGroup(rule, "\"x;y\";z"), (Items{"x;y", "z"}));
}

TEST(CsvSplit, TheTemplateStoresSeparatorAndHeaderRow) {
    ScratchDir dir;
    TSplitFile out(dir.File("t.sft"));
    out.WriteCsvTemplate("\t", false, {"Name=0"}, 3, 2);
    std::string text = ReadBytes(dir.File("t.sft"));
    EXPECT_NE(text.find("SplitType = stCsv\r\nCsvSeparator = Tab\r\nCsvHeader = 0\r\n"
                        "MinItemNumber = 3\r\n"),
              std::string::npos)
        << text;

    TSplitFile in(dir.File("t.sft"));
    EXPECT_TRUE(in.ReadTemplate());
    TSplitRule rule = in.Rule();
    EXPECT_EQ(rule.SplitType, "stCsv");
    EXPECT_EQ(rule.SplitSeparator, "\t");
    EXPECT_FALSE(rule.CsvHeader);
    EXPECT_EQ(rule.MinItemNumber, 3);
    EXPECT_EQ(rule.RecordsPerPage, 2);

    struct Case {
        std::string file;
        bool valid;
        std::string separator;
    } cases[] = {
        // With a header row the column names may do all associating; comma by default.
        {"SplitType = stCsv\r\n", true, ","},
        {"SplitType = stCsv\r\nCsvHeader = 0\r\n", false, ","},
        {"SplitType = stCsv\r\nCsvSeparator = ;\r\nCsvHeader = 0\r\nObjectIndex = A=1\r\n", true,
         ";"},
        {"SplitType = stCsv\r\nCsvSeparator = ||\r\n", false, ""},
        // Older templates read as before.
        {"SplitType = stSeparator\r\nSplitSeparator = ||\r\nObjectIndex = A=1\r\n", true, "||"},
    };
    for (const auto &c : cases) {
        WriteBytes(dir.File("c.sft"), c.file);
        TSplitFile f(dir.File("c.sft"));
        EXPECT_EQ(f.ReadTemplate(), c.valid) << c.file;
        EXPECT_EQ(f.SplitSeparator, c.separator) << c.file;
    }
}

namespace {

class CsvForm : public IBatchTarget {
public:
    std::vector<std::string> names;
    std::map<std::string, std::string> texts;
    std::vector<std::map<std::string, std::string>> printed;
    std::vector<std::string> ObjectNames() override { return names; }
    void SetObjectText(const std::string &name, const std::string &text) override {
        texts[name] = text;
    }
    void PrintAll() override { printed.push_back(texts); }
};

class NoTimer : public IBatchTimer {
public:
    void SetInterval(int) override {}
    void SetEnabled(bool) override {}
};

class CsvRun : public GbkTest {
protected:
    CsvRun() : run(form, timer) { run.SetLogFolder(dir.File("tmp")); }
    void RunAll() {
        run.Start(true);
        while (run.Running())
            run.TimerStep();
    }
    std::string Log(const std::string &path) { return ReadBytes(path); }

    ScratchDir dir;
    CsvForm form;
    NoTimer timer;
    TBatchRun run;
};

} // namespace

TEST_F(CsvRun, TheHeaderRowNamesTheColumnsAndAssociatesObjectsByName) {
    // GBK data with a header; the second record's address holds a line break and a comma.
    form.names = {Gbk("名称"), "City", "Code", "Other"};
    WriteBytes(dir.File("d.csv"), Gbk("Code,名称,City\r\nA1,华北纸业,\"北京,\r\n朝阳\"\r\n"
                                      "B2,\"西部 \"\"印务\"\"\",上海\r\n"));
    run.SetAssociations({"Code=2"}); // the person's choice stays
    run.OpenDataFile(dir.File("d.csv"));
    run.UseCsv(",", true);
    EXPECT_EQ(run.CsvColumnNames(), (Items{"Code", Gbk("名称"), "City"}));
    EXPECT_EQ(run.Associations(), (Items{"Code=2", Gbk("名称") + "=1", "City=2"}));
    EXPECT_EQ(run.DataLines().Count(), 2u); // the header is no record; two lines make one
    EXPECT_EQ(run.Items(), (Items{"A1", Gbk("华北纸业"), Gbk("北京,\r\n朝阳")}));
    EXPECT_EQ(run.ColumnOfItem(1), Gbk("名称"));
    run.Next();
    EXPECT_EQ(form.texts[Gbk("名称")], Gbk("西部 \"印务\""));
    EXPECT_EQ(run.DataEncoding(), deDocument);

    // Saved, the rule keeps separator and header row; the header sets the item count.
    run.SaveTemplate(dir.File("csv.sft"));
    TSplitFile saved(dir.File("csv.sft"));
    EXPECT_TRUE(saved.ReadTemplate());
    EXPECT_EQ(saved.SplitType, "stCsv");
    EXPECT_EQ(saved.SplitSeparator, ",");
    EXPECT_TRUE(saved.CsvHeader);
    EXPECT_EQ(saved.MinItemNumber, 0);
    EXPECT_EQ(saved.Associations, run.Associations());

    // Without a header row the first line is a record and nothing is associated by name.
    run.SetAssociations({});
    run.UseCsv(",", false);
    EXPECT_EQ(run.DataLines().Count(), 3u);
    EXPECT_TRUE(run.Associations().empty());
}

TEST_F(CsvRun, Utf8WithByteOrderMarkAndSemicolons) {
    form.names = {Gbk("名称"), "City"};
    WriteBytes(dir.File("d.csv"), "\xEF\xBB\xBF名称;City\n华北;\"a;b\"\n西部;c");
    run.OpenDataFile(dir.File("d.csv"));
    run.UseCsv("semicolon", true);
    EXPECT_EQ(run.DataEncoding(), deUtf8);
    EXPECT_EQ(run.AssociationOf(Gbk("名称")), 0); // the mark is not part of the first name
    EXPECT_EQ(run.Items(), (Items{Gbk("华北"), "a;b"}));
    // Another encoding chosen reads the header row anew.
    TDataEncodingChoice gbk;
    gbk.Auto = false;
    gbk.Encoding = deGbk;
    run.SetDataEncoding(gbk);
    EXPECT_NE(run.CsvColumnNames().at(0), Gbk("名称"));
    run.SetDataEncoding(TDataEncodingChoice{});
    EXPECT_EQ(run.CsvColumnNames().at(0), Gbk("名称"));
    RunAll();
    EXPECT_EQ(run.LastResult().GroupsDone, 2u);
}

TEST_F(CsvRun, TheFailureLogKeepsTheHeaderAndCanBeFedBack) {
    form.names = {"Name", "Qty"};
    const std::string data = "Name,Qty\r\n\"Li, Wei\",1\r\nbad record\r\n\"Wang\r\nFang\",3\r\n"
                             "\"open,4\r\n";
    WriteBytes(dir.File("d.csv"), data);
    run.OpenDataFile(dir.File("d.csv"));
    run.UseCsv(",", true);
    RunAll();
    const TBatchResult &r = run.LastResult();
    EXPECT_EQ(r.GroupsDone, 2u);
    EXPECT_EQ(r.GroupsRejected, 2u);
    EXPECT_EQ(Log(r.SuccessLog), "\"Li, Wei\",1\r\n\"Wang\r\nFang\",3\r\n");
    EXPECT_EQ(Log(r.FailureLog), "Name,Qty\r\nbad record\r\n\"open,4\r\n");

    // Fed back as data, the failure log gives the same records with the same columns.
    TBatchRun again(form, timer);
    again.OpenDataFile(r.FailureLog);
    again.UseCsv(",", true);
    EXPECT_EQ(again.CsvColumnNames(), (Items{"Name", "Qty"}));
    EXPECT_EQ(again.DataLines().Count(), 2u);
    EXPECT_EQ(again.DataLines()[0], "bad record");
}
