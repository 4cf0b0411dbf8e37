// The batch window's run to a print queue, driven by its own controls: the jobs in flight
// bounded by 最多排队作业, groups logged when the queue completed or failed their jobs, the
// queue's state in the status, and 停止打印 cancelling the jobs that have not started. The
// queue is a stand-in (IPrintQueue) that the test completes, fails and pauses by hand.
#include "../kpdesigner/DesignerTestSupport.h"

#include "QtPrinter.h"
#include "kpclasses/KPEngine.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <map>
#include <set>

using namespace pressel;
using namespace pressel::test;

namespace {

// Lets the window's timers run until `done` holds; false when `ms` passed first. (Qt's
// waiting test macros report nothing to this test and leave it silently.)
template <class F> bool WaitFor(F done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

std::string FileBytes(const std::string &path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The queue: each job the printer finishes is accepted and waits until the test decides
// it, or completes at once when AutoComplete is set.
class HandQueue : public IPrintQueue {
public:
    int Accept() {
        int id = ++last_;
        jobs_[id] = {jsWaiting, {}};
        submitted_.push_back(id);
        return id;
    }
    void Decide(int id, TJobStage stage, const std::string &reasons = {}) {
        jobs_[id] = {stage, reasons};
    }
    std::vector<int> TakeSubmitted() override { return std::exchange(submitted_, {}); }
    TJobState JobState(int id) override {
        if (AutoComplete && jobs_[id].Stage == jsWaiting)
            jobs_[id].Stage = jsCompleted;
        return jobs_[id];
    }
    TQueueState QueueState() override { return {Paused, false, {}}; }
    bool Cancel(int id) override {
        Cancelled.insert(id);
        jobs_[id] = {jsFailed, "job-canceled-by-user"};
        return true;
    }
    std::string JobName(int id) const override { return "hand-" + std::to_string(id); }
    std::string Name() const override { return "hand"; }
    int Accepted() const { return last_; }
    size_t Unfinished() const {
        size_t n = 0;
        for (const auto &[id, s] : jobs_)
            n += s.Stage == jsWaiting || s.Stage == jsPrinting;
        return n;
    }

    bool Paused = false;
    bool AutoComplete = false;
    std::set<int> Cancelled;

private:
    int last_ = 0;
    std::map<int, TJobState> jobs_;
    std::vector<int> submitted_;
};

// The printer: each job is drawn into a PDF and handed to the queue.
class QueuePrinter : public TPrinterBackend {
public:
    QueuePrinter(const std::string &pdf, HandQueue &queue)
        : inner_(TQtPrinterBackend::ToPdf(pdf)), queue_(queue) {}
    std::string PrinterName() const override { return "hand"; }
    bool HasDeviceMode() override { return inner_->HasDeviceMode(); }
    void SetDeviceMode(const TPrinterDeviceMode &m) override { inner_->SetDeviceMode(m); }
    bool ResetContext() override { return inner_->ResetContext(); }
    void ReadGeometry(int32_t &a, int32_t &b, int32_t &c, int32_t &d) override {
        inner_->ReadGeometry(a, b, c, d);
    }
    TSize PrintableSize() override { return inner_->PrintableSize(); }
    void SetTitle(const std::string &t) override { inner_->SetTitle(t); }
    void BeginDoc() override { inner_->BeginDoc(); }
    void EndPage() override { inner_->EndPage(); }
    void NewPage() override { inner_->NewPage(); }
    void EndDoc() override {
        inner_->EndDoc();
        queue_.Accept();
    }
    void Abort() override { inner_->Abort(); }
    bool Printing() const override { return inner_->Printing(); }
    TCanvas &Canvas() override { return inner_->Canvas(); }
    void RefreshCanvas() override { inner_->RefreshCanvas(); }

private:
    std::unique_ptr<TQtPrinterBackend> inner_;
    HandQueue &queue_;
};

class BatchWindowQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        CodePage::SetSystem("936");
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"Name", "Code"}) {
            TKPText *t = engine.Pages(0)->AddText();
            t->SetShowName(name);
            t->SetText("-");
            t->SetWidth(300);
            t->SetTop(name[0] == 'N' ? 20 : 60);
        }
        window = std::make_unique<Tfrm_split>(&engine);
        window->SetPrompts(&prompts);
        window->Run().SetLogFolder(dir.filePath("logs").toStdString());
        prompts.OnExec = [](QDialog *) { return QDialog::Rejected; };
        std::string data;
        for (int i = 1; i <= 6; ++i)
            data += "R" + std::to_string(i) + "||" + std::to_string(100 + i) + "\r\n";
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data.data(), static_cast<qint64>(data.size()));
        f.close();
        prompts.OpenNames.push_back(f.fileName());
        Trigger("daOpenSource");
        window->PageControl_source->setCurrentIndex(1);
        Trigger("saSeparatorSplit");
        for (int k = 0; k < 2; ++k) {
            window->ListBox_kpo->setCurrentCell(k, 0);
            window->ListBox_data->setCurrentRow(k);
            Trigger("oaJoin");
        }
        window->SetPdfOutput(QString()); // the program's current printer
        window->SetPrintQueue(&queue);
    }
    void Trigger(const char *action) { window->Action(QString::fromLatin1(action))->trigger(); }
    // Presses the tool bar's button of the action.
    void Press(const char *action) {
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("ToolBar_split"));
        QWidget *button = bar->widgetForAction(window->Action(QString::fromLatin1(action)));
        ASSERT_TRUE(button && button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void TypeMaxJobs(const char *n) {
        window->SpinEdit_maxjobs->selectAll();
        QTest::keyClicks(window->SpinEdit_maxjobs, QString::fromLatin1(n));
    }
    std::string Log(bool success) const {
        const TBatchResult &r = window->Run().LastResult();
        return FileBytes(success ? r.SuccessLog : r.FailureLog);
    }

    QTemporaryDir dir;
    TKPEngine engine;
    ScriptedPrompts prompts;
    HandQueue queue;
    std::unique_ptr<Tfrm_split> window;
};

} // namespace

