// A batch job: the batch run of a form together with every decision about where its pages
// go, made once for the batch window, the command-line tool and the benchmarks alike:
// - the picture check before a run (pictures that cannot be drawn would be missing from
//   every page);
// - the destination: one PDF file that holds every group of the run (kept open across the
//   groups' print jobs and completed at the end), a print queue of the spooler, or the
//   program's current printer;
// - the calibration a PDF is laid out with, and whether the pages print their background;
// - the log folder (DefaultBatchLogFolder unless set; its parents are made at the start);
// - a run to a print queue paced on it (TJobPacer): at most MaxJobs of its jobs unfinished,
//   a stop that cancels what has not started and waits for the job printing in steps of
//   the run's timer, so whoever drives the timer is never held up by the queue.
// The printers and the pacing come from the front end's print pipeline through
// IBatchBackends, the job's back-end factory port; the run prints through the job's own
// printer, never through the window that shows it.
#pragma once
#include "SplitFile/BatchRun.h"
#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/JobPacing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

class TContinuingBackend;
class TKPEngine;
class TPrinterBackend;

// Where a batch's pages go.
struct TBatchDestination {
    enum TKind { bdCurrentPrinter, bdPdf, bdQueue };
    TKind Kind = bdCurrentPrinter;
    std::string Pdf;         // the file of bdPdf
    std::string Queue;       // the queue of bdQueue; empty: the spooler's default printer
    std::string Calibration; // bdPdf: the queue whose calibration lays the pages out (none
                             // when empty); a queue's printer takes its own

    static TBatchDestination ToPdf(std::string path, std::string calibration = {}) {
        return {bdPdf, std::move(path), {}, std::move(calibration)};
    }
    static TBatchDestination ToQueue(std::string queue) {
        return {bdQueue, {}, std::move(queue), {}};
    }
};

// A run's jobs paced on the spooler's queue its printer hands them to.
class IBatchPacing {
public:
    virtual ~IBatchPacing() = default;
    virtual TJobPacer &Pacer() = 0;
};

// The back-end factory port: the printers of a batch and the pacing on their queue, as the
// front end's print pipeline makes them.
class IBatchBackends {
public:
    virtual ~IBatchBackends() = default;
    // A printer into the PDF file, laid out with the calibration of the named queue (none
    // when empty). With claim, a second writer of the file is refused from now on; raises
    // when another one writes it now.
    virtual std::unique_ptr<TPrinterBackend>
    PdfPrinter(const std::string &path, const std::string &calibration, bool claim) = 0;
    // A printer of the spooler's queue (the default printer for an empty name).
    virtual std::unique_ptr<TPrinterBackend> QueuePrinter(const std::string &queue) = 0;
    // The program's current printer (not owned); null when there is none.
    virtual TPrinterBackend *CurrentPrinter();
    // Whether the printer writes a PDF file rather than hand its jobs to a queue.
    virtual bool WritesPdf(TPrinterBackend &printer) = 0;
    // Paces the printer's jobs on its queue with at most maxJobs unfinished. While the
    // spooler refuses jobs for having too many, `full` gets the spooler's words: true waits
    // and tries again. Null when the printer reaches no queue of the spooler.
    virtual std::unique_ptr<IBatchPacing> Pacing(TPrinterBackend &printer, int maxJobs,
                                                 std::function<bool(const std::string &)> full) = 0;
    // How long a stop waits for the job printing, and how often the queue is asked
    // (milliseconds).
    virtual int StopWaitMilliseconds() { return 15000; }
    virtual int PollMilliseconds() { return 250; }
};

class TBatchJob {
public:
    // Works on the engine's form (not owned); the backends and the timer outlive the job.
    TBatchJob(TKPEngine &engine, IBatchBackends &backends, IBatchTimer &timer);
    // A run still going is stopped at once; the output is let go.
    ~TBatchJob();
    TBatchJob(const TBatchJob &) = delete;
    TBatchJob &operator=(const TBatchJob &) = delete;

