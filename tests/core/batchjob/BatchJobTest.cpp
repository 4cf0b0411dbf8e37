// The batch job's decisions about a run's output, on recording printers that a fake back
// end hands out: one document for a run into a PDF, a job per group (paced) for a queue,
// the program's current printer taken as it is, the output let go at the run's end, and
// the refusal of a form whose pictures cannot be drawn before anything is claimed or logged.
#include "../SplitFile/SplitTestSupport.h"
#include "../paint/FakeCanvas.h"
#include "batchjob/BatchJob.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Print.h"
#include "text/StringList.h"

#include <filesystem>

using namespace pressel;
using namespace pressel::test;

namespace {

// A printer that logs its documents: "B" a document begun, "N" a new page, "E" ended.
class LogPrinter : public TPrinterBackend {
public:
    // The log and the alive counter are held by reference, so they must outlive the printer. The
    // constructor and destructor keep alive equal to the number of live printers, which each run
    // is expected to bring back to zero.
    LogPrinter(std::string name, std::string &log, int &alive, bool pdf = false)
        : name_(std::move(name)), log_(log), alive_(alive), pdf_(pdf) {
        ++alive_;
    }
    ~LogPrinter() override { --alive_; }
    bool Pdf() const { return pdf_; }
    std::string PrinterName() const override { return name_; }
    bool HasDeviceMode() override { return true; }
    void SetDeviceMode(const TPrinterDeviceMode &) override {}
    bool ResetContext() override { return true; }
    // Reports 600 dots per inch on both axes and no offset.
    void ReadGeometry(int32_t &rx, int32_t &ry, int32_t &ox, int32_t &oy) override {
        rx = ry = 600;
        ox = oy = 0;
    }
    TSize PrintableSize() override { return {4900, 6400}; }
    void SetTitle(const std::string &) override {}
    // Printing() is true from BeginDoc until EndDoc or Abort.
    void BeginDoc() override {
        log_ += "B";
        printing_ = true;
    }
    void EndPage() override {}
    void NewPage() override { log_ += "N"; }
    void EndDoc() override {
        log_ += "E";
        printing_ = false;
    }
    void Abort() override { printing_ = false; }
    bool Printing() const override { return printing_; }
    TCanvas &Canvas() override { return canvas_; }
    void RefreshCanvas() override {}

private:
    std::string name_;
    std::string &log_;
    int &alive_;
    bool pdf_;
    bool printing_ = false;
    FakeCanvas canvas_;
};

// Nothing is ever submitted and every job reports completed, so a pacer over this queue never has
// to wait.
class NoQueue : public IPrintQueue {
public:
    std::vector<int> TakeSubmitted() override { return {}; }
    TJobState JobState(int) override { return {jsCompleted, {}}; }
    TQueueState QueueState() override { return {}; }
    bool Cancel(int) override { return true; }
};

class FakePacing : public IBatchPacing {
public:
    // pacer_ receives queue_ while being built; members are initialized in declaration order, and
    // queue_ is declared first, so the queue already exists.
    explicit FakePacing(int maxJobs) : pacer_(queue_, maxJobs) {}
    TJobPacer &Pacer() override { return pacer_; }

private:
    NoQueue queue_;
    TJobPacer pacer_;
};

// Hands out LogPrinters and says what it was asked for.
class FakeBackends : public IBatchBackends {
public:
    // Every printer handed out appends to this one string, so the letters of several documents run
    // together in order.
    std::string log; // the documents of every printer made
    std::vector<std::string> asked;
    int alive = 0;
    TPrinterBackend *current = nullptr;

    // Each request is recorded as "pdf <path> <cal>", with " claimed" when claim is set. An empty
    // calibration leaves a trailing space, as in "pdf one.pdf ".
    std::unique_ptr<TPrinterBackend> PdfPrinter(const std::string &path, const std::string &cal,
                                                bool claim) override {
        asked.push_back("pdf " + path + " " + cal + (claim ? " claimed" : ""));
        return std::make_unique<LogPrinter>(path, log, alive, true);
    }
    std::unique_ptr<TPrinterBackend> QueuePrinter(const std::string &queue) override {
        asked.push_back("queue " + queue);
        return std::make_unique<LogPrinter>(queue, log, alive);
    }
    TPrinterBackend *CurrentPrinter() override { return current; }
    // Only LogPrinters made as PDF printers count as writing a PDF; any other backend type gives
    // false.
    bool WritesPdf(TPrinterBackend &p) override {
        auto *log = dynamic_cast<LogPrinter *>(&p);
        return log && log->Pdf();
    }
    std::unique_ptr<IBatchPacing> Pacing(TPrinterBackend &printer, int maxJobs,
                                         std::function<bool(const std::string &)>) override {
        // An empty printer name, as for the default queue, gives two spaces: "pacing  3".
        asked.push_back("pacing " + printer.PrinterName() + " " + std::to_string(maxJobs));
        return std::make_unique<FakePacing>(maxJobs);
    }
};

// The interval is ignored and the enabled state only recorded, because Drive steps the run
// directly.
class StepTimer : public IBatchTimer {
public:
    bool enabled = false;
    void SetInterval(int) override {}
    void SetEnabled(bool e) override { enabled = e; }
};

class BatchJobTest : public GbkTest {
protected:
    // job takes references to engine, backends and timer, which are declared before it and so are
    // built first. The page gets one text object named Name. Each data line is split on commas,
    // and column 0 is associated with Name. With three lines, every run has three groups.
    BatchJobTest() : job(engine, backends, timer) {
        TKPText *t = engine.Pages(0)->AddText();
        t->SetShowName("Name");
        t->SetWidth(300);
        TBatchRun &run = job.Run();
        run.SetLogFolder(dir.File("logs"));
        TSplitRule rule;
        rule.SplitType = "stSeparator";
        rule.SplitSeparator = ",";
        run.SetRule(rule);
        run.SetAssociations({"Name=0"});
        run.SetDataLines(TDataLines({"R1", "R2", "R3"}));
        run.SetInterval(0);
    }
    // Steps the run until it stops, capped at 100 steps so a run that never ends fails the test
    // instead of hanging.
    void Drive() {
        for (int i = 0; i < 100 && job.Run().Running(); ++i)
            job.Run().TimerStep();
    }
    // The success log is read from the path the last result names; each finished group's data line
    // is expected there, ended by CRLF.
    std::string Success() const { return ReadFileBytes(job.Run().LastResult().SuccessLog); }