TEST_F(BatchWindowQueueTest, JobsArePacedLoggedWhenTheQueueDecidesAndStopCancelsTheWaitingOnes) {
    QueuePrinter printer(dir.filePath("queue.pdf").toStdString(), queue);
    TScopedPrinterBackend installed(&printer);
    EXPECT_EQ(window->SpinEdit_maxjobs->value(), 4);
    TypeMaxJobs("2");
    queue.Paused = true;
    Press("paStart");
    ASSERT_TRUE(window->Run().Running());

    // The paused queue holds two jobs; the run waits for it and says so.
    ASSERT_TRUE(WaitFor([&] { return queue.Accepted() == 2; }));
    ASSERT_TRUE(WaitFor([&] {
        return window->lb_progress->text().endsWith(
            QStringLiteral("；队列中 2 个作业；打印机已暂停"));
    })) << window->lb_progress->text().toStdString();
    QTest::qWait(700);
    EXPECT_EQ(queue.Accepted(), 2);
    EXPECT_TRUE(window->lb_progress->text().startsWith(QStringLiteral("已打印 0 / 6 组")))
        << window->lb_progress->text().toStdString();
    EXPECT_EQ(Log(true), "");

    // The queue goes on: the first job completes, the second is aborted by a jam.
    queue.Paused = false;
    queue.Decide(1, jsCompleted);
    queue.Decide(2, jsFailed, "job-aborted-by-system, media-jam");
    ASSERT_TRUE(WaitFor([&] { return queue.Accepted() == 4; }));
    ASSERT_TRUE(WaitFor([&] {
        return window->lb_progress->text().startsWith(QStringLiteral("已打印 1 / 6 组，拒绝 1 组"));
    })) << window->lb_progress->text().toStdString();
    EXPECT_EQ(Log(true), "R1||101\r\n");
    EXPECT_EQ(Log(false), "R2||102\r\n");
    const std::string reasons = FileBytes(window->Run().LastResult().ReasonsLog);
    EXPECT_NE(reasons.find("media-jam"), std::string::npos) << reasons;
    QTest::qWait(700);
    EXPECT_LE(queue.Unfinished(), 2u);

    // 停止打印 cancels the jobs not started; they are in neither log and named.
    Press("paStop");
    EXPECT_FALSE(window->Run().Running());
    EXPECT_EQ(queue.Cancelled, (std::set<int>{3, 4}));
    EXPECT_EQ(Log(true), "R1||101\r\n");
    EXPECT_EQ(Log(false), "R2||102\r\n");
    const QString stopped = QStringLiteral(
        "已停止: 已打印 1 / 6 组，拒绝 1 组；可从第 3 条记录开始继续打印；已取消未开始的作业: "
        "第 3 条记录 (作业 hand-3)、第 4 条记录 (作业 hand-4)；这些记录不在成功和失败记录文件中");
    EXPECT_EQ(window->lb_progress->text(), stopped);
    ASSERT_FALSE(prompts.Infos.empty());
    EXPECT_EQ(prompts.Infos.back(), stopped);

    // Started again from there on a queue that prints, the run ends when all completed.
    queue.AutoComplete = true;
    window->SpinEdit_start->setValue(3);
    Press("paStart");
    ASSERT_TRUE(WaitFor([&] { return !window->Run().Running(); }, 10000));
    EXPECT_EQ(Log(true), "R3||103\r\nR4||104\r\nR5||105\r\nR6||106\r\n");
    EXPECT_EQ(window->lb_progress->text(), QStringLiteral("打印完毕: 已打印 4 / 4 组，拒绝 0 组"));
    EXPECT_EQ(prompts.Infos.back(), QStringLiteral("打印完毕!"));
}
