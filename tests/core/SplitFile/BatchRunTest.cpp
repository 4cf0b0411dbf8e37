#include "SplitFile/BatchRun.h"
#include "SplitFile/LoopTimer.h"
#include "SplitFile/SplitErrors.h"
#include "SplitTestSupport.h"
#include "text/StringList.h"

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

// A form with named text objects; remembers what each print put on paper.
class FakeForm : public IBatchTarget {
public:
    Lines names{"Name", "Code", "Name"}; // two objects may share a ShowName
    std::map<std::string, std::string> texts;
    std::vector<std::map<std::string, std::string>> printed;
    int failOnPrint = 0;                 // 1-based print that fails; 0 for none
    std::function<void()> whilePrinting; // what the user does while a page prints
    bool defers = false;                 // printed pages reach one output at the end
    std::string outputError;             // why that output cannot be completed
    int outputsFinished = 0;
    int outputsAbandoned = 0;
    std::function<void()> onFinishOutput;          // looks at the logs as the output is completed
    std::map<std::string, std::string> cannotTake; // object name -> text it cannot take

    std::vector<std::string> ObjectNames() override { return names; }
    void SetObjectText(const std::string &name, const std::string &text) override {
        texts[name] = text;
    }
    void PrintAll() override {
        if (failOnPrint && int(printed.size()) + 1 == failOnPrint)
            throw std::runtime_error("Error printing page");
        printed.push_back(texts);
        if (whilePrinting)
            std::exchange(whilePrinting, nullptr)();
    }
    std::vector<std::string> FillProblems() override {
        std::vector<std::string> problems;
        for (const auto &[name, text] : cannotTake)
            if (texts.count(name) && texts[name] == text)
                problems.push_back(name + ": cannot take " + text);
        return problems;
    }
    bool DefersOutput() override { return defers; }
    void AbandonOutput() override { ++outputsAbandoned; }
    void FinishOutput() override {
        if (onFinishOutput)
            onFinishOutput();
        ++outputsFinished;
        if (!outputError.empty())
            throw std::runtime_error(outputError);
    }
    Lines Printed(const std::string &name) const {
        Lines r;
        for (const auto &p : printed)
            r.push_back(p.count(name) ? p.at(name) : "");
        return r;
    }
};

class FakeTimer : public IBatchTimer {
public:
    int interval = -1;
    bool enabled = false;
    void SetInterval(int ms) override { interval = ms; }
    void SetEnabled(bool e) override { enabled = e; }
};

std::tm At(int second) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = second;
    return t;
}

std::string LogText(const Lines &lines) {
    std::string s;
    for (const auto &l : lines)
        s += l + "\r\n";
    return s;
}

// The logs in the folder whose names begin with the run's start second.
Lines LogsOf(const std::string &folder, const std::string &stamp) {
    Lines names;
    if (std::filesystem::exists(folder))
        for (const auto &e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().rfind(stamp, 0) == 0)
                names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Lines Numbered(int n) {
    Lines r;
    for (int i = 1; i <= n; ++i)
        r.push_back("L" + std::to_string(i) + "," + std::to_string(i * 10));
    return r;
}

class BatchRun : public GbkTest {
protected:
    BatchRun() : run(form, timer) {
        run.SetLogFolder(dir.File("tmp"));
        TSplitRule rule;
        rule.SplitType = "stSeparator";
        rule.SplitSeparator = ",";
        run.SetRule(rule);
        run.SetAssociations({"name=0", "Code=1"});
        run.OnFinish = [this](const TBatchResult &r) { finishes.push_back(r); };
    }
    // Fires the timer until the run ends, as the window's timer would.
    void Drive() {
        for (int guard = 0; run.Running(); ++guard) {
            ASSERT_TRUE(timer.enabled) << "a running run with its timer off would hang";
            ASSERT_LT(guard, 100000);
            run.TimerStep();
        }
        EXPECT_FALSE(timer.enabled);
    }
    std::string Success() { return ReadFileBytes(run.SuccessLogPath()); }
    std::string Failure() { return ReadFileBytes(run.FailureLogPath()); }
    // The reasons beside the failure log; "" when there is no such file.
    std::string Reasons() {
        std::string path = TBatchReasons::NameFor(run.FailureLogPath());
        return std::filesystem::exists(path) ? ReadFileBytes(path) : "";
    }

    ScratchDir dir;
    FakeForm form;
    FakeTimer timer;
    TBatchRun run;
    std::vector<TBatchResult> finishes;
};

} // namespace