    ScratchDir dir;
    TKPEngine engine;
    FakeBackends backends;
    StepTimer timer;
    TBatchJob job;
};

} // namespace

TEST_F(BatchJobTest, EachDestinationGetsItsPrinterAndTheRunItsDocuments) {
    struct Case {
        const char *what;
        TBatchDestination destination;
        int current; // 0 none, 1 a printer, 2 a PDF printer
        std::vector<std::string> asked;
        std::string documents; // of the run's three groups
    };
    // With three groups, a single document is expected to read B, N, N, E (a new page for each
    // group after the first), and a job per group B, E three times.
    const std::vector<Case> cases = {
        {"a PDF: one document, claimed, with its calibration",
         TBatchDestination::ToPdf("out.pdf", "Epson"),
         0,
         {"pdf out.pdf Epson claimed"},
         "BNNE"},
        {"a queue: a paced job per group",
         TBatchDestination::ToQueue("Laser"),
         0,
         {"queue Laser", "pacing Laser 3"},
         "BEBEBE"},
        {"the current printer, paced", {}, 1, {"pacing current 3"}, "BEBEBE"},
        {"the current printer into a PDF: one document", {}, 2, {}, "BNNE"},
        {"no current printer: the default queue", {}, 0, {"queue ", "pacing  3"}, "BEBEBE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string currentLog;
        int currentAlive = 0;
        // The current printer logs into its own string, so its documents are checked apart from
        // those of printers the back end makes; it lives only for this case's iteration.
        LogPrinter current("current", currentLog, currentAlive, c.current == 2);
        // With no current printer, the default queue is expected to be asked for under an empty
        // name.
        backends.current = c.current ? &current : nullptr;
        backends.asked.clear();
        backends.log.clear();
        job.SetDestination(c.destination);
        job.SetMaxJobs(3);
        // false asks for a real run; the dry run with true is used in the picture test.
        job.Start(false);
        Drive();
        ASSERT_FALSE(job.Run().Running());
        EXPECT_EQ(job.Run().LastResult().End, beDone) << job.Run().LastResult().Message;
        EXPECT_EQ(backends.asked, c.asked);
        EXPECT_EQ(c.current ? currentLog : backends.log, c.documents);
        EXPECT_EQ(Success(), "R1\r\nR2\r\nR3\r\n");
        // The run's end lets the output go.
        EXPECT_FALSE(job.OutputOpen());
        EXPECT_EQ(backends.alive, 0);
        // No pacer is expected to remain once the run has ended.
        EXPECT_EQ(job.Pacer(), nullptr);
    }
}

TEST_F(BatchJobTest, PrintOnceMakesAnUnclaimedOutputForOneDocument) {
    // PrintOnce is expected to ask for the PDF without the claim flag and with an empty
    // calibration, print one document with no new pages, and release the printer.
    job.SetDestination(TBatchDestination::ToPdf("one.pdf"));
    job.PrintOnce();
    EXPECT_EQ(backends.asked, std::vector<std::string>{"pdf one.pdf "});
    EXPECT_EQ(backends.log, "BE");
    EXPECT_EQ(backends.alive, 0);
}

TEST_F(BatchJobTest, PicturesThatCannotBeDrawnRefuseTheRunBeforeAnythingIsClaimed) {
    TKPLogo *logo = engine.Pages(0)->AddLogo();
    // Graphic data that cannot be decoded as a bitmap.
    logo->Picture()->SetGraphic("TBitmap", "not a bitmap");
    job.SetDestination(TBatchDestination::ToPdf("out.pdf"));
    try {
        job.Start(false);
        FAIL() << "the run started";
    } catch (const std::runtime_error &e) {
        const std::string text = e.what();
        // rfind with position 0 can only match at the start, so a result of 0 means the message
        // begins with kPicturesRefused.
        EXPECT_EQ(text.rfind(TBatchJob::kPicturesRefused, 0), 0u) << text;
        EXPECT_NE(text.find("cannot be decoded"), std::string::npos) << text;
    }
    EXPECT_FALSE(job.Run().Running());
    EXPECT_TRUE(backends.asked.empty());
    // No log folder exists, so the refusal came before anything was logged.
    EXPECT_FALSE(std::filesystem::exists(dir.File("logs")));
    // A dry run prints nothing, so the pictures do not matter.
    job.Start(true);
    Drive();
    // All three groups are counted as done even though the logo cannot be drawn.
    EXPECT_EQ(job.Run().LastResult().GroupsDone, 3u);
}
