// The batch printing window driven as a user drives it: a GBK data file opened, cut by
// separator or by a ruler selection, items associated with the form's objects, and whole
// runs into a real PDF, checked with poppler and against the logs.
#include "../kpdesigner/DesignerTestSupport.h"

#include "../common/ActionWalk.h"

#include "QtPrinter.h"
#include "SplitFile/BatchOutput.h"
#include "kpclasses/KPEngine.h"
#include "kpcontrols/TKPDisplay.h"
#include "split/Tfrm_print_fail.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <cstdio>
#include <set>

using namespace pressel;
using namespace pressel::test;

namespace {

// Converts a UTF-8 literal into the bytes of code page "936", the code page SetUp installs. Test
// data and the expected log lines then hold the same bytes that the window reads in and writes
// back out.
std::string Gbk(const char *utf8) {
    return CodePage("936").FromUtf8(utf8);
}

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so a
// log the run never wrote compares equal to "".
std::string FileBytes(const std::string &path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// Runs the command through popen and returns everything it wrote to stdout. The exit status is not
// checked, and a command that cannot be started yields an empty string.
std::string Shell(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // fread returns 0 at end of output or on an error, which ends the loop.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Asks pdfinfo for the page count. Its stderr is discarded, so a missing or unreadable PDF gives
// output with no "Pages:" line, and the result is -1.
int PdfPages(const QString &pdf) {
    const std::string info = Shell("pdfinfo '" + pdf.toStdString() + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    // The offset 6 skips the six characters of "Pages:". atoi skips the spaces after them and
    // stops at the newline, so "Pages:          3" gives 3.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A queue that takes jobs into a PDF until job `failAt`, which it refuses.
class FailingPrinter : public TPrinterBackend {
public:
    // Forwards every call to a PDF backend and counts documents at BeginDoc. With failAt 2, the
    // first document is drawn and the second throws before its document begins.
    FailingPrinter(const std::string &pdf, int failAt)
        : inner_(TQtPrinterBackend::ToPdf(pdf)), failAt_(failAt) {}
    std::string PrinterName() const override { return "flaky"; }
    bool HasDeviceMode() override { return inner_->HasDeviceMode(); }
    void SetDeviceMode(const TPrinterDeviceMode &m) override { inner_->SetDeviceMode(m); }
    bool ResetContext() override { return inner_->ResetContext(); }
    void ReadGeometry(int32_t &a, int32_t &b, int32_t &c, int32_t &d) override {
        inner_->ReadGeometry(a, b, c, d);
    }
    TSize PrintableSize() override { return inner_->PrintableSize(); }
    void SetTitle(const std::string &t) override { inner_->SetTitle(t); }
    void BeginDoc() override {
        // The count rises before the comparison, so a later BeginDoc after the failing one would
        // be job 3 and go through.
        if (++jobs_ == failAt_)
            throw std::runtime_error("the printer is out of paper");
        inner_->BeginDoc();
    }
    void EndPage() override { inner_->EndPage(); }
    void NewPage() override { inner_->NewPage(); }
    void EndDoc() override { inner_->EndDoc(); }
    void Abort() override { inner_->Abort(); }
    bool Printing() const override { return inner_->Printing(); }
    TCanvas &Canvas() override { return inner_->Canvas(); }
    void RefreshCanvas() override { inner_->RefreshCanvas(); }

private:
    // Owns the PDF backend that every forwarded call reaches.
    std::unique_ptr<TQtPrinterBackend> inner_;
    int failAt_;
    int jobs_ = 0;
};

// SetUp gives each test a form with two texts, a window whose logs go into the temporary folder,
// and prompts that answer dialogs from queued values. Tests then drive the window only through its
// actions and widgets.
class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The system code page is set before the window exists, so decoding data files does not
        // depend on the locale of the machine running the tests.
        CodePage::SetSystem("936");
        ASSERT_TRUE(dir.isValid());
        // Adds two text objects, Name at top 20 and Code at top 60, both showing "-". Tests later
        // expect "-" back in the first one after a run.
        for (const char *name : {"Name", "Code"}) {
            TKPText *t = engine.Pages(0)->AddText();
            t->SetShowName(name);
            t->SetText("-");
            t->SetWidth(300);
            t->SetTop(name[0] == 'N' ? 20 : 60);
        }
        window = std::make_unique<Tfrm_split>(&engine);
        window->SetPrompts(&prompts);
        // Logs go inside the temporary folder, so each test starts with no earlier logs.
        window->Run().SetLogFolder(Path("logs").toStdString());
        // Every modal dialog is rejected. When the dialog is the failure window, its file name,
        // log text, reasons and reason label are recorded first; a hidden widget is recorded as an
        // empty string, so a test can tell "not shown" apart from "shown".
        prompts.OnExec = [this](QDialog *d) {
            if (auto *f = qobject_cast<Tfrm_print_fail *>(d)) {
                failureShown.push_back(f->Edit_file->text());
                failureText.push_back(f->Memo_log->toPlainText());
                failureReasons.push_back(
                    f->Memo_reasons->isHidden() ? QString() : f->Memo_reasons->toPlainText());
                failureReason.push_back(f->lb_reason->isHidden() ? QString()
                                                                 : f->lb_reason->text());
            }
            return QDialog::Rejected;
        };
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    // Writes the bytes unchanged to data.txt, replacing any earlier contents. The QFile closes
    // when it leaves scope at the end of the function, before the caller opens the file.
    QString WriteData(const std::string &bytes) {
        QFile f(Path("data.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName();
    }
    void Trigger(const char *action) { window->Action(QString::fromLatin1(action))->trigger(); }
    // The name queued in OpenNames is taken by the open action as the user's choice in its file
    // dialog.
    void OpenData(const std::string &bytes) {
        prompts.OpenNames.push_back(WriteData(bytes));
        Trigger("daOpenSource");
    }
    // Selects object row and item row and associates them through the action.
    void Join(int objectRow, int item) {
        window->ListBox_kpo->setCurrentCell(objectRow, 0);
        window->ListBox_data->setCurrentRow(item);
        Trigger("oaJoin");
    }
    // The macro keeps the event loop running, so the run's timers fire; it fails the test after 20
    // seconds.
    void WaitForEnd() { QTRY_VERIFY_WITH_TIMEOUT(!window->Run().Running(), 20000); }
    // Reads the success or failure log of the last run; it is empty when that run wrote no such
    // log.
    std::string Log(bool success) const {
        const TBatchResult &r = window->Run().LastResult();
        return FileBytes(success ? r.SuccessLog : r.FailureLog);
    }
    // Separator "||", Name from item 0 and Code from item 1.
    void SeparatorSetup(const std::string &data) {
        OpenData(data);
        window->PageControl_source->setCurrentIndex(1); // the user picks the tab
        // The separator split is triggered only after the separator tab is made current, as a user
        // would do it.
        Trigger("saSeparatorSplit");
        // Object row 0 is Name and row 1 is Code, which gives the associations "Name=0" and
        // "Code=1".
        Join(0, 0);
        Join(1, 1);
    }

    QTemporaryDir dir;
    TKPEngine engine;
    ScriptedPrompts prompts;
    std::unique_ptr<Tfrm_split> window;
    std::vector<QString> failureShown, failureText, failureReason, failureReasons;
};

// Records end in CR LF, as the logs write them back.
const std::string kCrLf = "\r\n";

// Four records; "bad" has no separator and so forms a one-item group. That makes four groups, of
// which three have two items.
std::string Records() {
    return Gbk("张三||001") + kCrLf + Gbk("李四||002") + kCrLf + "bad" + kCrLf + Gbk("王五||003") +
           kCrLf;
}

} // namespace

TEST_F(BatchWindowTest, EveryActionFollowsTheRunAndTheSplitType) {
    SeparatorSetup(Records());
    window->SetPdfOutput(Path("out.pdf"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ExpectActionsFollow(window->Actions(), window->ActionState(), anIdle);
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("ToolBar_split"));
    ASSERT_NE(bar, nullptr);
    QWidget *start = bar->widgetForAction(window->Action(QStringLiteral("paStart")));
    ASSERT_NE(start, nullptr);
    // The tool bar button is clicked instead of calling trigger(), so the run starts through the
    // widget a user would press.
    QTest::mouseClick(start, Qt::LeftButton);
    // Checked right after the click, with no waiting in between, so the run is still in progress.
    ExpectActionsFollow(window->Actions(), window->ActionState(), anRunning);
    WaitForEnd();
    ExpectActionsFollow(window->Actions(), window->ActionState(), anIdle);
    // The length tab: its items can be deleted and cleared.
    QTabBar *tabs = window->PageControl_source->tabBar();
    // Tab 0 is the length tab; once the run has ended, selecting it adds anLengthSplit to the idle
    // state.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ExpectActionsFollow(window->Actions(), window->ActionState(), anIdle | anLengthSplit);
}

TEST_F(BatchWindowTest, SeparatorRunPrintsEveryGoodGroupIntoOnePdfAndLogsEachRecordOnce) {
    SeparatorSetup(Records());
    EXPECT_TRUE(prompts.Errors.empty());
    // GBK items and the grid show the characters, whatever the locale says.
    ASSERT_EQ(window->ListBox_data->count(), 2);
    // Items are listed as "index: text", decoded from the GBK bytes.
    EXPECT_EQ(window->ListBox_data->item(0)->text(), QStringLiteral("0: 张三"));
    // In the grid, column 2 shows the value filled in and column 1 the item number, as row 1
    // (Code) shows with "1".
    EXPECT_EQ(window->ListBox_kpo->item(0, 2)->text(), QStringLiteral("张三"));
    EXPECT_EQ(window->ListBox_kpo->item(1, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Run().Associations(), (std::vector<std::string>{"Name=0", "Code=1"}));
    EXPECT_FALSE(window->lb_no_fill->isVisibleTo(window.get()));

    // Saving while a two-item group is shown makes two items the rule: "bad" is rejected.
    prompts.SaveNames.push_back({Path("rule"), 1});
    Trigger("saSaveSFT");
    EXPECT_EQ(window->Run().TemplateName(), Path("rule.sft").toStdString());
    // MinItemNumber becomes 2 because the group shown at save time has two items.
    EXPECT_NE(FileBytes(Path("rule.sft").toStdString()).find("MinItemNumber = 2\r\n"),
              std::string::npos);

    window->SetPdfOutput(Path("out.pdf"));
    Trigger("paStart");
    // Checked right after the trigger: while the run is going, Start is disabled and Stop is
    // enabled.
    EXPECT_FALSE(window->Action("paStart")->isEnabled());
    EXPECT_TRUE(window->Action("paStop")->isEnabled());
    WaitForEnd();
    EXPECT_TRUE(window->Action("paStart")->isEnabled());
    EXPECT_EQ(prompts.Infos, (std::vector<QString>{QStringLiteral("打印完毕!")}));
    EXPECT_EQ(Log(true),
              Gbk("张三||001") + kCrLf + Gbk("李四||002") + kCrLf + Gbk("王五||003") + kCrLf);
    EXPECT_EQ(Log(false), "bad" + kCrLf);
    // Four groups were read: the three good ones were printed and "bad" was rejected for having
    // too few items.
    EXPECT_EQ(window->lb_progress->text(), QStringLiteral("打印完毕: 已打印 3 / 4 组，拒绝 1 组"));
    EXPECT_EQ(window->lb_idx->text(), QStringLiteral("4"));
    EXPECT_TRUE(window->lb_failure_log->text().contains(
        QString::fromStdString(window->Run().LastResult().FailureLog)));
    // The failure window showed the failure log.
    ASSERT_EQ(failureShown.size(), 1u);
    EXPECT_EQ(failureShown[0].toStdString(), window->Run().LastResult().FailureLog);
    // The CRs are removed, so the comparison does not depend on the line endings the memo keeps.
    EXPECT_EQ(failureText[0].remove(QLatin1Char('\r')), QStringLiteral("bad\n"));
    // Why: the record number and the reason, from the file beside the failure log.
    EXPECT_TRUE(failureReasons[0].startsWith(QStringLiteral("3\t")))
        << failureReasons[0].toStdString();
    EXPECT_TRUE(window->lb_failure_log->text().contains(
        QString::fromStdString(window->Run().LastResult().ReasonsLog)));

    // There are three pages for the three printed groups, and the rejected record never reaches
    // the PDF.
    ASSERT_EQ(PdfPages(Path("out.pdf")), 3);
    const std::string text = Shell("pdftotext '" + Path("out.pdf").toStdString() + "' -");
    for (const char *want : {"张三", "001", "李四", "王五", "003"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    EXPECT_EQ(text.find("bad"), std::string::npos);
}

TEST_F(BatchWindowTest, LengthItemsFromARulerSelectionAndADryRun) {
    OpenData(Gbk("张三001") + kCrLf + Gbk("李四002") + kCrLf);
    EXPECT_EQ(window->RichEdit_ruler->text(), QStringLiteral("张三001"));
    // The two characters on screen are four bytes of the record.
    window->RichEdit_ruler->setSelection(0, 2);
    Trigger("saSetSplit");
    window->RichEdit_ruler->setSelection(2, 3);
    Trigger("saSetSplit");
    EXPECT_EQ(window->Run().Rule().Starts, (std::vector<std::string>{"0", "4"}));
    EXPECT_EQ(window->Run().Rule().Lengths, (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(window->ListBox_data->item(1)->text(), QStringLiteral("1: 001"));
    Join(0, 0);
    Join(1, 1);
    // Making associations marks the template as modified.
    EXPECT_TRUE(window->Run().TemplateModified());

    // Clicking an item selects its span in the ruler.
    QTest::mouseClick(window->ListBox_data->viewport(), Qt::LeftButton, {},
                      window->ListBox_data->visualItemRect(window->ListBox_data->item(1)).center());
    EXPECT_EQ(window->RichEdit_ruler->selectedText(), QStringLiteral("001"));

    window->SetPdfOutput(Path("dry.pdf"));
    // Preview is a dry run: both logs are written, but no PDF is created.
    Trigger("paPreview");
    WaitForEnd();
    EXPECT_EQ(Log(true), Gbk("张三001") + kCrLf + Gbk("李四002") + kCrLf);
    EXPECT_EQ(Log(false), "");
    EXPECT_FALSE(QFile::exists(Path("dry.pdf")));
    // Child 0 is the Name text added first in SetUp; after the run it shows "-" again.
    EXPECT_EQ(static_cast<TKPText *>(engine.Pages(0)->Child(0))->Text(),
              "-"); // the form's own text is back after the run
    EXPECT_EQ(window->lb_progress->text(), QStringLiteral("打印完毕: 已预览 2 / 2 组，拒绝 0 组"));
}

TEST_F(BatchWindowTest, AStopAndARestartFromARecordNumber) {
    std::string data;
    for (int i = 1; i <= 6; ++i)
        data += "R" + std::to_string(i) + "||" + std::to_string(100 + i) + kCrLf;
    SeparatorSetup(data);
    window->SetPdfOutput(Path("first.pdf"));
    // A long interval makes the run wait after its first group. Right after the trigger, one group
    // is already printed, as the next check shows.
    window->SpinEdit_interval->setValue(100000); // the second group waits
    Trigger("paStart");
    ASSERT_TRUE(window->Run().Running());
    EXPECT_EQ(window->lb_progress->text(),
              QStringLiteral("已打印 1 / 6 组，拒绝 0 组，当前记录 1"));
    // Stopping while the run waits still reports the finish once, and the status names record 2 as
    // the point to restart from.
    Trigger("paStop");
    EXPECT_FALSE(window->Run().Running());
    EXPECT_EQ(prompts.Infos, (std::vector<QString>{QStringLiteral("打印完毕!")}));
    EXPECT_EQ(window->lb_progress->text(),
              QStringLiteral("已停止: 已打印 1 / 6 组，拒绝 0 组；可从第 2 条记录开始继续打印"));
    EXPECT_EQ(PdfPages(Path("first.pdf")), 1);
    // The first run's success log is kept, so it can be joined with the second run's log below.
    std::vector<std::string> logs = {window->Run().LastResult().SuccessLog};

    window->SpinEdit_start->setValue(2);
    // Start 2 and stop 4 are both inclusive: three groups, so three pages.
    window->SpinEdit_stop->setValue(4); // groups at 2, 3 and 4
    window->SpinEdit_interval->setValue(50);
    window->SetPdfOutput(Path("second.pdf"));
    Trigger("paStart");
    WaitForEnd();
    logs.push_back(window->Run().LastResult().SuccessLog);
    // Joined, the two runs' logs cover R1 to R4 with no record logged twice.
    EXPECT_NE(logs[0], logs[1]); // every run has logs of its own
    EXPECT_EQ(PdfPages(Path("second.pdf")), 3);
    std::string printed;
    for (const std::string &log : logs)
        printed += FileBytes(log);
    EXPECT_EQ(printed, "R1||101\r\nR2||102\r\nR3||103\r\nR4||104\r\n");
    // grep -c counts the lines of extracted text that contain R: one for each of the three groups.
    EXPECT_EQ(Shell("pdftotext '" + Path("second.pdf").toStdString() + "' - | grep -c R"), "3\n");
}

// The designer shows the same form beside the window: it follows every group the window
// fills, once at the end of a run, and keeps following when the window goes.
TEST_F(BatchWindowTest, ADisplayBesideTheWindowFollowsTheFilledForm) {
    // The display draws the same engine the window fills. grab() paints it, which clears its stale
    // flag before each check.
    TKPDisplay beside;
    beside.SetFormEngine(&engine);
    beside.resize(300, 300);
    SeparatorSetup(Records());
    beside.grab();
    ASSERT_FALSE(beside.Logic().ImageStale());
    // Moving to the next record refills the form, and the display marks its image as stale.
    Trigger("daNext");
    EXPECT_TRUE(beside.Logic().ImageStale());

    beside.grab();
    window->SetPdfOutput(Path("beside.pdf"));
    Trigger("paStart");
    WaitForEnd();
    // After the run, the engine holds no changes back, and the display has been told the form
    // changed.
    EXPECT_FALSE(engine.ChangesHeld());
    EXPECT_TRUE(beside.Logic().ImageStale());

    // Destroying the window leaves the display still registered with the engine.
    window.reset();
    EXPECT_TRUE(engine.HasDisplayListener(&beside.Logic()));
}

TEST_F(BatchWindowTest, APrinterThatFailsMidRunStopsWithTheRecordAndTheReason) {
    SeparatorSetup(Records());
    // With failAt 2, the second group's BeginDoc throws. Record 1 is logged as printed and record
    // 2 as failed, while records 3 and 4 appear in neither log.
    FailingPrinter printer(Path("queue.pdf").toStdString(), 2);
    TScopedPrinterBackend installed(&printer);
    // An empty output selects the installed backend, which is why its name "flaky" appears in the
    // label.
    window->SetPdfOutput(QString()); // the program's current printer
    EXPECT_EQ(window->lb_output->text(), QStringLiteral("打印机: flaky"));
    Trigger("paStart");
    WaitForEnd();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_NE(prompts.Errors[0].indexOf(QStringLiteral("out of paper")), -1);
    EXPECT_EQ(Log(true), Gbk("张三||001") + kCrLf);
    EXPECT_EQ(Log(false), Gbk("李四||002") + kCrLf);
    ASSERT_EQ(failureReason.size(), 1u);
    // The reason label starts with the record the run stopped at, here record 2.
    EXPECT_TRUE(failureReason[0].startsWith(QStringLiteral("第 2 条记录: ")));
    EXPECT_EQ(failureText[0].remove(QLatin1Char('\r')), QStringLiteral("李四||002\n"));
    EXPECT_TRUE(
        window->lb_progress->text().startsWith(QStringLiteral("打印出错，停止于第 2 条记录")));
    // A failed run gives the form its own texts back as well.
    EXPECT_EQ(static_cast<TKPText *>(engine.Pages(0)->Child(0))->Text(), "-");
}

TEST_F(BatchWindowTest, ClosingDuringARunAsksAndGoesOnStopsOrEndsCleanly) {
    std::string data;
    for (int i = 1; i <= 4; ++i)
        data += "R" + std::to_string(i) + "||" + std::to_string(i) + kCrLf;
    SeparatorSetup(data);
    window->SetPdfOutput(Path("a.pdf"));
    window->show();
    window->SpinEdit_interval->setValue(50);
    Trigger("paStart");
    // No: the window goes, the run goes on to its end.
    prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::No};
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The save question comes before the stop question.
    EXPECT_EQ(prompts.Questions, (std::vector<QString>{QStringLiteral("是否保存修改到untitled"),
                                                       QStringLiteral("是否停止批打印?")}));
    WaitForEnd();
    // All four records are printed even though the window was closed.
    EXPECT_EQ(PdfPages(Path("a.pdf")), 4);
    EXPECT_EQ(Log(true), data);

    // Cancel keeps it open and running; Yes stops the run and closes.
    window->show();
    // The long interval again holds the run after its first group, so the close below happens
    // mid-run.
    window->SpinEdit_interval->setValue(100000);
    window->SetPdfOutput(Path("b.pdf"));
    // The previous log's path and contents are kept, because a run in the same second reuses that
    // log.
    const std::string lastLog = window->Run().LastResult().SuccessLog;
    const std::string lastLogged = Log(true);
    Trigger("paStart");
    prompts.Questions.clear();
    // Cancel on the stop question keeps the window open and the run going.
    prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::Cancel};
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Run().Running());
    // Yes stops the run after its one printed group and closes the window.
    prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::Yes};
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Run().Running());
    EXPECT_EQ(PdfPages(Path("b.pdf")), 1);
    // A run started in the same second as the last one goes on in its log.
    const bool sameLog = window->Run().LastResult().SuccessLog == lastLog;
    EXPECT_EQ(Log(true), (sameLog ? lastLogged : std::string()) + "R1||1\r\n");

    // The program ends during a run: the PDF is completed and what it holds is logged.
    window->SetPdfOutput(Path("c.pdf"));
    Trigger("paStart");
    // The success log's path is taken while the run is going. before is the size it has so far,
    // which may include an earlier run's lines.
    const std::string success = window->Run().SuccessLogPath();
    const size_t before = FileBytes(success).size();
    // Destroying the window mid-run finishes the PDF with its one page and appends R1 to the
    // success log.
    window.reset();
    EXPECT_EQ(PdfPages(Path("c.pdf")), 1);
    EXPECT_EQ(FileBytes(success).substr(before), "R1||1\r\n");
}

TEST_F(BatchWindowTest, NavigationFindJumpAndTheMessagesOfBadInput) {
    // With no data opened, both Next and Start report an empty source file.
    Trigger("daNext");
    EXPECT_EQ(prompts.Errors, (std::vector<QString>{QStringLiteral("源文件为空!")}));
    prompts.Errors.clear();
    Trigger("paStart");
    EXPECT_EQ(prompts.Errors, (std::vector<QString>{QStringLiteral("源文件为空!")}));
    prompts.Errors.clear();

    SeparatorSetup(Records());
    Trigger("daLast");
    EXPECT_EQ(window->lb_dataidx->text(), QStringLiteral("4"));
    // Each jump consumes one input: " x1 " is not a number, 9 lies beyond the four records, and 2
    // is accepted.
    prompts.Inputs = {
        {true, QStringLiteral(" x1 ")}, {true, QStringLiteral("9")}, {true, QStringLiteral("2")}};
    Trigger("daJumpTo");
    Trigger("daJumpTo");
    EXPECT_EQ(prompts.Errors, (std::vector<QString>{QStringLiteral("请输入数字!"),
                                                    QStringLiteral("记录超出了文件范围!")}));
    Trigger("daJumpTo");
    EXPECT_EQ(window->lb_dataidx->text(), QStringLiteral("2"));

    // Find through its dialog: GBK text, downwards, then F3 finds nothing further.
    Trigger("daFind");
    ASSERT_TRUE(window->FindDialog);
    window->FindEdit->setText(QStringLiteral("王五"));
    // Return searches downwards from record 2 and finds the text in record 4, selecting it in the
    // ruler.
    QTest::keyClick(window->FindEdit, Qt::Key_Return);
    EXPECT_EQ(window->lb_dataidx->text(), QStringLiteral("4"));
    EXPECT_EQ(window->RichEdit_ruler->selectedText(), QStringLiteral("王五"));
    // Find Next from record 4 finds nothing further and reports it as information.
    Trigger("daFindNext");
    EXPECT_EQ(prompts.Infos, (std::vector<QString>{QStringLiteral("没有找到匹配的字符串")}));

    // A template made for another form: its names are marked before any run.
    QFile sft(Path("other.sft"));
    ASSERT_TRUE(sft.open(QIODevice::WriteOnly));
    // ObjectIndex names the object Gone, which the form does not have.
    sft.write("RecordsPerPage = 1\r\nSplitType = stSeparator\r\nSplitSeparator = ||\r\n"
              "MinItemNumber = 0\r\n\r\nObjectIndex = Gone=0\r\n");
    sft.close();
    // This No answers the save-changes question asked before the template is opened.
    prompts.Confirms = {TDesignerPrompts::No};
    prompts.OpenNames.push_back(Path("other.sft"));
    Trigger("saOpenSFT");
    // Three rows: Name, Code and the unknown Gone, which is marked in column 3.
    ASSERT_EQ(window->ListBox_kpo->rowCount(), 3);
    EXPECT_EQ(window->ListBox_kpo->item(2, 0)->text(), QStringLiteral("Gone"));
    EXPECT_EQ(window->ListBox_kpo->item(2, 3)->text(), QStringLiteral("表单中没有此对象"));
    EXPECT_TRUE(window->lb_no_fill->isVisibleTo(window.get()));
    prompts.Errors.clear();
    // Start is refused with one error while an association names an object the form lacks.
    Trigger("paStart");
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_FALSE(window->Run().Running());
}

TEST_F(DesignerWindowTest, BatchPrintOpensTheBatchWindowOnTheDesignersForm) {
    auto w = MakeWindow();
    // There is no batch window until the action is first triggered; after a hide, triggering it
    // again shows the window.
    EXPECT_EQ(w->BatchWindow(), nullptr);
    w->Action("faBatchPrint")->trigger();
    ASSERT_NE(w->BatchWindow(), nullptr);
    EXPECT_TRUE(w->BatchWindow()->isVisible());
    EXPECT_TRUE(w->BatchWindow()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->BatchWindow()->windowTitle(), QStringLiteral("批量打印"));
    w->BatchWindow()->hide();
    w->Action("faBatchPrint")->trigger();
    EXPECT_TRUE(w->BatchWindow()->isVisible());
    // Closing the designer closes the batch window, which asks about its template first.
    w->BatchWindow()->Run().MarkTemplateModified();
    prompts.Confirms = {TDesignerPrompts::Cancel};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->BatchWindow()->isVisible());
    prompts.Confirms = {TDesignerPrompts::No};
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompts.Questions.back(), QStringLiteral("是否保存修改到untitled"));
}

TEST_F(DesignerWindowTest, TheDataEncodingChosenInTheBatchWindowIsKept) {
    TStringList s;
    s.Lines = {"register=N", "dataencoding=UTF-8"};
    SaveSettingsFile(s, ProgramFile("designer.dat"));
    auto w = MakeWindow();
    w->Action("faBatchPrint")->trigger();
    // The encoding read from designer.dat preselects the combo box; choosing index 2 leads the
    // close to store "gb18030".
    EXPECT_EQ(w->BatchWindow()->ComboBox_encoding->currentText(), QStringLiteral("UTF-8"));
    w->BatchWindow()->ComboBox_encoding->setCurrentIndex(2);
    prompts.Confirms = {TDesignerPrompts::No};
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_EQ(ReadSettings().Value("dataencoding"), "gb18030");
}

TEST_F(BatchWindowTest, BadDataFilesAndTemplatesGiveTheirMessagesAndChangeNothing) {
    const QString missing = Path("no such.txt");
    prompts.OpenNames.push_back(missing);
    Trigger("daOpenSource");
    ASSERT_EQ(prompts.Errors.size(), 1u);
    // The message begins with the missing path, and the status bar still says that no data source
    // is open.
    EXPECT_TRUE(prompts.Errors[0].startsWith(QStringLiteral("Cannot open file ") + missing));
    EXPECT_EQ(window->StatusBar_data_src->findChild<QLabel *>()->text(),
              QStringLiteral("没有打开数据源"));

    SeparatorSetup(Records());
    prompts.Errors.clear();
    // An empty file opened after good data reports the error and leaves the items and the ruler
    // empty.
    OpenData(""); // an empty file
    EXPECT_EQ(prompts.Errors, (std::vector<QString>{QStringLiteral("源文件为空!")}));
    EXPECT_EQ(window->ListBox_data->count(), 0);
    EXPECT_EQ(window->RichEdit_ruler->text(), QString());

    auto writeTemplate = [&](const char *name, const char *text) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // A number that is not one: the rule stays, the name shows, the template stays modified.
    prompts.Errors.clear();
    prompts.Confirms = {TDesignerPrompts::No};
    // "3x" is not a number; the separator "||" from SeparatorSetup remains in the rule.
    prompts.OpenNames.push_back(writeTemplate("bad.sft", "RecordsPerPage = 3x\r\n"));
    Trigger("saOpenSFT");
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_EQ(window->Run().Rule().SplitSeparator, "||");
    EXPECT_EQ(window->StatusPanel[1]->text(), Path("bad.sft"));
    EXPECT_TRUE(window->Run().TemplateModified());

    // An invalid template: its values are taken over all the same.
    prompts.Errors.clear();
    prompts.Confirms = {TDesignerPrompts::No};
    prompts.OpenNames.push_back(writeTemplate(
        "invalid.sft", "RecordsPerPage = 2\r\nSplitType = stSeparator\r\nSplitSeparator = ;\r\n"));
    Trigger("saOpenSFT");
    EXPECT_EQ(prompts.Errors, (std::vector<QString>{QStringLiteral("Invalid file format!")}));
    EXPECT_EQ(window->Edit_separator->text(), QStringLiteral(";"));
    EXPECT_EQ(window->SpinEdit_records->value(), 2);
    EXPECT_EQ(window->PageControl_source->currentIndex(), 1);
    EXPECT_FALSE(window->Run().TemplateModified());

    // A template that cannot be written keeps nothing from being asked again.
    prompts.Errors.clear();
    // The folder does not exist, so the save fails with "Save error!".
    prompts.SaveNames.push_back({Path("no/such/folder/t.sft"), 1});
    Trigger("saSaveSFTas");
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].startsWith(QStringLiteral("Save error!")));
}

TEST_F(BatchWindowTest, AUtf8DataFileIsFoundAndARecordGbkCannotHoldIsShown) {
    // "王五" in UTF-8, then a record with a character GBK lacks.
    SeparatorSetup("\xE7\x8E\x8B\xE4\xBA\x94||7\r\nx\xF0\x9F\x98\x80||8\r\n");
    // The encoding is detected as UTF-8 from the file's bytes.
    EXPECT_EQ(window->lb_encoding->text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(window->ListBox_kpo->item(0, 2)->text(), QStringLiteral("王五"));
    EXPECT_TRUE(window->lb_group_problem->isHidden());
    // Moving to record 2 shows the problem label, whose text mentions record 2.
    Trigger("daNext");
    EXPECT_FALSE(window->lb_group_problem->isHidden());
    EXPECT_NE(window->lb_group_problem->text().indexOf(QStringLiteral("2")), -1);
    // Read as GBK instead, the first record is no longer the two characters.
    window->ComboBox_encoding->setCurrentIndex(1);
    Trigger("daFirst");
    EXPECT_EQ(window->lb_encoding->text(), QStringLiteral("GBK"));
    EXPECT_NE(window->ListBox_kpo->item(0, 2)->text(), QStringLiteral("王五"));
}

TEST_F(BatchWindowTest, ReprintFailuresOpensTheLastRunsFailureLogAsTheData) {
    SeparatorSetup(Records());
    prompts.SaveNames.push_back({Path("rule"), 1});
    Trigger("saSaveSFT"); // two items a group: "bad" is rejected
    EXPECT_FALSE(window->Button_reprint->isEnabled()) << "no run yet";
    // Starting at 2 still includes record 3, "bad", so the preview rejects a group and records a
    // failure.
    window->SpinEdit_start->setValue(2);
    Trigger("paPreview"); // a dry run
    WaitForEnd();
    ASSERT_TRUE(window->Run().LastResult().FailureSeen);
    ASSERT_TRUE(window->Button_reprint->isEnabled());
    // The button opens the failure log as the data, with its single line "bad", and resets the
    // start record to 1.
    QTest::mouseClick(window->Button_reprint, Qt::LeftButton);
    EXPECT_TRUE(prompts.Errors.empty());
    EXPECT_EQ(window->Run().DataFileName(), window->Run().LastResult().FailureLog);
    ASSERT_EQ(window->Run().DataLines().Count(), 1u);
    EXPECT_EQ(window->Run().DataLines()[0], "bad");
    EXPECT_EQ(window->SpinEdit_start->value(), 1);
}