TEST_F(BatchRun, RefusesToStartWithoutDataOrBeyondItAndWithoutLogs) {
    auto message = [&](auto f) -> std::string {
        try {
            f();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { run.Start(false, At(0)); }), "源文件为空!");
    run.SetDataLines(TDataLines(Numbered(3)));
    run.SetStartRecord(4);
    EXPECT_EQ(message([&] { run.Start(false, At(0)); }), "记录超出了文件范围!");
    run.SetStartRecord(0);
    EXPECT_EQ(message([&] { run.Start(false, At(0)); }), "记录超出了文件范围!");
    run.SetStartRecord(1);
    run.SetLogFolder(dir.File("no/such/tmp"));
    EXPECT_EQ(message([&] { run.Start(false, At(0)); }),
              "Create file failed! " + dir.File("no/such/tmp") + ": No such file or directory");
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(form.printed.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("tmp")));
}

TEST_F(BatchRun, PrintsEveryGroupFromStartToTheFirstGroupAtTheStopLine) {
    run.SetDataLines(TDataLines(Numbered(10)));
    run.SetRecordsPerPage(2);
    run.SetInterval(250);
    run.SetStopRecord(3);
    run.Start(false, At(9));
    EXPECT_EQ(timer.interval, 250);
    Drive();
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L3"}));
    // Named from the start second and a random part of the run's own.
    std::smatch m;
    std::string success = run.SuccessLogPath();
    ASSERT_TRUE(std::regex_match(
        success, m, std::regex(dir.File("tmp/") + "2024-03-05-07-08-09-([0-9a-f]{8})_成功\\.txt")))
        << success;
    EXPECT_EQ(run.FailureLogPath(),
              dir.File("tmp/2024-03-05-07-08-09-" + m[1].str() + "_失败.txt"));
    // Customer records stay with the user.
    struct stat st;
    ASSERT_EQ(::stat(success.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.File("tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(Success(), LogText({"L1,10", "L2,20", "L3,30", "L4,40"}));
    EXPECT_EQ(Failure(), "");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].End, beDone);
    EXPECT_EQ(finishes[0].Message, "打印完毕!");
    EXPECT_EQ(finishes[0].GroupsDone, 2u);
    EXPECT_FALSE(finishes[0].FailureSeen);

    run.SetStopRecord(TBatchRun::kMaxRecord);
    form.printed.clear();
    run.Start(false, At(10));
    Drive();
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L3", "L5", "L7", "L9"}));
    // With two records a page the second record's items follow the marker item.
    run.SetAssociations({"Name=3"});
    run.GoTo(2);
    EXPECT_EQ(form.texts["Name"], "L4");
}

TEST_F(BatchRun, AShortLastGroupIsFilledUpButLoggedOnce) {
    run.SetDataLines(TDataLines(Numbered(5)));
    run.SetRecordsPerPage(2);
    run.SetAssociations({"Name=0", "Code=4"});
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L3", "L5"}));
    EXPECT_EQ(form.Printed("Code"), (Lines{"20", "40", "50"})); // line 5 again
    EXPECT_EQ(Success(), LogText(Numbered(5)));
}

// Every record of the range lands in exactly one log, bytes unchanged, rejected groups are
// skipped without an extra timer step, and each log is on disk as soon as a group is done.
TEST_F(BatchRun, RejectedGroupsGoToTheFailureLogAndTheRunGoesOn) {
    Lines data{Gbk("张三") + ",1",
               "bad",
               "\x81\xFE"
               "\t ,2 ",
               "",
               Gbk("李四") + ",5",
               "x"};
    run.SetDataLines(TDataLines(data));
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);
    run.SetStopRecord(5);
    size_t steps = 0;
    run.OnStep = [&](size_t) {
        ++steps;
        // Already on disk: a run killed now loses no record it has passed.
        EXPECT_EQ(Success().size() + Failure().size(),
                  LogText(Lines(data.begin(), data.begin() + run.StepIndex() + 1)).size());
    };
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(form.Printed("Name"), (Lines{Gbk("张三"), "\x81\xFE\t ", Gbk("李四")}));
    EXPECT_EQ(Success(), LogText({data[0], data[2], data[4]}));
    EXPECT_EQ(Failure(), LogText({data[1], data[3]}));
    // The failure log stays a data file; why each group failed is in the file beside it.
    EXPECT_EQ(Reasons(), LogText({"2\tthe group has 1 items, the template asks for 2",
                                  "4\tthe group has 0 items, the template asks for 2"}));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].ReasonsLog, TBatchReasons::NameFor(finishes[0].FailureLog));
    EXPECT_TRUE(finishes[0].FailureSeen);
    EXPECT_EQ(finishes[0].GroupsRejected, 2u);
    EXPECT_EQ(finishes[0].StoppedAtRecord, 5u);
}

