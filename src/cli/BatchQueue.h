// batch --printer: the run paced on the print queue, and --resume from a run's job journal.
#pragma once
#include "SplitFile/BatchRun.h"
#include "SplitFile/JobPacing.h"
#include "batchjob/BatchJob.h"

#include <atomic>
#include <string>

namespace pressel::cli {

class TBatchQueue {
public:
    // The job's run to the queue: while the spooler holds too many jobs it says so and
    // waits, until interrupted.
    TBatchQueue(TBatchJob &job, const std::string &queue, const std::atomic<bool> &interrupted);
    // The run says when the queue stops and goes on.
    void Attach(TBatchRun &run);
    // The newest job journal of the folder: its jobs that completed or are still in the
    // queue are waited for and logged by this run (with the failed ones before them); it
    // gives the 1-based record to go on from (0 when the journal names no job). The job's
    // output is open.
    size_t Resume(TBatchRun &run, const std::string &logFolder, int recordsPerPage);
    // The groups the run left in neither log, for the closing message.
    static std::string LeftText(const TBatchResult &r);

private:
    IPrintQueue &Queue() const;
    TBatchJob &job_;
    std::string name_;
    bool fullSaid_ = false;
};

} // namespace pressel::cli