    TBatchRun &Run() { return run_; }
    const TBatchRun &Run() const { return run_; }
    TFormBatchTarget &Target() { return target_; }

    // --- the decisions of the output
    void SetDestination(TBatchDestination destination) { destination_ = std::move(destination); }
    const TBatchDestination &Destination() const { return destination_; }
    // The run's jobs a print queue holds at most (at least 1).
    void SetMaxJobs(int n) { maxJobs_ = n < 1 ? 1 : n; }
    int MaxJobs() const { return maxJobs_; }
    // A run to a printer paces its jobs on this queue instead of the spooler's (a printer
    // the program does not reach through the spooler). Not owned; null: the spooler's.
    void SetPrintQueue(IPrintQueue *queue) { printQueue_ = queue; }
    // The pages print the form's background pictures.
    bool PrintsBackground() const;
    void SetPrintBackground(bool on);
    // A stop of a paced run waits for the job printing in steps of the run's timer rather
    // than at once (a front end with an event loop that must go on meanwhile).
    void SetStopInSteps(bool on) { stopInSteps_ = on; }

    // --- the picture check
    static constexpr const char *kPicturesRefused =
        "Nothing was printed: the form has pictures that cannot be drawn";
    // The pictures of the form that cannot be drawn, one line each.
    std::vector<std::string> PictureProblems() const;
    // Raises kPicturesRefused, with the problems a line each, when there are any.
    void CheckPictures() const;

    // --- the output
    // Makes the output of a whole run now (a PDF claimed and kept open across the groups;
    // a printer's queue paced), so that the front end may ask the queue before the start
    // (a resumed run). Start makes it when it was not made.
    void OpenOutput();
    // Lets the output go (a run's output is let go when the run ends).
    void CloseOutput();
    bool OutputOpen() const { return printer_ != nullptr; }
    // The printer the destination names, as made (null when no output is open).
    TPrinterBackend *BasePrinter() const { return base_; }
    // The run's pages go into one file completed at its end.
    bool IntoOneFile() const { return continuing_ != nullptr; }
    // The pacing of a run to a queue (null otherwise).
    TJobPacer *Pacer() const { return pacer_; }

    // --- the run
    // Starts the run of the range set on Run(): the picture check (not in a dry run), the
    // refusals that need no log, the log folder's parents made, the output made, the
    // pacing attached, and the first group printed. A refusal lets the output go again.
    void Start(bool dryRun);
    // Prints the form once as the group shown fills it, to the destination, outside a run.
    void PrintOnce();

    // The spooler refused a job for having too many (its words): true waits and tries
    // again. Without it the job waits.
    std::function<bool(const std::string &words)> OnSpoolerFull;
    // The output is made and the pacing attached: the run's first group is printed next.
    std::function<void()> OnStarting;
    // The run ended; its output is let go by then.
    std::function<void(const TBatchResult &)> OnFinish;

private:
    void MakeOutput(bool wholeRun);
    void PrintAll();

    TKPEngine &engine_;
    IBatchBackends &backends_;
    TFormBatchTarget target_;
    TBatchRun run_;
    TBatchDestination destination_;
    int maxJobs_ = TJobPacer::kDefaultMaxJobs;
    IPrintQueue *printQueue_ = nullptr;
    bool stopInSteps_ = false;
    bool wholeRun_ = false;

    std::unique_ptr<TPrinterBackend> ownPrinter_;
    TPrinterBackend *base_ = nullptr;    // the destination's printer
    TPrinterBackend *printer_ = nullptr; // where the pages go: base_ or continuing_
    std::unique_ptr<TContinuingBackend> continuing_;
    std::unique_ptr<IBatchPacing> pacing_;
    std::unique_ptr<TJobPacer> ownPacer_; // over printQueue_
    TJobPacer *pacer_ = nullptr;
};

} // namespace pressel