TEST_F(BatchRun, ARejectedGroupAtTheStopLineEndsTheRun) {
    run.SetDataLines(TDataLines(Lines{"a,1", "b", "c,3", "d,4"}));
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);
    run.SetStopRecord(2);
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.Printed("Name"), Lines{"a"});
    EXPECT_EQ(Success(), "a,1\r\n");
    EXPECT_EQ(Failure(), "b\r\n");

    // When every group is rejected nothing is printed at all.
    run.SetStopRecord(TBatchRun::kMaxRecord);
    run.SetDataLines(TDataLines(Lines{"x", "y"}));
    form.printed.clear();
    run.Start(false, At(1));
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(form.printed.empty());
    EXPECT_EQ(Failure(), "x\r\ny\r\n");
}

TEST_F(BatchRun, DryRunFillsAndLogsButPrintsNothing) {
    run.SetDataLines(TDataLines(Lines{"a,1", "b", "c,3"}));
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);
    std::vector<std::string> filled;
    run.OnStep = [&](size_t) { filled.push_back(form.texts["Name"]); };
    run.Start(true, At(0));
    EXPECT_TRUE(run.DryRun());
    Drive();
    EXPECT_TRUE(form.printed.empty());
    EXPECT_EQ(filled, (Lines{"a", "c"}));
    EXPECT_EQ(Success(), "a,1\r\nc,3\r\n");
    EXPECT_EQ(Failure(), "b\r\n");
}

TEST_F(BatchRun, APrintFailureEndsTheRunAndLogsTheGroupAsFailed) {
    run.SetDataLines(TDataLines(Numbered(4)));
    form.failOnPrint = 2;
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.Printed("Name"), Lines{"L1"});
    EXPECT_EQ(Success(), "L1,10\r\n"); // logged only once it was printed
    EXPECT_EQ(Failure(), "L2,20\r\n"); // the group that failed; L3 and L4 were never reached
    EXPECT_EQ(Reasons(), "2\tError printing page\r\n");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].End, beError);
    EXPECT_EQ(finishes[0].Message, "Error printing page");
    EXPECT_EQ(finishes[0].StoppedAtRecord, 2u);
    EXPECT_TRUE(finishes[0].FailureSeen);
    EXPECT_EQ(finishes[0].GroupsFailed, 1u); // the summary counts what the failure log holds
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(timer.enabled);
}

