#include "batchjob/BatchJob.h"

#include "SplitFile/BatchOutput.h"
#include "kpclasses/DrawProblems.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "kpclasses/Print.h"

#include <filesystem>
#include <stdexcept>

namespace pressel {

TPrinterBackend *IBatchBackends::CurrentPrinter() {
    return TPrinterBackend::Current();
}

TBatchJob::TBatchJob(TKPEngine &engine, IBatchBackends &backends, IBatchTimer &timer)
    : engine_(engine), backends_(backends), target_(engine, [this] { PrintAll(); }),
      run_(target_, timer) {
    run_.SetLogFolder(DefaultBatchLogFolder());
    run_.OnFinish = [this](const TBatchResult &r) {
        CloseOutput();
        if (OnFinish)
            OnFinish(r);
    };
}

TBatchJob::~TBatchJob() {
    OnFinish = nullptr;
    if (run_.Running()) {
        try {
            run_.StopNow();
        } catch (const std::exception &) {
            // Nobody is left to tell; the logs say what was printed.
        }
    }
    run_.OnFinish = nullptr;
    CloseOutput();
}

bool TBatchJob::PrintsBackground() const {
    return HasOption(engine_.PaintOptions(), kpPrintBackground);
}

void TBatchJob::SetPrintBackground(bool on) {
    const TkpPaintOptions bit = 1u << kpPrintBackground;
    const TkpPaintOptions opts = engine_.PaintOptions();
    engine_.SetPaintOptions(static_cast<TkpPaintOptions>(on ? opts | bit : opts & ~bit));
}

std::vector<std::string> TBatchJob::PictureProblems() const {
    return pressel::PictureProblems(engine_);
}

void TBatchJob::CheckPictures() const {
    std::vector<std::string> problems = PictureProblems();
    if (problems.empty())
        return;
    std::string text = kPicturesRefused;
    for (const std::string &p : problems)
        text += "\n" + p;
    throw std::runtime_error(text);
}

// The printer of a print or a run: a run into a PDF keeps one document open across its
// groups and completes it at its end, as the run's target asks; a run to a printer's
// queue is paced on it.
void TBatchJob::MakeOutput(bool wholeRun) {
    CloseOutput();
    bool pdf = false;
    switch (destination_.Kind) {
    case TBatchDestination::bdPdf:
        // A second writer of the file is refused before any log.
        ownPrinter_ = backends_.PdfPrinter(destination_.Pdf, destination_.Calibration, wholeRun);
        base_ = ownPrinter_.get();
        pdf = true;
        break;
    case TBatchDestination::bdQueue:
        ownPrinter_ = backends_.QueuePrinter(destination_.Queue);
        base_ = ownPrinter_.get();
        break;
    case TBatchDestination::bdCurrentPrinter:
        if (TPrinterBackend *current = backends_.CurrentPrinter()) {
            base_ = current;
            pdf = backends_.WritesPdf(*current);
        } else {
            ownPrinter_ = backends_.QueuePrinter(std::string());
            base_ = ownPrinter_.get();
        }
        break;
    }
    printer_ = base_;
    wholeRun_ = wholeRun;
    if (!wholeRun)
        return;
    if (pdf) {
        continuing_ = std::make_unique<TContinuingBackend>(*base_);
        printer_ = continuing_.get();
        target_.SetFinishOutput(
            [this] {
                if (continuing_)
                    continuing_->Finish();
            },
            [this] {
                if (continuing_)
                    continuing_->Abandon();
            });
        return;
    }
    if (printQueue_) {
        ownPacer_ = std::make_unique<TJobPacer>(*printQueue_, maxJobs_);
        pacer_ = ownPacer_.get();
    } else {
        try {
            pacing_ = backends_.Pacing(*base_, maxJobs_, [this](const std::string &words) {
                return OnSpoolerFull ? OnSpoolerFull(words) : true;
            });
        } catch (...) {
            CloseOutput();
            throw;
        }
        if (pacing_)
            pacer_ = &pacing_->Pacer();
    }
}

void TBatchJob::OpenOutput() {
    MakeOutput(true);
}

void TBatchJob::CloseOutput() {
    target_.SetFinishOutput(nullptr);
    // The pacing lets go of the printer before it goes.
    run_.SetJobPacer(nullptr);
    pacer_ = nullptr;
    pacing_.reset();
    ownPacer_.reset();
    printer_ = nullptr;
    base_ = nullptr;
    continuing_.reset();
    ownPrinter_.reset();
    wholeRun_ = false;
}

void TBatchJob::PrintAll() {
    if (!printer_)
        throw EPrintError("Error printing page", "Unable to initialize printer");
    try {
        PrintRange(engine_, *printer_, 1, engine_.PreviewPageCount());
    } catch (const EPrintError &e) {
        throw std::runtime_error(e.Describe());
    }
}

void TBatchJob::Start(bool dryRun) {
    if (run_.Running())
        return;
    if (!dryRun)
        CheckPictures();
    run_.CheckStart(); // before an output is claimed
    // The folders above the log folder are made as usual; the log folder itself is made
    // (0700) and checked when the run starts.
    std::error_code ec;
    if (auto parent = std::filesystem::path(run_.LogFolder()).parent_path(); !parent.empty())
        std::filesystem::create_directories(parent, ec);
    if (dryRun)
        CloseOutput();
    else if (!printer_ || !wholeRun_)
        MakeOutput(true);
    if (pacer_ && !dryRun)
        run_.SetJobPacer(pacer_, backends_.PollMilliseconds(), backends_.StopWaitMilliseconds());
    run_.SetStopInSteps(stopInSteps_);
    try {
        if (OnStarting)
            OnStarting();
        run_.Start(dryRun);
    } catch (...) {
        if (!run_.Running())
            CloseOutput();
        throw;
    }
}

void TBatchJob::PrintOnce() {
    if (run_.Running())
        return;
    MakeOutput(false);
    try {
        PrintAll();
    } catch (...) {
        CloseOutput();
        throw;
    }
    CloseOutput();
}

} // namespace pressel
