// The batch job's back ends over the Qt print pipeline (TBatchJob's IBatchBackends): PDF
// files and queues of the spooler through TQtPrinterBackend, and a run's jobs paced on the
// spooler's queue (TQueuePacing). The batch window, pressel-cli and the benchmarks make
// their jobs with it.
#pragma once
#include "batchjob/BatchJob.h"

#include <functional>

namespace pressel {

class TQtBatchBackends : public IBatchBackends {
public:
    std::unique_ptr<TPrinterBackend>
    PdfPrinter(const std::string &path, const std::string &calibration, bool claim) override;
    std::unique_ptr<TPrinterBackend> QueuePrinter(const std::string &queue) override;
    bool WritesPdf(TPrinterBackend &printer) override;
    std::unique_ptr<IBatchPacing> Pacing(TPrinterBackend &printer, int maxJobs,
                                         std::function<bool(const std::string &)> full) override;
    // PRESSEL_STOP_WAIT_MS, else 15 s.
    int StopWaitMilliseconds() override;

    // How the pacing waits while the spooler holds too many jobs: a front end with an
    // event loop lets it run meanwhile. Sleeps when empty.
    std::function<void(int milliseconds)> Wait;
};

} // namespace pressel