TEST_F(BatchRun, StopLeavesTheUnprintedGroupOutOfTheLogsAndARestartGoesOn) {
    run.SetDataLines(TDataLines(Numbered(4)));
    run.Start(false, At(0));
    run.TimerStep(); // prints L2 (L1 was printed at once)
    run.Stop();
    EXPECT_FALSE(timer.enabled);
    run.TimerStep(); // a late tick does nothing
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L2"}));
    EXPECT_EQ(Success(), "L1,10\r\nL2,20\r\n");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].End, beStopped);
    EXPECT_EQ(finishes[0].StoppedAtRecord, 3u); // filled, not printed
    std::string firstLog = run.SuccessLogPath();

    run.SetStartRecord(finishes[0].StoppedAtRecord);
    run.Start(false, At(1));
    Drive();
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L2", "L3", "L4"}));
    EXPECT_EQ(Success(), "L3,30\r\nL4,40\r\n");
    EXPECT_EQ(ReadFileBytes(firstLog), "L1,10\r\nL2,20\r\n");
}

TEST_F(BatchRun, StoppingOrRestartingWhilePrintingLogsThePrintedGroupInItsOwnRun) {
    run.SetDataLines(TDataLines(Numbered(4)));
    form.whilePrinting = [&] {
        run.Stop();
        run.SetStartRecord(3);
        run.Start(true, At(1)); // a dry run over lines 3 and 4 in new logs
    };
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.Printed("Name"), Lines{"L1"});
    Lines first = LogsOf(dir.File("tmp"), "2024-03-05-07-08-00");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir.File("tmp/" + first[1])), "L1,10\r\n"); // 成功 sorts after 失败
    EXPECT_EQ(Success(), "L3,30\r\nL4,40\r\n");
    EXPECT_EQ(Failure(), "");
}

TEST_F(BatchRun, ALongStretchOfRejectedGroupsDoesNotDeepenTheStack) {
    Lines data(60000, "no separator");
    data.push_back("a,1");
    run.SetDataLines(TDataLines(data));
    run.SetStopRecord(TBatchRun::kMaxRecord);
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);
    run.Start(true, At(0));
    Drive();
    EXPECT_EQ(Success(), "a,1\r\n");
    EXPECT_EQ(finishes.at(0).GroupsRejected, 60000u);
}

TEST_F(BatchRun, NavigationMovesByGroupsAndRefusesLinesOutsideTheData) {
    EXPECT_THROW(run.First(), EBatchError);
    run.SetDataLines(TDataLines(Numbered(5)));
    EXPECT_EQ(run.Items(), (Lines{"L1", "10"}));
    EXPECT_EQ(form.texts["Name"], "L1");
    run.SetRecordsPerPage(2);
    run.GoTo(1);
    run.Previous(); // 1 < 2: stays
    EXPECT_EQ(run.CurrentIndex(), 1u);
    run.Next();
    run.Next();
    run.Next(); // 5 + 2 is past the end: stays
    EXPECT_EQ(run.CurrentIndex(), 3u);
    run.Last();
    EXPECT_EQ(run.CurrentIndex(), 4u);
    try {
        run.GoTo(5);
        ADD_FAILURE();
    } catch (const EBatchError &e) {
        EXPECT_STREQ(e.what(), "记录超出了文件范围!");
    }
    EXPECT_EQ(run.CurrentIndex(), 4u);
    run.First();
    EXPECT_EQ(run.CurrentIndex(), 0u);

    // Unusable associations and rejected groups leave the form as it is.
    run.SetRecordsPerPage(1);
    run.SetAssociations({"Name=7", "Code=-1"});
    form.texts.clear();
    run.Next();
    EXPECT_TRUE(form.texts.empty());
    run.SetAssociations({"Name=0"});
    run.SetDataLines(TDataLines(Lines{"a,1", "b"}));
    TSplitRule rule = run.Rule();
    rule.MinItemNumber = 2;
    run.SetRule(rule);
    run.Next();
    EXPECT_FALSE(run.GroupAccepted());
    EXPECT_TRUE(run.Items().empty());
    EXPECT_EQ(form.texts["Name"], "a");
}

