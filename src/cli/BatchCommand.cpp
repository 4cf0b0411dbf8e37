// batch: a form filled and printed record by record from a data file, with success and
// failure logs, as the batch printing window runs it.
#include "Cli.h"

#include "QtPrinter.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/LoopTimer.h"
#include "SplitFile/SplitErrors.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace pressel::cli {

namespace {

std::atomic<bool> gInterrupted{false};
void OnInterrupt(int) {
    gInterrupted = true;
}

// Keeps one document open across the print jobs of a run, so that every group's pages
// go into one PDF: a job's end only ends its last page, and the next job's start begins
// a new page of the same document.
class TContinuingBackend : public TPrinterBackend {
public:
    explicit TContinuingBackend(TPrinterBackend &inner) : inner_(inner) {}

    // Ends the document for good (the PDF is written then).
    void Finish() {
        if (open_ && inner_.Printing())
            inner_.EndDoc();
        open_ = false;
    }

    std::string PrinterName() const override { return inner_.PrinterName(); }
    bool HasDeviceMode() override { return inner_.HasDeviceMode(); }
    std::string FailureReason() const override { return inner_.FailureReason(); }
    void SetDeviceMode(const TPrinterDeviceMode &mode) override { inner_.SetDeviceMode(mode); }
    bool ResetContext() override { return inner_.ResetContext(); }
    void ReadGeometry(int32_t &rx, int32_t &ry, int32_t &ox, int32_t &oy) override {
        inner_.ReadGeometry(rx, ry, ox, oy);
    }
    TSize PrintableSize() override { return inner_.PrintableSize(); }
    void SetTitle(const std::string &title) override { inner_.SetTitle(title); }
    void BeginDoc() override {
        if (!open_) {
            inner_.BeginDoc();
            open_ = true;
        } else if (pageEnded_) {
            inner_.NewPage();
            inner_.RefreshCanvas();
        }
        pageEnded_ = false;
        inDoc_ = true;
    }
    void EndPage() override { inner_.EndPage(); }
    void NewPage() override { inner_.NewPage(); }
    void EndDoc() override {
        // The job ends; the document goes on with the next job's pages.
        inner_.EndPage();
        pageEnded_ = true;
        inDoc_ = false;
    }
    void Abort() override {
        // A failed job: the run ends with its error; the pages of the groups printed
        // before it stay in the document.
        if (!pageEnded_)
            inner_.EndPage();
        pageEnded_ = true;
        inDoc_ = false;
    }
    bool Printing() const override { return inDoc_; }
    TCanvas &Canvas() override { return inner_.Canvas(); }
    void RefreshCanvas() override { inner_.RefreshCanvas(); }

private:
    TPrinterBackend &inner_;
    bool open_ = false;      // the inner document has begun
    bool inDoc_ = false;     // a job of the run is printing
    bool pageEnded_ = false; // the last page of the previous job was ended
};

std::string DefaultLogFolder() {
    if (const char *home = std::getenv("PRESSEL_HOME"); home && *home)
        return std::string(home) + "/tmp";
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/pressel/tmp";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/pressel/tmp";
}

void Progress(size_t done, size_t total, bool tty) {
    if (!tty || total == 0)
        return;
    int width = 40;
    int filled = static_cast<int>(width * std::min(done, total) / total);
    std::cerr << "\r[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] "
              << std::min(done, total) << "/" << total << std::flush;
}

} // namespace

