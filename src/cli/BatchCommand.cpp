// batch: a form filled and printed record by record from a data file, with success and
// failure logs, as the batch printing window runs it.
#include "BatchQueue.h"
#include "BatchOptions.h"
#include "Cli.h"

#include "QtBatchBackends.h"
#include "SplitFile/BatchCheck.h"
#include "SplitFile/BatchOutput.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/DataConvert.h"
#include "SplitFile/LoopTimer.h"
#include "SplitFile/SplitErrors.h"
#include "batchjob/BatchJob.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"
#include "text/DataEncoding.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace pressel::cli {

namespace {

// Set by OnInterrupt and read by the run loop's stop test and by TBatchQueue, which holds it by
// reference; TStopSignals clears it when a run begins.
std::atomic<bool> gInterrupted{false};
// The handler only stores the flag; finishing the pages and writing the logs happen in the run
// loop when it next tests the flag.
void OnInterrupt(int) {
    gInterrupted = true;
}

// Ctrl+C, a terminal that closes and a polite kill all end a run the same way: the pages
// made so far are finished and logged, and the resume hint is shown.
class TStopSignals {
public:
    // The flag is cleared first, so a stop left from an earlier run does not end this one at once;
    // each signal's previous action is kept in old_ under the same index.
    TStopSignals() {
        gInterrupted = false;
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        // A stop only sets the flag: a system call it lands in (the flush of a large PDF
        // on a file system that lets it be interrupted) goes on instead of failing, which
        // would throw the whole output away.
        sa.sa_flags = SA_RESTART;
        // With an empty mask no other signal is blocked while the handler runs.
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &sa, &old_[i]);
    }
    // The saved actions come back when the object leaves scope, so after the run a signal again
    // does what it did before, such as ending the program.
    ~TStopSignals() {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &old_[i], nullptr);
    }

private:
    // The order of this array is the index into old_, whose size is taken from it.
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[std::size(kSignals)];
};

// OUT.pdf -> OUT-from-N.pdf: where a resumed run puts its pages, so the first run's
// file is kept.
std::string ResumeName(const std::string &pdf, size_t record) {
    // The last dot counts only after the last slash and not as the first character of the name:
    // out/run.pdf with 12 gives out/run-from-12.pdf, a.b/out gives a.b/out-from-12, and .pdf gives
    // .pdf-from-12.
    size_t slash = pdf.rfind('/');
    size_t dot = pdf.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = pdf.size();
    return pdf.substr(0, dot) + "-from-" + std::to_string(record) + pdf.substr(dot);
}

// status follows symbolic links, so a link to a regular file counts as regular; a path that does
// not exist counts too, as a new file can be made there.
bool IsRegularOrMissing(const std::string &path) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    return !std::filesystem::exists(st) || std::filesystem::is_regular_file(st);
}

// A name of only the listed characters stays as it is; anything else, and the empty string, is put
// in single quotes with each quote written as '\'', so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string &s) {
    bool plain =
        !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
                                          "OPQRSTUVWXYZ0123456789_-./+,=:@%") == std::string::npos;
    if (plain)
        return s;
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Drawn only when stderr is a terminal, and total 0 returns before the division; \r redraws the
// same line: 5 done of 20 fills 40 * 5 / 20 = 10 of the 40 cells.
void Progress(size_t done, size_t total, bool tty) {
    if (!tty || total == 0)
        return;
    int width = 40;
    int filled = static_cast<int>(width * std::min(done, total) / total);
    std::cerr << "\r[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] "
              << std::min(done, total) << "/" << total << std::flush;
}

} // namespace