TEST_F(BatchRun, FindLooksForTheFirstOccurrenceInEachLine) {
    run.SetDataLines(TDataLines(Lines{"ab,x",
                                      "\xB0\x41"
                                      "b",
                                      "cab", "ab"}));
    EXPECT_EQ(run.Find("ab", true, 0), 1u); // line 3: the trail byte 0x41 is no "A"
    EXPECT_EQ(run.CurrentIndex(), 2u);
    EXPECT_EQ(run.Find("ab", true, 1), 0u);
    EXPECT_EQ(run.CurrentIndex(), 3u);
    EXPECT_EQ(run.Find("ab", true, 0), std::nullopt);
    EXPECT_EQ(run.Find("ab", false, 0), 1u); // upwards: line 3 again
    EXPECT_EQ(run.Find("Ab", false, 0), std::nullopt);
    EXPECT_EQ(run.Find("", true, 0), std::nullopt);
}

TEST_F(BatchRun, LengthItemsAssociationsAndTheTemplateModifiedFlag) {
    run.SetDataLines(TDataLines(Lines{"12345" + Gbk("中文") + "xyz"}));
    run.AddLengthItem(0, 5); // from separator mode: starts a length rule
    run.AddLengthItem(5, 4);
    run.AddLengthItem(9, 99);
    EXPECT_EQ(run.Rule().SplitType, "stLength");
    EXPECT_EQ(run.Items(), (Lines{"12345", Gbk("中文"), "xyz"}));
    EXPECT_EQ(run.Rule().Lengths, (Lines{"5", "4", "3"}));
    EXPECT_TRUE(run.TemplateModified());
    run.DeleteItem(0);
    run.DeleteItem(7);
    EXPECT_EQ(run.Rule().Starts, (Lines{"5", "9"}));

    run.Associate("NAME", 1); // replaces name=0, whatever the case
    run.Unassociate("Code");
    EXPECT_EQ(run.Associations(), (Lines{"NAME=1", "Code=-1"}));
    EXPECT_EQ(run.AssociationOf("Name"), 1);
    EXPECT_EQ(run.AssociationOf("Other"), -1);

    run.SelectSplitType("stSeparator", "  ||  ");
    EXPECT_EQ(run.Rule().SplitSeparator, "||");
    run.NewTemplate();
    EXPECT_FALSE(run.TemplateModified());
    EXPECT_EQ(run.TemplateName(), "untitled");
    EXPECT_TRUE(run.Rule().Starts.empty());
    EXPECT_EQ(run.Rule().SplitType, "stSeparator");
}

