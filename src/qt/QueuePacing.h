// A batch run printed to a queue of the spooler, paced on it: the printer's accepted jobs
// are handed to a TJobPacer over the queue (TCupsQueue), and while the spooler refuses jobs
// for having too many the front end is asked whether to wait. The command line and the
// batch window both run their printer batches through it.
#pragma once
#include "CupsQueue.h"
#include "SplitFile/JobPacing.h"

#include <functional>
#include <string>

namespace pressel {

class TBatchRun;
class TQtPrinterBackend;

class TQueuePacing {
public:
    // `full` gets the spooler's words each time it refused a job for having too many
    // (after the queue's jobs were asked about again): true waits and tries again.
    TQueuePacing(TQtPrinterBackend &printer, const std::string &queue, int maxJobs,
                 std::function<bool(const std::string &words)> full);
    // The printer no longer reports to this queue.
    ~TQueuePacing();
    TQueuePacing(const TQueuePacing &) = delete;
    TQueuePacing &operator=(const TQueuePacing &) = delete;

    TCupsQueue &Queue() { return queue_; }
    TJobPacer &Pacer() { return pacer_; }
    // The run paces its jobs on this queue.
    void Attach(TBatchRun &run) { AttachPacer(run, pacer_); }

    // How long a stop waits for the job printing (milliseconds): PRESSEL_STOP_WAIT_MS, for
    // tests and slow printers, else 15 s.
    static int StopWaitMilliseconds();
    // Any pacer on a run, with the poll interval and the stop's wait of a printer run.
    static void AttachPacer(TBatchRun &run, TJobPacer &pacer);

private:
    TQtPrinterBackend &printer_;
    TCupsQueue queue_;
    TJobPacer pacer_;
};

} // namespace pressel
