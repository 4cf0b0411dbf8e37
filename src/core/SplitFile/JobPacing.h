// A batch run on a print queue: which groups wait for which of the queue's jobs, how many
// jobs may be unfinished at once, and when a group counts as printed (all its jobs
// completed) or failed (a job aborted or cancelled by someone else). The queue is reached
// through IPrintQueue, which the print pipeline's front end implements over the spooler.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace pressel {

enum TJobStage {
    jsWaiting,   // held or pending: nothing of it printed yet
    jsPrinting,  // processing, or stopped while processing
    jsCompleted, // on paper
    jsFailed,    // aborted, or cancelled
    jsUnknown,   // the queue does not know it (any more) or cannot be asked
};

struct TJobState {
    TJobStage Stage = jsUnknown;
    std::string Reasons; // why it failed or waits, as the queue says (empty when none)
};

struct TQueueState {
    bool Stopped = false; // paused, or stopped by a printer error
    bool Error = false;   // the printer reports an error (media-empty, media-jam, offline...)
    std::string Reasons;  // the printer's state reasons and message
};

class IPrintQueue {
public:
    virtual ~IPrintQueue() = default;
    // The jobs the queue accepted since it was last asked (a group may make several).
    virtual std::vector<int> TakeSubmitted() = 0;
    virtual TJobState JobState(int id) = 0;
    virtual TQueueState QueueState() = 0;
    // Cancels a job; false when the queue refused.
    virtual bool Cancel(int id) = 0;
    // "QUEUE-ID", as the queue's own listings name a job.
    virtual std::string JobName(int id) const { return std::to_string(id); }
    virtual std::string Name() const { return {}; }
    // This user's jobs on the queue made at or after the time (seconds since the epoch):
    // a resumed run finds the job of a group whose submission a kill cut short.
    virtual std::vector<int> JobsMadeSince(long long /*unixTime*/) { return {}; }
};

class TJobPacer {
public:
    static constexpr int kDefaultMaxJobs = 4;

    TJobPacer(IPrintQueue &queue, int maxJobs = kDefaultMaxJobs);
    IPrintQueue &Queue() { return queue_; }
    int MaxJobs() const { return maxJobs_; }
    void SetMaxJobs(int n) { maxJobs_ = n < 1 ? 1 : n; }

    // The group (0-based first line, last line) was printed: its jobs are the queue's
    // newly submitted ones. A group that made no job counts as printed at the next Poll.
    // Gives those jobs.
    std::vector<int> Submitted(size_t first, size_t last);
    // Adopts a job already in the queue for a group (a resumed run).
    void Adopt(int job, size_t first, size_t last);

    struct TOutcome {
        size_t First = 0, Last = 0;
        bool Printed = false;
        std::string Reason; // for a failed group
    };
    // Asks the queue about the unfinished jobs; the groups that are now decided, in the
    // order they were submitted.
    std::vector<TOutcome> Poll();

    size_t JobsInFlight() const;
    bool Full() const { return JobsInFlight() >= static_cast<size_t>(maxJobs_); }
    bool Empty() const { return groups_.empty(); }

    struct TLeft {
        size_t First = 0, Last = 0;
        bool Cancelled = false; // cancelled by this run; else it may still be printing
        std::vector<int> Jobs;
    };
    // Stop: cancels the jobs of every group none of whose jobs has started printing;
    // those groups are no longer waited for and are returned.
    std::vector<TLeft> CancelWaiting();
    // The groups still waited for (each with its jobs); they are then dropped.
    std::vector<TLeft> Abandon();

private:
    struct TGroup {
        size_t First = 0, Last = 0;
        std::vector<int> Jobs;
        std::vector<TJobState> States;
    };
    IPrintQueue &queue_;
    int maxJobs_;
    std::vector<TGroup> groups_;
};

// Describes a queue's state for the person waiting: "" when it prints.
std::string QueueWaitText(const std::string &queue, const TQueueState &state);
// The same for the batch window's status, with the run's jobs in the queue (UTF-8):
// "队列中 3 个作业；打印机已暂停".
std::string QueueStatusText(size_t jobs, const TQueueState &state);

} // namespace pressel

namespace pressel {

// A line of a run's job journal: a job of the queue and the group it prints (0-based), or
// a group that is in the success or failure log.
inline constexpr const char *kJournalLogged = "logged";
// Before a group goes to the queue its line is written with "?SECONDS" (the time of the
// submission) as the job: a kill between the queue's accepting the job and the job's own
// line leaves it, and a resumed run asks the queue for the job made since then.
inline constexpr char kJournalSubmitting = '?';
struct TJournalEntry {
    std::string Job; // "QUEUE-ID", kJournalLogged, or kJournalSubmitting and a time
    size_t First = 0, Last = 0;
};
// Reads the journal; raises EFileError when it cannot be read. Lines that are not entries
// (a line cut short by a kill) are passed over.
std::vector<TJournalEntry> ReadJobJournal(const std::string &path);
// The newest journal in the log folder; empty when there is none.
std::string LatestJobJournal(const std::string &folder);

} // namespace pressel