int CmdBatch(int argc, char **argv) {
    Args a = Args::Parse(
        argc, argv, 2,
        {"template", "pdf", "printer", "start", "stop", "log-dir", "interval", "password"},
        {"dry-run"});
    if (a.help) {
        std::cout
            << "usage: pressel-cli batch IN DATA --template T.sft (--pdf OUT | --printer NAME "
               "| --dry-run) [--start N] [--stop M] [--log-dir DIR] [--interval MS]\n\n"
               "Fills the text and barcode objects of the form IN from the records of DATA, "
               "cut as the split template T.sft says, and prints the form once for every "
               "group of records from record N (from 1) until the group that starts at or "
               "after record M: all pages into the one PDF file OUT, one print job per group "
               "on the queue NAME, or nothing (--dry-run). Every record ends up in the "
               "success or the failure log in DIR (default: $PRESSEL_HOME/tmp, else "
               "$XDG_DATA_HOME/pressel/tmp).\n";
        return kExitOk;
    }
    if (a.positional.size() != 2)
        throw UsageError(a.positional.size() < 2 ? "missing argument" : "too many arguments");
    if (!a.Has("template"))
        throw UsageError("missing --template");
    int modes = a.Has("pdf") + a.Has("printer") + a.Has("dry-run");
    if (modes != 1)
        throw UsageError("give one of --pdf OUT, --printer NAME or --dry-run");
    int start = a.GetInt("start", 1);
    int stop = a.GetInt("stop", 10000000);
    int interval = a.GetInt("interval", 0);
    if (start < 1 || stop < 1 || interval < 0)
        throw UsageError("--start and --stop count from 1, --interval is not negative");

    TKPEngine engine;
    const std::string &in = a.positional[0];
    bool hasPassword = a.Has("password");
    std::string password = a.Get("password");
    if (OpenFormFile(engine, in, [&](const std::string &, const std::string &, std::string &t) {
            t = password;
            return hasPassword;
        }) != 0)
        throw std::runtime_error("Cannot open " + in + ": unknown file extension \"" +
                                 FileExtension(in) + "\"");

    std::unique_ptr<TQtPrinterBackend> printer;
    std::unique_ptr<TContinuingBackend> continuing;
    TPrinterBackend *backend = nullptr;
    if (a.Has("pdf")) {
        printer = TQtPrinterBackend::ToPdf(a.Get("pdf"));
        continuing = std::make_unique<TContinuingBackend>(*printer);
        backend = continuing.get();
    } else if (a.Has("printer")) {
        printer = TQtPrinterBackend::ToPrinter(a.Get("printer"));
        backend = printer.get();
    }
    TFormBatchTarget target(engine, [&] {
        try {
            PrintRange(engine, *backend, 1, engine.PreviewPageCount());
        } catch (const EPrintError &e) {
            throw std::runtime_error(e.Describe());
        }
    });

    TLoopTimer timer;
    TBatchRun run(target, timer);
    run.OpenDataFile(a.positional[1]);
    run.OpenTemplate(a.Get("template"));
    std::string logDir = a.Has("log-dir") ? a.Get("log-dir") : DefaultLogFolder();
    std::error_code ec;
    std::filesystem::create_directories(logDir, ec);
    run.SetLogFolder(logDir);
    run.SetStartRecord(start);
    run.SetStopRecord(stop);
    run.SetInterval(interval);

    size_t total = run.DataLines().Count();
    size_t first = static_cast<size_t>(start - 1);
    size_t last = std::min<size_t>(total, static_cast<size_t>(stop) + 9);
    bool tty = isatty(2);
    run.OnStep = [&](size_t index) {
        Progress(index + 1 - std::min(index + 1, first), last - std::min(last, first), tty);
    };

    gInterrupted = false;
    auto oldHandler = std::signal(SIGINT, OnInterrupt);
    try {
        run.Start(a.Has("dry-run"));
    } catch (const EBatchError &e) {
        std::signal(SIGINT, oldHandler);
        throw;
    }
    timer.Drive(run, [] { return gInterrupted.load(); });
    std::signal(SIGINT, oldHandler);
    if (tty)
        std::cerr << "\n";

    const TBatchResult &r = run.LastResult();
    bool failed = r.End == beError;
    std::string pdfError;
    if (continuing) {
        try {
            continuing->Finish();
        } catch (const std::exception &e) {
            pdfError = e.what();
        }
        if (pdfError.empty() && !printer->FailureReason().empty() && printer->JobsDone() == 0 &&
            r.GroupsDone > 0)
            pdfError = printer->FailureReason();
    }
    std::cerr << "pressel-cli: " << (a.Has("dry-run") ? "groups filled: " : "groups printed: ")
              << r.GroupsDone << ", groups rejected: " << r.GroupsRejected << "\n"
              << "pressel-cli: success log: " << r.SuccessLog << "\n"
              << "pressel-cli: failure log: " << r.FailureLog << "\n";
    if (continuing && pdfError.empty() && r.GroupsDone > 0)
        std::cerr << "pressel-cli: output: " << a.Get("pdf") << "\n";
    if (r.End == beStopped)
        Message("stopped at record " + std::to_string(r.StoppedAtRecord) +
                "; start again there with --start " + std::to_string(r.StoppedAtRecord));
    if (failed)
        Message(r.Message + " (the run stopped at record " + std::to_string(r.StoppedAtRecord) +
                "; start again there with --start " + std::to_string(r.StoppedAtRecord) + ")");
    if (!pdfError.empty()) {
        Message("Error printing page: the PDF file could not be written: " + pdfError);
        return kExitFailed;
    }
    if (r.End == beStopped)
        return kExitFailed;
    return failed ? kExitFailed : kExitOk;
}

} // namespace pressel::cli
