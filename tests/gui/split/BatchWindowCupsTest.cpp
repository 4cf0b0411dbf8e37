// The batch window's run on a real print spooler: a private scheduler that
// tests/gui/split/batch_window_cups.sh starts (CUPS_SERVER), with a slow test printer that
// keeps each job it prints in PRESSEL_TEST_PRINTER/got. The run is started and stopped with
// the mouse; the logs are checked against what the printer received, the jobs in the queue
// against the bound the window sets. Skipped unless that script runs it.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpclasses/KPEngine.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <set>

using namespace pressel;
using namespace pressel::test;

namespace {

std::string FileBytes(const std::string &path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

QString Output(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The records of a log, one "R<n>" each.
std::set<QString> LoggedRecords(const std::string &log) {
    std::set<QString> r;
    for (const QString &line : QString::fromStdString(FileBytes(log)).split(QStringLiteral("\r\n")))
        if (!line.isEmpty())
            r.insert(line.section(QStringLiteral("||"), 0, 0));
    return r;
}

class BatchWindowCups : public ::testing::Test {
protected:
    void SetUp() override {
        queue = qEnvironmentVariable("PRESSEL_TEST_QUEUE");
        printer = qEnvironmentVariable("PRESSEL_TEST_PRINTER");
        if (queue.isEmpty() || printer.isEmpty())
            GTEST_SKIP() << "runs on the private spooler of batch_window_cups.sh";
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
        for (int i = 1; i <= 8; ++i)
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
        // The printer starts with nothing received.
        QDir got(printer + QStringLiteral("/got"));
        for (const QString &f : got.entryList(QDir::Files))
            got.remove(f);
        QFile::remove(printer + QStringLiteral("/count"));
        window->SetPrinterOutput(queue);
        window->SpinEdit_interval->setMinimum(0);
        window->SpinEdit_interval->setValue(0);
        window->ShowWindow();
    }
    void TearDown() override {
        if (!queue.isEmpty())
            Output(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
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
    // The window's events run until `done` holds, the queue's unfinished jobs counted
    // meanwhile; false when `ms` passed first.
    template <class F> bool WaitFor(F done, int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            mostInQueue = std::max(mostInQueue, QueuedJobs());
            QTest::qWait(50);
        }
        return true;
    }
    // The records the printer received: each job's PDF read back.
    std::set<QString> Received() const {
        std::set<QString> r;
        QDir got(printer + QStringLiteral("/got"));
        for (const QString &pdf : got.entryList({QStringLiteral("*.pdf")})) {
            const QString text =
                Output(QStringLiteral("pdftotext"), {got.filePath(pdf), QStringLiteral("-")});
            auto it = QRegularExpression(QStringLiteral("R\\d+")).globalMatch(text);
            while (it.hasNext())
                r.insert(it.next().captured());
        }
        return r;
    }
    int QueuedJobs() const {
        return static_cast<int>(Output(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue})
                                    .count(QLatin1Char('\n')));
    }
    size_t ReceivedJobs() const {
        return QDir(printer + QStringLiteral("/got")).entryList({QStringLiteral("*.pdf")}).size();
    }
    void SetDelay(const char *seconds) {
        QFile f(printer + QStringLiteral("/delay"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seconds);
    }

    QString queue, printer;
    QTemporaryDir dir;
    TKPEngine engine;
    ScriptedPrompts prompts;
    std::unique_ptr<Tfrm_split> window;
    int mostInQueue = 0;
};

} // namespace

TEST_F(BatchWindowCups, StartPacesTheJobsAndStopWaitsForTheJobPrintingWhileTheWindowGoesOn) {
    SetDelay("1.5");
    TypeMaxJobs("2");
    Press("paStart");
    ASSERT_TRUE(window->Run().Running());
    // A job printed, one printing and one waiting.
    ASSERT_TRUE(WaitFor([&] { return ReceivedJobs() >= 1 && QueuedJobs() == 2; }));
    EXPECT_LE(mostInQueue, 2);
    EXPECT_GE(mostInQueue, 1);

    // 停止打印 cancels the jobs that wait; the window goes on while the job printing ends.
    Press("paStop");
    EXPECT_TRUE(window->Run().Running());
    EXPECT_TRUE(window->lb_progress->text().contains(QStringLiteral("正在停止")))
        << window->lb_progress->text().toStdString();
    EXPECT_FALSE(window->Action(QStringLiteral("paStart"))->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !window->Run().Running(); }));

    const TBatchResult &r = window->Run().LastResult();
    EXPECT_EQ(r.End, beStopped);
    const std::set<QString> received = Received();
    EXPECT_EQ(LoggedRecords(r.SuccessLog), received);
    EXPECT_EQ(FileBytes(r.FailureLog), "");
    EXPECT_GE(received.size(), 2u); // the one printing at the stop was waited for
    EXPECT_LT(received.size(), 8u);
    ASSERT_FALSE(r.Left.empty());
    const QString restart = QStringLiteral("可从第 %1 条记录开始继续打印").arg(received.size() + 1);
    EXPECT_TRUE(window->lb_progress->text().contains(restart))
        << window->lb_progress->text().toStdString();
    EXPECT_TRUE(window->lb_progress->text().contains(QStringLiteral("已取消未开始的作业")));
    ASSERT_FALSE(prompts.Infos.empty());
    EXPECT_EQ(prompts.Infos.back(), window->lb_progress->text());
    // Nothing of the run is left in the queue, nothing more is printed.
    EXPECT_EQ(Output(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}), QString());
    QTest::qWait(1500);
    EXPECT_EQ(Received(), received);
}

