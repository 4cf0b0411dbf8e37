#include "QueuePacing.h"

#include "QtPrinter.h"
#include "SplitFile/BatchRun.h"

#include <cstdlib>

namespace pressel {

TQueuePacing::TQueuePacing(TQtPrinterBackend &printer, const std::string &queue, int maxJobs,
                           std::function<bool(const std::string &words)> full)
    : printer_(printer), queue_(queue), pacer_(queue_, maxJobs) {
    printer.OnJobSubmitted = [this](int job) { queue_.NoteSubmitted(job); };
    printer.OnSpoolerFull = [this, full = std::move(full)](const std::string &words) {
        queue_.Refresh();
        return full ? full(words) : true;
    };
}

TQueuePacing::~TQueuePacing() {
    printer_.OnJobSubmitted = nullptr;
    printer_.OnSpoolerFull = nullptr;
}

int TQueuePacing::StopWaitMilliseconds() {
    if (const char *s = std::getenv("PRESSEL_STOP_WAIT_MS"))
        return std::atoi(s);
    return 15000;
}

void TQueuePacing::AttachPacer(TBatchRun &run, TJobPacer &pacer) {
    run.SetJobPacer(&pacer, 250, StopWaitMilliseconds());
}

} // namespace pressel