TEST_F(BatchRun, SavedTemplatesTakeTheShownGroupAsTheirSample) {
    run.SetDataLines(TDataLines(Lines{"1,2,3,4,5,6,7", "1,2,3,4,5,6"}));
    std::string sft = dir.File("sep.sft");
    run.SaveTemplate(sft);
    EXPECT_EQ(run.TemplateName(), sft);
    EXPECT_FALSE(run.TemplateModified());

    FakeTimer otherTimer;
    TBatchRun other(form, otherTimer);
    other.SetDataLines(TDataLines(Lines{"1,2,3,4,5,6,7", "1,2,3,4,5,6"}));
    other.OpenTemplate(sft);
    EXPECT_EQ(other.Rule().MinItemNumber, 7);
    EXPECT_EQ(other.Associations(), (Lines{"name=0", "Code=1"}));
    other.Next();
    EXPECT_FALSE(other.GroupAccepted());

    // Invalid: the values are taken over, then the error. Bad number: nothing taken.
    WriteFileAtomic(sft, "RecordsPerPage = 0\r\nSplitType = stLength\r\nSplitStart = 2\r\n");
    try {
        other.OpenTemplate(sft);
        ADD_FAILURE();
    } catch (const EBatchError &e) {
        EXPECT_STREQ(e.what(), "Invalid file format!");
    }
    EXPECT_EQ(other.Rule().SplitType, "stLength");
    EXPECT_EQ(other.Rule().RecordsPerPage, 1); // 0 would never move through the data
    EXPECT_TRUE(other.Associations().empty());
    other.MarkTemplateModified();
    WriteFileAtomic(dir.File("bad.sft"), "SplitType = stSeparator\r\nMinItemNumber = x\r\n");
    EXPECT_THROW(other.OpenTemplate(dir.File("bad.sft")), EConvertError);
    EXPECT_EQ(other.Rule().SplitType, "stLength");
    EXPECT_EQ(other.TemplateName(), dir.File("bad.sft"));
    EXPECT_TRUE(other.TemplateModified());

    // A failed save does not count as saved.
    run.MarkTemplateModified();
    EXPECT_THROW(run.SaveTemplate(dir.File("no/such.sft")), EFileError);
    EXPECT_TRUE(run.TemplateModified());
}

TEST_F(BatchRun, TheLoopTimerDrivesARunToItsEndOrStopsItWhenCancelled) {
    TLoopTimer loop;
    TBatchRun looped(form, loop);
    looped.SetLogFolder(dir.File("tmp"));
    looped.SetRule(run.Rule());
    looped.SetAssociations(run.Associations());
    looped.SetDataLines(TDataLines(Numbered(3)));
    looped.SetInterval(0);
    looped.Start(false, At(0));
    loop.Drive(looped);
    EXPECT_FALSE(looped.Running());
    EXPECT_EQ(form.Printed("Name"), (Lines{"L1", "L2", "L3"}));

    looped.SetInterval(60000);
    looped.Start(false, At(1));
    int asked = 0;
    loop.Drive(looped, [&] { return ++asked > 1; });
    EXPECT_FALSE(looped.Running());
    EXPECT_EQ(looped.LastResult().End, beStopped);
    EXPECT_EQ(form.printed.size(), 4u);
}

TEST_F(BatchRun, ARunIntoOneOutputLogsItsGroupsOnlyOnceTheOutputIsComplete) {
    run.SetDataLines(TDataLines(Numbered(6)));
    run.SetRecordsPerPage(2);
    form.defers = true;
    run.SetStopRecord(3);
    run.OnStep = [&](size_t) { EXPECT_EQ(Success(), "") << "logged before the output is done"; };
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.outputsFinished, 1);
    EXPECT_EQ(Success(), LogText({"L1,10", "L2,20", "L3,30", "L4,40"}));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].End, beDone);
    EXPECT_EQ(finishes[0].GroupsDone, 2u);
    EXPECT_EQ(finishes[0].FirstRecord, 1u);
    EXPECT_EQ(finishes[0].LastRecord, 4u);

    // A stop finishes the output with the groups printed so far.
    run.SetStopRecord(TBatchRun::kMaxRecord);
    run.Start(false, At(1));
    run.Stop(); // group 1 printed, group 3 filled
    EXPECT_EQ(Success(), LogText({"L1,10", "L2,20"}));
    EXPECT_EQ(finishes.back().End, beStopped);
    EXPECT_EQ(finishes.back().StoppedAtRecord, 3u);
    EXPECT_EQ(finishes.back().LastRecord, 2u);

    // An output that cannot be completed: no group is logged as printed.
    form.outputError = "Cannot create file out.pdf: No space left on device";
    run.Start(false, At(2));
    Drive();
    EXPECT_EQ(Success(), "");
    EXPECT_EQ(Failure(), "");
    EXPECT_EQ(finishes.back().End, beError);
    EXPECT_EQ(finishes.back().Message, form.outputError);
    EXPECT_EQ(finishes.back().GroupsDone, 0u);
    EXPECT_EQ(finishes.back().GroupsLost, 3u);
    EXPECT_EQ(finishes.back().FirstRecord, 0u);
}