// The first list holds the options that take a value, the second the flags.
int CmdBatch(int argc, char **argv) {
    Args a =
        Args::Parse(argc, argv, 2,
                    {"template", "pdf", "printer", "start", "stop", "log-dir", "interval",
                     "password", "data-encoding", "calibration", "delimiter", "max-jobs", "resume"},
                    {"dry-run", "strict", "background", "csv", "no-header", "check"});
    // Help returns before the positional arguments are checked, so it works without IN and DATA.
    if (a.help) {
        std::cout
            << "usage: pressel-cli batch IN DATA (--template T.sft | --csv [--no-header] "
               "[--delimiter D] [--template T.sft]) (--pdf OUT | --printer NAME | --dry-run | "
               "--check) [--start N] [--stop M] [--log-dir DIR] [--interval MS] "
               "[--max-jobs J] [--resume LOGDIR] "
               "[--data-encoding auto|gbk|gb18030|utf-8] [--calibration NAME] [--background] "
               "[--strict]\n\n"
               "Fills the text and barcode objects of the form IN from the records of DATA, "
               "cut as the split template T.sft says, and prints the form once for every "
               "group of records from record N (from 1) until the group that starts at or "
               "after record M: all pages into the one PDF file OUT, one print job per group "
               "on the queue NAME, or nothing (--dry-run). Printed records go to the success "
               "log in DIR (default: $PRESSEL_HOME/tmp, else $XDG_DATA_HOME/pressel/tmp) once "
               "they are on paper: for a PDF, once the PDF is complete and in place; for a "
               "queue, once the queue completed the group's job. Every run makes logs of its own, "
               "new "
               "files readable by the user alone, named from its start time and a random part "
               "(yyyy-mm-dd-hh-nn-ss-XXXXXXXX_成功.txt and _失败.txt); a run into a PDF "
               "completes and flushes its logs before the PDF replaces the previous one, and "
               "keeps the previous PDF when they cannot be written. A read-only OUT is "
               "refused unless --force is given; OUT may not be IN, DATA or T.sft. "
               "Groups the template rejects, that "
               "fill no object or whose barcode cannot be encoded go to the failure log, which "
               "holds only their records, so it can be given again as DATA to reprint them; "
               "why each group failed is written beside it, in the file named like it with "
               "\"原因\" before \".txt\", a line \"RECORD<TAB>REASON\" each (RECORD is "
               "\"FIRST-LAST\" for a group of several records).\n\n"
               "DATA may be GBK, GB18030 or UTF-8 (with or without byte-order mark): "
               "--data-encoding says which, or auto (the default): UTF-8 when the bytes are "
               "valid UTF-8, else the document code page, and record by record when the file "
               "mixes the two (said on stderr with the counts). UTF-16 is read when it "
               "starts with its byte-order mark, refused without one. Records are converted "
               "into the document code page before they are cut, so the template's byte "
               "positions count bytes of the document code page; a record with a character "
               "that code page lacks, bytes not valid in its encoding, a NUL byte, or more "
               "than 1 MB (1048576 bytes) is not printed: its group goes to the failure log "
               "with the record and the reason. The logs keep the records as read.\n\n"
               "On a queue at most J of the run's jobs (default 4) are unfinished at once: the "
               "run waits for the queue rather than filling it, and waits while the spooler "
               "says it has too many jobs. A job the queue aborts or someone else cancels "
               "puts its group in the failure log with the queue's reason. While the queue "
               "is stopped or the printer reports an error the run says so and waits. Each "
               "job and its records are written to a journal beside the logs "
               "(\"..._作业.txt\"); --resume LOGDIR reads the newest journal there, asks the "
               "queue which of its jobs completed (they are logged as printed) and goes on "
               "after the last group the queue printed or holds, so no group prints twice.\n\n"
               "Ctrl+C, SIGTERM and SIGHUP stop the run: the PDF is finished with the pages "
               "made so far; a queue's jobs that have not started printing are cancelled and "
               "the one printing is waited for. The summary names the groups in neither log "
               "and says where to start again. A second run on the "
               "same OUT is refused while the first one lasts.\n\n"
               "Exit status: 0 when every group was printed, 3 when the run finished but "
               "some groups were rejected or failed (see the failure log), 1 when the run "
               "failed or was stopped, 2 for wrong usage.\n\n"
            << kBatchCsvHelp << "\n\n"
            << kBatchCheckHelp << "\n\n"
            << kBackgroundHelp << " " << kCalibrationHelp << " " << kStrictHelp << "\n";
        return kExitOk;
    }
    if (a.positional.size() != 2)
        throw UsageError(a.positional.size() < 2 ? "missing argument" : "too many arguments");
    if (!a.Has("template") && !a.Has("csv"))
        throw UsageError("missing --template (or --csv)");
    const bool check = a.Has("check");
    // Each bool adds as 0 or 1, so the sum is 1 only when exactly one output mode is given: --pdf
    // with --check gives 2 and is refused.
    int modes = a.Has("pdf") + a.Has("printer") + a.Has("dry-run") + check;
    if (modes != 1)
        throw UsageError("give one of --pdf OUT, --printer NAME, --dry-run or --check");
    int start = a.GetInt("start", 1);
    int stop = a.GetInt("stop", 10000000);
    int interval = a.GetInt("interval", 0);
    if (start < 1 || stop < 1 || interval < 0)
        throw UsageError("--start and --stop count from 1, --interval is not negative");
    if (a.Has("calibration") && !a.Has("pdf"))
        throw UsageError("--calibration goes with --pdf: a print queue gets its own calibration");
    std::string calibration = CalibrationOption(a);
    int maxJobs = a.GetInt("max-jobs", TJobPacer::kDefaultMaxJobs);
    // Both are refused without --printer, and --max-jobs also below 1; its default comes from
    // TJobPacer.
    if ((a.Has("max-jobs") || a.Has("resume")) && !a.Has("printer"))
        throw UsageError("--max-jobs and --resume go with --printer");
    if (maxJobs < 1)
        throw UsageError("--max-jobs is at least 1");

    TKPEngine engine;
    const std::string &in = a.positional[0];
    // The value and its presence are kept apart: the callback hands the opener the --password text
    // and returns false without the option, true with it even when the text is empty.
    bool hasPassword = a.Has("password");
    std::string password = a.Get("password");
    ReadForm(in, a.Has("strict"), [&](TReadWarnings *skipped) {
        return OpenFormFile(
            engine, in,
            [&](const std::string &, const std::string &, std::string &t) {
                t = password;
                return hasPassword;
            },
            skipped);
    });

    TQtBatchBackends backends;
    TLoopTimer timer;
    // backends and timer are declared before job and so are destroyed after it, which keeps both
    // alive for as long as job lives.
    TBatchJob job(engine, backends, timer);
    // The option can only turn background printing on; a job already set to print in the
    // background keeps it.
    job.SetPrintBackground(job.PrintsBackground() || a.Has("background"));
    // The rectangles of the form as laid out, before a record fills it.
    std::unique_ptr<TCheckLayout> layout;
    if (check)
        layout = std::make_unique<TCheckLayout>(engine);
    // Pictures that cannot be drawn would be missing from every page.
    if (!a.Has("dry-run") && !check) {
        // Only runs that print check this; each problem is reported with the form's name, and any
        // one of them refuses the run before an output is opened or a record read.
        std::vector<std::string> problems = job.PictureProblems();
        for (const std::string &p : problems)
            Message(in + ": " + p);
        if (!problems.empty())
            throw std::runtime_error(TBatchJob::kPicturesRefused);
    }

    const bool toPdf = a.Has("pdf");
    if (toPdf) {
        // The PDF may not be the form, the data file or the template; this is checked before the
        // destination is set.
        RefuseInputAsOutput(a.Get("pdf"), {in, a.positional[1], a.Get("template")});
        job.SetDestination(TBatchDestination::ToPdf(a.Get("pdf"), calibration));
    } else if (a.Has("printer")) {
        job.SetDestination(TBatchDestination::ToQueue(a.Get("printer")));
    }
    job.SetMaxJobs(maxJobs);
    std::unique_ptr<TBatchQueue> queue;
    // Only a queue run gets a TBatchQueue; it shares the interrupt flag with the run loop.
    if (a.Has("printer"))
        queue = std::make_unique<TBatchQueue>(job, a.Get("printer"), gInterrupted);
    if (toPdf || a.Has("printer")) {
        // A second run on the same file is refused here, before anything is logged.
        job.OpenOutput();
        CheckCalibration(job.BasePrinter()->CalibrationName());
    }

    auto encoding = ParseDataEncoding(a.Get("data-encoding", "auto"));
    if (!encoding)
        throw UsageError("unknown --data-encoding \"" + a.Get("data-encoding") +
                         "\" (auto, gbk, gb18030 or utf-8)");
    TBatchRun &run = job.Run();
    run.SetDataEncoding(*encoding);
    run.OpenDataFile(a.positional[1]);
    // Only a file read as a mix of encodings gets the note, with a sample of its lines.
    if (run.DataEncoding() == deMixed)
        Message(MixedEncodingNote(a.positional[1], DataSample(run.DataLines())));
    ConfigureBatchSplit(run, a);
    // A check returns here: no log folder, no queue, no signal handlers and no progress bar; start
    // and stop still limit the groups checked.
    if (check) {
        run.SetStartRecord(start);
        run.SetStopRecord(stop);
        return RunBatchCheck(run, engine, *layout, a);
    }
    // --log-dir wins when both are given; with --resume alone the new logs go into the folder of
    // the run resumed.
    if (a.Has("log-dir") || a.Has("resume"))
        run.SetLogFolder(a.Has("log-dir") ? a.Get("log-dir") : a.Get("resume"));
    if (queue) {
        queue->Attach(run);
        if (a.Has("resume"))
            if (size_t from = queue->Resume(run, a.Get("resume"), run.Rule().RecordsPerPage)) {
                start = static_cast<int>(from);
                if (!run.DataLines().Has(from - 1) || from - 1 >= static_cast<size_t>(stop)) {
                    Message("every group of the data was sent to the queue by the run resumed: "
                            "nothing is left to print (its groups not yet in a log stay out of the "
                            "logs; "
                            "the queue's list shows their jobs)");
                    return kExitOk;
                }
            }
    }
    // Set only now, as a resumed queue run may have moved start.
    run.SetStartRecord(start);
    run.SetStopRecord(stop);
    run.SetInterval(interval);

    const CodePage &cp = CodePage::System();
    for (const std::string &line : run.UnmatchedAssociations())
        Message(a.Get("template") + ": \"" + cp.ToUtf8(line) +
                "\" names no text or barcode object of the form");

    // The progress bar counts to the stop record; only a file shorter than that is counted
    // to its end.
    size_t first = static_cast<size_t>(start - 1);
    // kMaxRecordsPerPage - 1 records past the stop are counted, room for a group begun before it;
    // Has(last - 1) tells whether the data reaches that far.
    size_t last = static_cast<size_t>(stop) + TBatchRun::kMaxRecordsPerPage - 1;
    if (!run.DataLines().Has(last - 1))
        last = run.DataLines().Count();
    bool tty = isatty(2);
    run.OnStep = [&](size_t index) {
        // Both differences are clamped with min so neither goes below zero: with first 2 and last
        // 20, the step at index 4 shows 5 - 2 = 3 of 18.
        Progress(index + 1 - std::min(index + 1, first), last - std::min(last, first), tty);
    };
    run.OnGroupFailed = [&](size_t index, const std::string &reason) {
        // The newline ends the progress bar's line, so the message starts on a line of its own.
        if (tty)
            std::cerr << "\n";
        // A reason about one record of the group names that record already.
        const bool named = reason.rfind("record ", 0) == 0;
        // rfind from position 0 can only match at the start, so named means the reason begins with
        // record; otherwise the failing index is prefixed, counted from 1.
        Message((named ? "" : "record " + std::to_string(index + 1) + ": ") + reason +
                " (the group goes to the failure log)");
    };

    {
        // The handlers are installed only around the run and restored when this block ends, so a
        // stop during the summary below acts as it did before.
        TStopSignals stopSignals;
        job.Start(a.Has("dry-run"));
        // The stop test given to Drive reads the flag the handlers set.
        timer.Drive(run, [] { return gInterrupted.load(); });
    }
    if (tty)
        std::cerr << "\n";

    const TBatchResult &r = run.LastResult();
    bool dry = a.Has("dry-run");
    // A dry run reports its groups as filled, any other run as printed.
    std::cerr << "pressel-cli: " << (dry ? "groups filled: " : "groups printed: ") << r.GroupsDone
              << ", groups rejected: " << r.GroupsRejected << ", groups failed: " << r.GroupsFailed
              << "\n"
              << "pressel-cli: data read as " << DataEncodingName(run.DataEncoding()) << "\n"
              << "pressel-cli: success log: " << r.SuccessLog << "\n"
              << "pressel-cli: failure log: " << r.FailureLog << "\n";
    if (!r.ReasonsLog.empty())
        std::cerr << "pressel-cli: failure reasons: " << r.ReasonsLog << "\n";
    const std::string pdf = a.Get("pdf");
    if (toPdf && r.GroupsDone > 0)
        std::cerr << "pressel-cli: output: " << pdf << " holds records " << r.FirstRecord << " to "
                  << r.LastRecord << "\n";
    // Groups made but held in no file: OutputKept tells whether the logs failed and the old PDF
    // stayed, or the PDF itself could not be completed.
    if (toPdf && r.GroupsLost > 0)
        Message("no record was logged as printed: the " + std::to_string(r.GroupsLost) +
                " groups printed so far are in no file, since " +
                (r.OutputKept ? "the logs could not be written; " + pdf + " was left as it was"
                              : pdf + " could not be completed"));
    if (queue && !r.JobJournal.empty())
        std::cerr << "pressel-cli: job journal: " << r.JobJournal << "\n";
    if (std::string left = TBatchQueue::LeftText(r); !left.empty())
        Message(left);
    // A finished run gives kExitRejected when any group was rejected or failed, else kExitOk;
    // every other end falls through to the hint and kExitFailed.
    if (r.End == beDone)
        return r.GroupsRejected + r.GroupsFailed > 0 ? kExitRejected : kExitOk;

    // Where to start again: after the last group on paper, or at the start when this
    // run's output was lost. A PDF that holds pages is kept: the next run gets a file of
    // its own.
    const bool lost = r.GroupsLost > 0;
    // With --start 5 and the output lost, the hint says 5 again; a run stopped at record 41 says
    // 41.
    size_t resume = lost ? static_cast<size_t>(start) : r.StoppedAtRecord;
    std::string hint =
        lost ? "nothing of this run was kept: start again with --start " + std::to_string(resume)
             : "start again there with --start " + std::to_string(resume);
    // A new --pdf name is suggested only when pages were made and OUT is a regular file or absent:
    // stopped at 41 with --pdf out.pdf, the hint adds --pdf out-from-41.pdf, quoted when needed.
    if (toPdf && r.GroupsDone > 0 && IsRegularOrMissing(pdf))
        hint += " --pdf " + ShellQuoted(ResumeName(pdf, resume));
    // beStopped says only where the run stopped; any other end gives the run's message with the
    // stop record and the hint.
    if (r.End == beStopped)
        Message("stopped at record " + std::to_string(r.StoppedAtRecord) + "; " + hint);
    else
        Message(r.Message + " (the run stopped at record " + std::to_string(r.StoppedAtRecord) +
                "; " + hint + ")");
    return kExitFailed;
}

} // namespace pressel::cli
