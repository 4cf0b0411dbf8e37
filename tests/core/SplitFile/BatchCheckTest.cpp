/*
 * Tests the batch check over the form's objects. Every record of a data file is run through the
 * objects on the engine's first page. Problems are reported one line per object and record: field
 * values that break their rules, texts that outgrow their box or the page or run into a frame,
 * barcodes that cannot encode their item, missing items, and groups that cannot be cut. The
 * fixture places objects on fake canvases and collects each reported problem as the line CheckLine
 * makes of it.
 */
#include "../paint/FakeCanvas.h"
#include "SplitFile/BatchCheck.h"
#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/SplitErrors.h"
#include "SplitTestSupport.h"
#include "kpclasses/KPEngine.h"

#include <fstream>

using namespace pressel;
using namespace pressel::test;

namespace {

// Accepts the run's timer settings and does nothing with them, since the tests drive the run
// through direct calls.
class NoTimer : public IBatchTimer {
public:
    void SetInterval(int) override {}
    void SetEnabled(bool) override {}
};

// Measured on the fake canvas: a byte of a 10-pixel font is 5 pixels wide, a line 10 high,
// so a text of n bytes needs 5n + 2 by 12 pixels.
class BatchCheck : public GbkTest {
protected:
    // run is built over target and timer, so it must stay declared after both, as it is.
    BatchCheck() : page(engine.Pages(0)), target(engine, [] {}), run(target, timer) {}

    template <class T> T *Add(const std::string &name, int left, int top, int width, int height) {
        auto *o = static_cast<T *>(page->AddObject(T::StaticClass()));
        // Autosize is off so each box keeps exactly the given size; the growing text turns it back
        // on.
        o->SetAutosize(false);
        o->SetLeft(left);
        o->SetTop(top);
        o->SetWidth(width);
        o->SetHeight(height);
        // Gives the 10-pixel font that the fixture's width and height figures rest on.
        o->SetFontHeight(-10);
        // Only texts and barcodes get the name that the associations bind to items; fields get a
        // field name instead, and frames none.
        if constexpr (std::is_same_v<T, TKPText> || std::is_same_v<T, TKPBarCode>)
            o->SetShowName(name);
        return o;
    }
    std::vector<std::string> Check() {
        std::vector<std::string> lines;
        CheckBatch(run, engine, layout,
                   [&](const TCheckProblem &p) { lines.push_back(CheckLine(p)); });
        return lines;
    }

    ScopedFakeCanvasFactory canvases;
    TKPEngine engine;
    TKPPage *page;
    TFormBatchTarget target;
    NoTimer timer;
    TBatchRun run;
    TCheckLayout layout;
    ScratchDir dir;
};

} // namespace