// A run into one output: the records are written as their groups are printed, into a log
// that takes the place of the empty success log only together with the output; the logs are
// complete and on the disk before the output replaces anything, and an output whose logs
// cannot be written is not completed.
TEST_F(BatchRun, TheLogsAreCompleteBeforeTheOutputReplacesAnything) {
    auto hidden = [&] {
        Lines names;
        for (const auto &e : std::filesystem::directory_iterator(dir.File("tmp")))
            if (e.path().filename().string().front() == '.')
                names.push_back(e.path().string());
        return names;
    };
    run.SetDataLines(TDataLines(Numbered(4)));
    form.defers = true;
    form.onFinishOutput = [&] {
        EXPECT_EQ(Success(), "") << "records logged before their output is in place";
        Lines ready = hidden();
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ReadFileBytes(ready[0]), LogText(Numbered(4)));
    };
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.outputsFinished, 1);
    EXPECT_EQ(Success(), LogText(Numbered(4)));
    EXPECT_EQ(hidden(), Lines{});
    form.onFinishOutput = nullptr;

    // The logs cannot grow (a full disk, a file size limit): the output is thrown away, so
    // the previous one stays, and nothing is logged as printed.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 10; // room for one record
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    run.Start(false, At(1));
    Drive();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(form.outputsFinished, 1);
    EXPECT_EQ(form.outputsAbandoned, 1);
    const TBatchResult &r = finishes.back();
    EXPECT_EQ(r.End, beError);
    EXPECT_EQ(r.Message, "Cannot write file \"" + run.SuccessLogPath() + "\". File too large");
    EXPECT_TRUE(r.OutputKept);
    EXPECT_EQ(r.GroupsDone, 0u);
    EXPECT_EQ(r.GroupsLost, 2u); // the group whose record found no room, and the one before
    EXPECT_EQ(Success(), "");
    EXPECT_EQ(hidden(), Lines{});
}

TEST_F(BatchRun, GroupsThatFillNothingOrThatAnObjectCannotTakeFailWithTheirReason) {
    // L2 has no second item for Code: with Name unassociated it fills nothing.
    run.SetDataLines(TDataLines(Lines{"a,1", "b", "c,BAD", "d,4"}));
    run.SetAssociations({"Code=1", "Nobody=0"});
    form.cannotTake["Code"] = "BAD";
    std::vector<std::pair<size_t, std::string>> failed;
    run.OnGroupFailed = [&](size_t index, const std::string &reason) {
        failed.emplace_back(index, reason);
    };
    run.Start(false, At(0));
    Drive();
    EXPECT_EQ(form.Printed("Code"), (Lines{"1", "4"}));
    EXPECT_EQ(Success(), LogText({"a,1", "d,4"}));
    EXPECT_EQ(Failure(), LogText({"b", "c,BAD"}));
    EXPECT_EQ(Reasons(),
              LogText({"2\tthe group fills no object of the form", "3\tCode: cannot take BAD"}));
    using F = std::pair<size_t, std::string>;
    EXPECT_EQ(failed, (std::vector<F>{{1, "the group fills no object of the form"},
                                      {2, "Code: cannot take BAD"}}));
    EXPECT_EQ(finishes.back().GroupsFailed, 2u);
    EXPECT_EQ(finishes.back().GroupsRejected, 0u);
    EXPECT_EQ(run.UnmatchedAssociations(), Lines{"Nobody=0"});

    // A template that fills no object of the form is refused before anything is written.
    run.SetAssociations({"Nobody=0", "Name=-1"});
    try {
        run.Start(false, At(1));
        ADD_FAILURE() << "started";
    } catch (const EBatchError &e) {
        EXPECT_STREQ(e.what(), "The split template associates no text or barcode object of "
                               "the form");
    }
    EXPECT_EQ(LogsOf(dir.File("tmp"), "2024-03-05-07-08-01"), Lines{});
}

