// A print queue of the spooler as a batch run paces its jobs on it (IPrintQueue): the
// state of each job and of the queue over IPP, cancelling, and handing a file over while
// the spooler refuses jobs for having too many.
#pragma once
#include "SplitFile/JobPacing.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pressel {

class TCupsQueue : public IPrintQueue {
public:
    explicit TCupsQueue(std::string name) : name_(std::move(name)) {}
    // Called by the print pipeline for each job the spooler accepted.
    void NoteSubmitted(int job) {
        submitted_.push_back(job);
        watched_.push_back(job);
    }

    std::vector<int> TakeSubmitted() override;
    TJobState JobState(int id) override;
    TQueueState QueueState() override;
    bool Cancel(int id) override;
    // Asks again about the jobs not yet seen finished, so that a job the spooler forgets
    // soon after it finished (it keeps few when its job limit is low) is still known.
    void Refresh();
    std::string JobName(int id) const override { return name_ + "-" + std::to_string(id); }
    std::string Name() const override { return name_; }
    std::vector<int> JobsMadeSince(long long unixTime) override;

private:
    TJobState AskJobState(int id);
    std::string name_;
    std::vector<int> submitted_;
    std::vector<int> watched_;          // submitted, not yet seen finished
    std::map<int, TJobState> finished_; // as last seen: completed or failed
};

// Hands the file to the queue as one job (cupsPrintFile2) and gives its id. While the
// spooler refuses it for having too many jobs it asks `full` (with the spooler's words),
// which waits a while: true tries again, false gives up. Raises with the spooler's reason.
struct TCupsOption {
    std::string Name, Value;
};
int SubmitToQueue(const std::string &queue, const std::string &file, const std::string &title,
                  const std::vector<TCupsOption> &options,
                  const std::function<bool(const std::string &)> &full);

// The id in a job name as the journal keeps it ("QUEUE-ID"); 0 when there is none.
int JobIdOf(const std::string &jobName);

} // namespace pressel
