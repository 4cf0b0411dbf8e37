// A batch run printed to a queue of the spooler, paced on it: the printer's accepted jobs
// are handed to a TJobPacer over the queue (TCupsQueue), and while the spooler refuses jobs
// for having too many the pacing waits a while and asks the front end whether to go on.
// The batch job (TBatchJob) gets it from the Qt back ends (TQtBatchBackends).
#pragma once
#include "CupsQueue.h"
#include "SplitFile/JobPacing.h"
#include "batchjob/BatchJob.h"

#include <functional>
#include <string>

namespace pressel {

class TQtPrinterBackend;

class TQueuePacing : public IBatchPacing {
public:
    // `full` gets the spooler's words each time it refused a job for having too many
    // (after `wait` let a second pass and the queue's jobs were asked about again): true
    // tries again. `wait` sleeps when not given.
    TQueuePacing(TQtPrinterBackend &printer, const std::string &queue, int maxJobs,
                 std::function<bool(const std::string &words)> full,
                 std::function<void(int milliseconds)> wait = {});
    // The printer no longer reports to this queue.
    ~TQueuePacing() override;
    TQueuePacing(const TQueuePacing &) = delete;
    TQueuePacing &operator=(const TQueuePacing &) = delete;

    TCupsQueue &Queue() { return queue_; }
    TJobPacer &Pacer() override { return pacer_; }

    // How long a stop waits for the job printing (milliseconds): PRESSEL_STOP_WAIT_MS, for
    // tests and slow printers, else 15 s.
    static int StopWaitMilliseconds();

private:
    TQtPrinterBackend &printer_;
    TCupsQueue queue_;
    TJobPacer pacer_;
};

} // namespace pressel