TEST_F(BatchRun, RunsAtTheSameMomentNeverShareALog) {
    run.SetDataLines(TDataLines(Numbered(4)));
    FakeForm otherForm;
    FakeTimer otherTimer;
    TBatchRun other(otherForm, otherTimer);
    other.SetLogFolder(dir.File("tmp"));
    other.SetRule(run.Rule());
    other.SetAssociations(run.Associations());
    other.SetDataLines(TDataLines(Lines{"x,1"}));
    run.Start(false, At(5));
    other.Start(true, At(5));
    EXPECT_NE(other.SuccessLogPath(), run.SuccessLogPath());
    EXPECT_NE(other.FailureLogPath(), run.FailureLogPath());
    EXPECT_EQ(ReadFileBytes(other.SuccessLogPath()), "x,1\r\n");
    Drive();
    EXPECT_EQ(Success(), LogText(Numbered(4)));
    // A run of the same second after the first has ended gets new logs too: a reprint from
    // one success log prints each record once.
    std::string before = run.SuccessLogPath();
    run.Start(true, At(5));
    Drive();
    EXPECT_NE(run.SuccessLogPath(), before);
    EXPECT_EQ(ReadFileBytes(before), LogText(Numbered(4)));
    EXPECT_EQ(LogsOf(dir.File("tmp"), "2024-03-05-07-08-05").size(), 6u);
}

// What another user may have planted under a log's name, or in place of the log folder, is
// never opened, followed or written.
TEST_F(BatchRun, LogsAreNewFilesInAFolderThatIsNoStrangersLink) {
    run.SetDataLines(TDataLines(Numbered(2)));
    std::filesystem::create_directories(dir.File("tmp"));
    // Planted names cannot be guessed: whatever sits in the folder stays as it was.
    std::filesystem::create_symlink(dir.File("victim.txt"),
                                    dir.File("tmp/2024-03-05-07-08-09_成功.txt"));
    ASSERT_EQ(::mkfifo(dir.File("tmp/2024-03-05-07-08-09_失败.txt").c_str(), 0600), 0);
    run.Start(true, At(9));
    Drive();
    EXPECT_EQ(Success(), LogText(Numbered(2)));
    EXPECT_FALSE(std::filesystem::exists(dir.File("victim.txt")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("tmp/2024-03-05-07-08-09_失败.txt")));

    // A log folder that is a link: followed when it is the user's own (or the superuser's),
    // refused when someone else owns it.
    std::filesystem::create_directories(dir.File("elsewhere"));
    std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("link"));
    run.SetLogFolder(dir.File("link"));
    run.Start(true, At(10));
    Drive();
    EXPECT_EQ(LogsOf(dir.File("elsewhere"), "2024-03-05-07-08-10").size(), 2u);
    // A folder whose group shares its files (set-group-ID) lets the group read and write the
    // logs, as far as the umask allows.
    ASSERT_EQ(::chmod(dir.File("elsewhere").c_str(), 02770), 0);
    mode_t mask = ::umask(027);
    run.Start(true, At(12));
    ::umask(mask);
    Drive();
    struct stat st;
    ASSERT_EQ(::stat(run.SuccessLogPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(dir.File("link").c_str(), 4242, 4242), 0);
        try {
            run.Start(true, At(11));
            ADD_FAILURE() << "a stranger's link was followed";
        } catch (const EFileError &e) {
            EXPECT_EQ(std::string(e.what()), "Create file failed! " + dir.File("link") +
                                                 ": the log folder is a symbolic link owned by "
                                                 "another user");
        }
        EXPECT_EQ(LogsOf(dir.File("elsewhere"), "2024-03-05-07-08-11"), Lines{});
    }
}