TEST_F(BatchWindowCups, AFullSpoolerIsWaitedForWithTheWindowLiveAndStopEndsTheWait) {
    // The spooler takes two active jobs; the queue is stopped, so they stay.
    Output(QStringLiteral("cupsdisable"), {queue});
    TypeMaxJobs("4");
    // The person waits until the window says the spooler is full, then presses 停止打印:
    // the window takes the press while it waits for the spooler.
    QString shown;
    QTimer person;
    person.setInterval(50);
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (shown.isEmpty() &&
            window->lb_progress->text().startsWith(QStringLiteral("打印队列已满"))) {
            shown = window->lb_progress->text();
            Press("paStop");
        }
    });
    person.start();
    Press("paStart");
    ASSERT_TRUE(WaitFor([&] { return !window->Run().Running(); }));
    EXPECT_TRUE(shown.contains(QStringLiteral("Too many"))) << shown.toStdString();
    Output(QStringLiteral("cupsenable"), {queue});

    const TBatchResult &r = window->Run().LastResult();
    EXPECT_EQ(r.End, beStopped);
    EXPECT_EQ(FileBytes(r.SuccessLog), "");
    EXPECT_EQ(FileBytes(r.FailureLog), "");
    // The two jobs the spooler held are cancelled; the group it refused is in no log.
    ASSERT_EQ(r.Left.size(), 2u);
    EXPECT_TRUE(r.Left[0].Cancelled);
    EXPECT_TRUE(window->lb_progress->text().contains(QStringLiteral("可从第 1 条记录开始继续打印")))
        << window->lb_progress->text().toStdString();
    EXPECT_EQ(Output(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}), QString());
    EXPECT_EQ(ReceivedJobs(), 0u);
}

TEST_F(BatchWindowCups, ClosingTheWindowDuringARunAsksAndStopsIt) {
    SetDelay("1");
    TypeMaxJobs("2");
    Press("paStart");
    ASSERT_TRUE(WaitFor([&] { return ReceivedJobs() >= 1; }));
    // The window's close asks; 是 stops the run, which ends once the job printing is done.
    prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::Yes}; // the template unsaved
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompts.Questions.back(), QStringLiteral("是否停止批打印?"));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !window->Run().Running(); }));
    const TBatchResult &r = window->Run().LastResult();
    EXPECT_EQ(r.End, beStopped);
    EXPECT_EQ(LoggedRecords(r.SuccessLog), Received());
    EXPECT_EQ(FileBytes(r.FailureLog), "");
    EXPECT_EQ(Output(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}), QString());
    // The form has its own texts again.
    EXPECT_EQ(dynamic_cast<TKPText *>(engine.Pages(0)->Child(0))->Text(), "-");
}
