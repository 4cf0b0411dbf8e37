// batch --printer: the run paced on the print queue, and --resume from a run's job journal.
#pragma once
#include "QueuePacing.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/JobPacing.h"

#include <atomic>
#include <memory>
#include <string>

namespace pressel {
class TQtPrinterBackend;
}

namespace pressel::cli {

class TBatchQueue {
public:
    // Paces the run on the printer's queue with at most maxJobs of its jobs unfinished.
    TBatchQueue(TQtPrinterBackend &printer, const std::string &queue, int maxJobs,
                const std::atomic<bool> &interrupted);
    void Attach(TBatchRun &run);
    // The newest job journal of the folder: its jobs that completed or are still in the
    // queue are waited for and logged by this run (with the failed ones before them); it
    // gives the 1-based record to go on from (0 when the journal names no job).
    size_t Resume(TBatchRun &run, const std::string &logFolder, int recordsPerPage);
    // The groups the run left in neither log, for the closing message.
    static std::string LeftText(const TBatchResult &r);

private:
    TQueuePacing pacing_;
    TCupsQueue &queue_;
    bool fullSaid_ = false;
};

} // namespace pressel::cli
