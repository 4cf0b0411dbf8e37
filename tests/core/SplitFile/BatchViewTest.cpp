/*
 * Tests the view helpers built on a TBatchRun: association rows with their states and marks, the
 * group count a run will cover, and the progress text. The run prints onto a NamedForm, a form
 * that only counts prints and can fail one of them. A QuietTimer never fires, so each test moves
 * the run itself with TimerStep. TBatchProgress is fed from the run's OnStep callback, and Begin
 * is called before each Start.
 */
#include "SplitFile/BatchView.h"
#include "SplitTestSupport.h"

#include <map>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

class NamedForm : public IBatchTarget {
public:
    Lines names;
    int prints = 0;
    // The count is raised before the comparison, so the default 0 never matches and no print
    // fails.
    int failOnPrint = 0; // 1-based print that fails
    std::vector<std::string> ObjectNames() override { return names; }
    void SetObjectText(const std::string &, const std::string &) override {}
    void PrintAll() override {
        if (++prints == failOnPrint)
            throw std::runtime_error("Error printing page: out of paper");
    }
};

class QuietTimer : public IBatchTimer {
public:
    bool enabled = false;
    void SetInterval(int) override {}
    void SetEnabled(bool e) override { enabled = e; }
};

Lines Numbered(int n) {
    Lines r;
    for (int i = 1; i <= n; ++i)
        r.push_back("L" + std::to_string(i) + "," + std::to_string(i * 10));
    return r;
}

class BatchView : public GbkTest {
protected:
    BatchView() : run(form, timer) {
        run.SetLogFolder(dir.Path());
        TSplitRule rule;
        rule.SplitType = "stSeparator";
        rule.SplitSeparator = ",";
        run.SetRule(rule);
    }
    // The guard stops the loop after 1000 steps, so a run that never ends cannot hang the test.
    void Drive() {
        for (int guard = 0; run.Running() && guard < 1000; ++guard) {
            run.TimerStep();
        }
    }
    ScratchDir dir;
    NamedForm form;
    QuietTimer timer;
    TBatchRun run;
};

} // namespace

TEST_F(BatchView, AssociationRowsMarkWhatFillsNothing) {
    form.names = {"Name", "", Gbk("金额"), "Free", "Late"}; // "": a label without a name
    run.SetAssociations({"name=0", Gbk("金额") + "=1", "Late=5", "Gone=1", "Free=-1"});
    run.SetDataLines(TDataLines(Lines{"Anna," + Gbk("十元")}));

    std::vector<TAssociationRow> rows = AssociationRows(run, form.ObjectNames());
    ASSERT_EQ(rows.size(), 5u);
    struct Want {
        std::string name;
        int item;
        std::string text;
        TAssociationState state;
    };
    // The expected rows follow the form's object order, matching "name" to "Name" and skipping the
    // unnamed label. The association whose object is missing comes last.
    const Want want[] = {{"Name", 0, "Anna", asJoined},
                         {Gbk("金额"), 1, Gbk("十元"), asJoined},
                         {"Free", -1, "", asNone},
                         {"Late", 5, "", asNoItem},
                         {"Gone", 1, "", asNoObject}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].ObjectName, want[i].name);
        EXPECT_EQ(rows[i].Item, want[i].item);
        EXPECT_EQ(rows[i].ItemText, want[i].text);
        EXPECT_EQ(rows[i].State, want[i].state);
    }
    EXPECT_FALSE(FillsNoObject(rows));
    EXPECT_EQ(AssociationMark(rows[0]), "");
    EXPECT_EQ(AssociationMark(rows[4]), "表单中没有此对象");

    // A template made for another form: every line names a missing object.
    run.SetAssociations({"Gone=0", "Other=1"});
    // Six rows: the four named objects of the form, none of them associated now, and the two
    // associations whose objects are missing.
    rows = AssociationRows(run, form.ObjectNames());
    EXPECT_TRUE(FillsNoObject(rows));
    EXPECT_EQ(rows.size(), 6u);
}

TEST_F(BatchView, RunGroupCountFollowsTheStopRule) {
    struct Case {
        int lines;
        int64_t start, stop;
        int rpp;
        size_t groups;
    } cases[] = {
        {10, 1, 3, 2, 2},        // groups at lines 1 and 3
        {10, 1, 10000000, 2, 5}, // 1, 3, 5, 7, 9
        {5, 1, 10000000, 2, 3},  // the last group is line 5 filled up
        {10, 4, 4, 3, 1},        // the start group is at the stop line
        {10, 4, 5, 3, 2},        // 4 starts before 5, so 7 follows and ends it
        {10, 11, 20, 1, 0},      // beyond the data
        {0, 1, 10, 1, 0},        // no data
        {1000, 1, 10000000, 3, 334},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " " << c.start << " " << c.stop);
        EXPECT_EQ(RunGroupCount(TDataLines(Numbered(c.lines)), c.start, c.stop, c.rpp), c.groups);
    }
}

TEST_F(BatchView, ProgressCountsGroupsRejectionsAndWhereToResume) {
    form.names = {"Name"};
    run.SetAssociations({"Name=0"});
    Lines data = Numbered(7);
    data[2] = "L3"; // one item only: rejected
    run.SetDataLines(TDataLines(data));
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);

    TBatchProgress progress;
    EXPECT_EQ(progress.Text(run), "未开始打印");
    run.OnStep = [&](size_t index) { progress.Step(index); };
    progress.Begin(run);
    run.Start(false);
    EXPECT_EQ(progress.Total(), 7u);
    // Start prints the first group at once, before any timer step.
    EXPECT_EQ(progress.Text(run), "已打印 1 / 7 组，拒绝 0 组，当前记录 1");
    run.TimerStep();
    run.TimerStep(); // line 3 is skipped without a step of its own
    EXPECT_EQ(progress.Text(run), "已打印 3 / 7 组，拒绝 1 组，当前记录 4");
    run.Stop();
    EXPECT_EQ(progress.Text(run),
              "已停止: 已打印 3 / 7 组，拒绝 1 组；可从第 5 条记录开始继续打印");

    // A restart from the record given prints the rest; a printer failure names the record.
    run.SetStartRecord(5);
    form.failOnPrint = form.prints + 2;
    progress.Begin(run);
    run.Start(false);
    Drive();
    EXPECT_EQ(progress.Total(), 3u);
    EXPECT_EQ(progress.Text(run), "打印出错，停止于第 6 条记录: Error printing page: out of "
                                  "paper；已打印 1 / 3 组，拒绝 1 组");

    run.SetStartRecord(1);
    progress.Begin(run);
    run.Start(true);
    Drive();
    EXPECT_EQ(progress.Text(run), "打印完毕: 已预览 6 / 7 组，拒绝 1 组");
}

TEST_F(BatchView, AnEmptyDataFileLeavesNothingOfThePreviousOnShow) {
    form.names = {"Name"};
    run.SetDataLines(TDataLines(Numbered(2)));
    ASSERT_FALSE(run.Items().empty());
    run.SetDataLines(TDataLines());
    EXPECT_TRUE(run.Items().empty());
    EXPECT_EQ(run.GroupText(), "");
}