TEST_F(BatchCheck, ReportsEveryProblemOfEveryRecordOnce) {
    Add<TKPText>("Box", 10, 10, 52, 12);
    Add<TKPText>("Wrap", 10, 40, 52, 24)->SetWordwrap(true);
    auto *grow = Add<TKPText>("Grow", 10, 100, 10, 10);
    grow->SetAutosize(true);
    Add<TKPFrame>("", 100, 100, 40, 20); // object 4: free until a text grows
    Add<TKPFrame>("", 0, 95, 400, 35);   // object 5: under the text from the start
    Add<TKPBarCode>("Code", 10, 300, 200, 60);
    auto *f1 = Add<TKPField>("", 500, 500, 50, 20);
    f1->SetFieldNameRaw("F1");
    f1->SetMaxlength(3);
    f1->SetData("1234");
    auto *f2 = Add<TKPField>("", 500, 600, 50, 20);
    f2->SetFieldNameRaw("F2");
    f2->SetFormat(kpInteger);
    f2->SetData("12a");
    // The layout is made after every object is placed, so it holds their final positions.
    layout = TCheckLayout(engine);

    // 170 bytes make the autosized text 5 × 170 + 2 = 852 pixels wide; from its left of 10 it
    // passes the 816-pixel page.
    const std::string g170(170, 'g');
    std::ofstream(dir.File("d.txt"), std::ios::binary)
        << "xxxxxxxxxx,aaaa,g,A1\n"            // 1: exactly fits
           "xxxxxxxxxxx,aaaa,g,A1\n"           // 2: one character over
           "x,aaaa bbbb cccc,g,A1\n"           // 3: wrapped to 2 lines: fits
           "x,aaaa bbbb cccc dddd eeee,g,A1\n" // 4: 3 lines: too high
           "x,a,gggggggggggggggggg,A1\n"       // 5: grows into the frame
           "x,a,g,A#1\n"                       // 6: not Code 39
           "x,a,g\n"                           // 7: no item for the barcode
           "x,a," +
               g170 +
               ",A1\n"                      // 8: off the page
               "\xF0\x9F\x98\x80,a,g,A1\n"; // 9: not in GBK
    run.OpenDataFile(dir.File("d.txt"));
    TSplitRule rule;
    rule.SplitType = "stSeparator";
    rule.SplitSeparator = ",";
    run.SetRule(rule);
    run.SetAssociations({"Box=0", "Wrap=1", "Grow=2", "Code=3"});

    std::vector<std::string> lines = Check();
    ASSERT_EQ(lines.size(), 10u);
    // The fields hold fixed data, so their problems come once, under the first record checked.
    EXPECT_EQ(lines[0], "1\tF1\tthe value is 4 characters long, its Maxlength is 3");
    EXPECT_EQ(lines[1], "1\tF2\tthe value is not a whole number");
    // 11 bytes need 5 × 11 + 2 = 57 pixels, 5 over the 52-pixel box; record 1's 10 bytes need
    // exactly 52.
    EXPECT_EQ(lines[2], "2\tBox\tthe text does not fit its box (width): it needs 57 x 12 "
                        "pixels in 1 line, the box is 52 x 12");
    // Five 4-letter words wrap into 3 lines of 12 pixels, 36 high against 24; the widest line,
    // "aaaa bbbb", is 9 bytes, so 47 wide.
    EXPECT_EQ(lines[3], "4\tWrap\tthe text does not fit its box (height): it needs 47 x 36 "
                        "pixels in 3 lines, the box is 52 x 24");
    EXPECT_EQ(lines[4], "5\tGrow\tthe autosized text grows to 92 x 12 pixels and runs into "
                        "TKPFrame 4");
    // Only the prefix is fixed; the encoder's own reason follows it.
    EXPECT_EQ(lines[5].rfind("6\tCode\tthe barcode cannot encode \"A#1\": ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "7\tCode\tthe record gives no item 3 (it has 3 items)");
    // One object can give two lines for one record: the page problem, then the frame it runs into.
    EXPECT_EQ(lines[7], "8\tGrow\tthe autosized text grows to 852 x 12 pixels at 10, 100 and "
                        "leaves the page of 816 x 1056");
    EXPECT_EQ(lines[8], "8\tGrow\tthe autosized text grows to 852 x 12 pixels and runs into "
                        "TKPFrame 4");
    EXPECT_EQ(lines[9].rfind("9\tBox\trecord 9: ", 0), 0u) << lines[9];

    // The range is that of a run; the group shown before is shown again.
    run.GoTo(2);
    // The check covers only records 4 to 5 and leaves the run's current record, 2, where it was.
    run.SetStartRecord(4);
    run.SetStopRecord(5);
    lines = Check();
    ASSERT_EQ(lines.size(), 4u); // record 4, the fields (once, with the first group), record 5
    EXPECT_EQ(lines[0].substr(0, 7), "4\tWrap\t");
    EXPECT_EQ(lines[1].substr(0, 5), "4\tF1\t");
    EXPECT_EQ(lines[3].substr(0, 7), "5\tGrow\t");
    EXPECT_EQ(run.CurrentIndex(), 2u);
}

TEST_F(BatchCheck, GroupsThatCannotBeCutAndRefusals) {
    Add<TKPText>("Name", 10, 10, 200, 12);
    layout = TCheckLayout(engine);
    TSplitRule rule;
    rule.SplitType = "stSeparator";
    rule.SplitSeparator = ",";
    rule.MinItemNumber = 2;
    rule.RecordsPerPage = 2;
    run.SetRule(rule);
    // With no data, and then with nothing associated, the check throws instead of reporting lines.
    EXPECT_THROW(Check(), EBatchError); // no data
    run.SetDataLines(TDataLines({"a,b", "c", "d,e"}));
    EXPECT_THROW(Check(), EBatchError); // nothing associated
    run.SetAssociations({"Name=0"});
    // With two records per page, records 1-2 form one group and record 3 another; each group's
    // item count is compared with what the template asks for and reported under "-", as no single
    // object is at fault.
    EXPECT_EQ(Check(), (std::vector<std::string>{
                           "1-2\t-\tthe group cannot be cut: the group has 4 items, the template "
                           "asks for 2",
                           "3\t-\tthe group cannot be cut: the group has 5 items, the template "
                           "asks for 2"}));
}
