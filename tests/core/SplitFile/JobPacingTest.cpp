// A batch run paced on a print queue: a queue whose jobs the test moves on by hand.
#include "SplitFile/BatchRun.h"
#include "SplitFile/JobPacing.h"
#include "SplitTestSupport.h"
#include "text/StringList.h"

#include <functional>
#include <map>
#include <stdexcept>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

class HandQueue : public IPrintQueue {
public:
    std::map<int, TJobState> jobs;
    std::vector<int> submitted, cancelled;
    TQueueState state;
    int next = 1;

    int Submit() {
        jobs[next] = {jsWaiting, {}};
        submitted.push_back(next);
        return next++;
    }
    std::vector<int> TakeSubmitted() override { return std::exchange(submitted, {}); }
    TJobState JobState(int id) override { return jobs.at(id); }
    TQueueState QueueState() override { return state; }
    bool Cancel(int id) override {
        jobs[id] = {jsFailed, "job-canceled-by-user"};
        cancelled.push_back(id);
        return true;
    }
    std::string JobName(int id) const override { return "Q-" + std::to_string(id); }
    std::string Name() const override { return "Q"; }
    size_t Unfinished() const {
        size_t n = 0;
        for (const auto &[id, s] : jobs)
            n += s.Stage == jsWaiting || s.Stage == jsPrinting;
        return n;
    }
};

// Each print is one job on the queue.
class QueueForm : public IBatchTarget {
public:
    explicit QueueForm(HandQueue &q) : queue(q) {}
    HandQueue &queue;
    std::vector<std::string> ObjectNames() override { return {"Name"}; }
    void SetObjectText(const std::string &, const std::string &) override {}
    // What happens while a group prints (a stop pressed); `refuse` then fails the print, as
    // a spooler that was full does once the stop ends its wait.
    std::function<void()> whilePrinting;
    bool refuse = false;
    void PrintAll() override {
        if (whilePrinting)
            std::exchange(whilePrinting, nullptr)();
        if (refuse)
            throw std::runtime_error("The print spooler refused the job: Too many active jobs");
        queue.Submit();
    }
};

class StepTimer : public IBatchTimer {
public:
    bool enabled = false;
    int interval = 0;
    void SetInterval(int ms) override { interval = ms; }
    void SetEnabled(bool e) override { enabled = e; }
};

class JobPacing : public GbkTest {
protected:
    JobPacing() : form(queue), pacer(queue, 2), run(form, timer) {
        run.SetLogFolder(dir.File("tmp"));
        TSplitRule rule;
        rule.SplitType = "stSeparator";
        rule.SplitSeparator = ",";
        run.SetRule(rule);
        run.SetAssociations({"Name=0"});
        run.SetJobPacer(&pacer, 1, 0);
        Lines lines;
        for (int i = 1; i <= 5; ++i)
            lines.push_back("R" + std::to_string(i));
        run.SetDataLines(TDataLines(lines));
        run.OnQueueWait = [this](const std::string &t) { waits.push_back(t); };
    }
    void Steps(int n) {
        for (int i = 0; i < n && run.Running(); ++i)
            run.TimerStep();
    }
    std::string Success() { return ReadFileBytes(run.SuccessLogPath()); }
    std::string Failure() { return ReadFileBytes(run.FailureLogPath()); }

    ScratchDir dir;
    HandQueue queue;
    QueueForm form;
    TJobPacer pacer;
    StepTimer timer;
    TBatchRun run;
    Lines waits;
};

} // namespace

TEST_F(JobPacing, BoundsJobsLogsOnCompletionAndEndsWhenTheQueueIsDone) {
    run.Start(false);
    Steps(10);
    // Two jobs in the queue, nothing on paper: nothing logged, the run waits and polls.
    EXPECT_EQ(queue.jobs.size(), 2u);
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(Success(), "");

    queue.jobs[1] = {jsCompleted, {}};
    queue.jobs[2] = {jsFailed, "aborted-by-system: paper jam"};
    Steps(1);
    EXPECT_EQ(Success(), "R1\r\n");
    EXPECT_EQ(Failure(), "R2\r\n");
    EXPECT_NE(ReadFileBytes(TBatchReasons::NameFor(run.FailureLogPath()))
                  .find("2\tjob Q-2: aborted-by-system: paper jam"),
              std::string::npos);
    Steps(10);
    EXPECT_LE(queue.Unfinished(), 2u);
    // All printed: the run lasts until the queue finished them, in the data's order.
    for (int round = 0; round < 5 && run.Running(); ++round) {
        for (auto &[id, s] : queue.jobs)
            if (s.Stage == jsWaiting)
                s = {jsCompleted, {}};
        Steps(3);
    }
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(queue.jobs.size(), 5u);
    EXPECT_EQ(Success(), "R1\r\nR3\r\nR4\r\nR5\r\n");
    EXPECT_EQ(run.LastResult().GroupsDone, 4u);
    EXPECT_EQ(run.LastResult().GroupsFailed, 1u);
    EXPECT_EQ(run.LastResult().End, beDone);
    // The journal names each group as it goes to the queue, then its job, then each group
    // logged.
    std::vector<TJournalEntry> journal = ReadJobJournal(run.LastResult().JobJournal);
    ASSERT_EQ(journal.size(), 15u);
    std::string firstLines;
    for (size_t i = 0; i < 5; ++i)
        firstLines +=
            (journal[i].Job[0] == kJournalSubmitting ? std::string("?") : journal[i].Job) + " " +
            std::to_string(journal[i].First) + ";";
    EXPECT_EQ(firstLines, "? 0;Q-1 0;? 1;Q-2 1;logged 0;");
}

TEST_F(JobPacing, SaysWhenTheQueueIsStoppedAndWhenItGoesOn) {
    queue.state = {true, false, "paused"};
    run.Start(false);
    Steps(5);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], "the queue Q is stopped (paused): waiting for it to go on");
    queue.state = {};
    queue.jobs[1] = {jsCompleted, {}};
    Steps(1);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[1], "");
}

TEST_F(JobPacing, StopCancelsWhatHasNotStartedAndNamesWhatIsLeft) {
    pacer.SetMaxJobs(4);
    run.Start(false);
    Steps(10);
    ASSERT_EQ(queue.jobs.size(), 4u);
    queue.jobs[1] = {jsCompleted, {}};
    queue.jobs[2] = {jsPrinting, {}};
    run.Stop();
    EXPECT_EQ(queue.cancelled, (std::vector<int>{3, 4}));
    const TBatchResult &r = run.LastResult();
    EXPECT_EQ(r.End, beStopped);
    EXPECT_EQ(ReadFileBytes(r.SuccessLog), "R1\r\n");
    EXPECT_EQ(ReadFileBytes(r.FailureLog), "");
    ASSERT_EQ(r.Left.size(), 3u);
    EXPECT_FALSE(r.Left[0].Cancelled); // still printing when the wait ran out
    EXPECT_EQ(r.Left[0].First, 2u);
    EXPECT_EQ(r.Left[0].Jobs, "Q-2");
    EXPECT_TRUE(r.Left[1].Cancelled);
    EXPECT_EQ(r.StoppedAtRecord, 2u);
}

TEST_F(JobPacing, AStopInStepsWaitsForTheJobPrintingAsTheTimerGoesOn) {
    run.SetJobPacer(&pacer, 1, 600000);
    run.SetStopInSteps(true);
    pacer.SetMaxJobs(4);
    run.Start(false);
    Steps(10);
    ASSERT_EQ(queue.jobs.size(), 4u);
    queue.jobs[1] = {jsCompleted, {}};
    queue.jobs[2] = {jsPrinting, {}};
    run.Stop();
    // The jobs not started are cancelled at once; the run lasts while job 2 prints.
    EXPECT_EQ(queue.cancelled, (std::vector<int>{3, 4}));
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(run.Stopping());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(Success(), "R1\r\n");
    Steps(3);
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(queue.jobs.size(), 4u); // nothing more is printed
    queue.jobs[2] = {jsCompleted, {}};
    Steps(1);
    ASSERT_FALSE(run.Running());
    const TBatchResult &r = run.LastResult();
    EXPECT_EQ(r.End, beStopped);
    EXPECT_EQ(ReadFileBytes(r.SuccessLog), "R1\r\nR2\r\n");
    ASSERT_EQ(r.Left.size(), 2u);
    EXPECT_TRUE(r.Left[0].Cancelled);
    EXPECT_EQ(r.StoppedAtRecord, 3u);

    // A second stop ends the wait at once: the job printing is named as left.
    run.SetStartRecord(5);
    run.Start(false);
    queue.jobs[5] = {jsPrinting, {}};
    run.Stop();
    EXPECT_TRUE(run.Running());
    run.Stop();
    ASSERT_FALSE(run.Running());
    ASSERT_EQ(run.LastResult().Left.size(), 1u);
    EXPECT_FALSE(run.LastResult().Left[0].Cancelled);
    EXPECT_EQ(run.LastResult().Left[0].Jobs, "Q-5");
}

TEST_F(JobPacing, AStopInStepsAskedWhileAGroupPrintsTakesEffectAfterIt) {
    run.SetStopInSteps(true);
    // The group printed when the stop came is the run's last: its job is accounted for
    // (cancelled, as it had not started) and no other is printed.
    form.whilePrinting = [&] { run.Stop(); };
    run.Start(false);
    Steps(5);
    ASSERT_FALSE(run.Running());
    EXPECT_EQ(queue.jobs.size(), 1u);
    EXPECT_EQ(queue.cancelled, std::vector<int>{1});
    EXPECT_EQ(run.LastResult().End, beStopped);
    ASSERT_EQ(run.LastResult().Left.size(), 1u);
    EXPECT_EQ(run.LastResult().Left[0].Jobs, "Q-1");
    EXPECT_EQ(run.LastResult().StoppedAtRecord, 1u);

    // A print the stop broke off leaves its group in neither log, the run ending on it.
    run.SetStartRecord(2);
    form.whilePrinting = [&] { run.Stop(); };
    form.refuse = true;
    run.Start(false);
    ASSERT_FALSE(run.Running());
    EXPECT_EQ(run.LastResult().End, beStopped);
    EXPECT_EQ(Success(), "");
    EXPECT_EQ(Failure(), "");
    EXPECT_EQ(run.LastResult().StoppedAtRecord, 2u);
}

TEST(QueueStatusText, JobsAndWhyTheQueueDoesNotPrint) {
    struct Case {
        TQueueState State;
        const char *Text;
    } cases[] = {
        {{}, "队列中 3 个作业"},
        {{true, false, {}}, "队列中 3 个作业；打印机已暂停"},
        {{true, true, "media-empty-error"}, "队列中 3 个作业；打印机出错 (media-empty-error)"},
        {{false, false, "toner-low"}, "队列中 3 个作业"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueueStatusText(3, c.State), c.Text) << c.State.Reasons;
}
