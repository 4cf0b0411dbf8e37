#include "BatchQueue.h"

#include "Cli.h"
#include "CupsQueue.h"
#include "base/Errors.h"

#include <cstdlib>
#include <set>
#include <stdexcept>

namespace pressel::cli {

namespace {
std::string Records(size_t first, size_t last) {
    return first == last ? "record " + std::to_string(first)
                         : "records " + std::to_string(first) + "-" + std::to_string(last);
}
} // namespace

TBatchQueue::TBatchQueue(TBatchJob &job, const std::string &queue,
                         const std::atomic<bool> &interrupted)
    : job_(job), name_(queue) {
    job.OnSpoolerFull = [this, &interrupted](const std::string &words) {
        if (interrupted)
            return false;
        if (!fullSaid_) {
            Message("the print spooler holds too many jobs (" + words + "): waiting for it");
            // Often because the queue does not print: say why.
            if (std::string text = QueueWaitText(Queue().Name(), Queue().QueueState());
                !text.empty())
                Message(text);
        }
        fullSaid_ = true;
        return true;
    };
}

IPrintQueue &TBatchQueue::Queue() const {
    if (!job_.Pacer())
        throw std::runtime_error("The print queue " + name_ + " cannot be reached");
    return job_.Pacer()->Queue();
}

void TBatchQueue::Attach(TBatchRun &run) {
    run.OnQueueWait = [this](const std::string &text) {
        Message(text.empty() ? "the queue " + name_ + " goes on" : text);
    };
}

size_t TBatchQueue::Resume(TBatchRun &run, const std::string &logFolder, int recordsPerPage) {
    std::string journal = LatestJobJournal(logFolder);
    if (journal.empty())
        throw EFileError("There is no job journal (\"..._作业.txt\") in " + logFolder);
    std::vector<TJournalEntry> all = ReadJobJournal(journal);
    // Groups the run logged already are not logged again; the others' jobs are asked about.
    std::set<size_t> logged, answered;
    std::set<int> known;
    for (const TJournalEntry &e : all) {
        if (e.Job == kJournalLogged)
            logged.insert(e.First);
        if (int id = JobIdOf(e.Job); id > 0 && e.Job[0] != kJournalSubmitting) {
            known.insert(id);
            answered.insert(e.First);
        }
    }
    std::vector<TJournalEntry> entries;
    for (const TJournalEntry &e : all) {
        if (e.Job == kJournalLogged)
            continue;
        if (e.Job.empty() || e.Job[0] != kJournalSubmitting) {
            entries.push_back(e);
            continue;
        }
        // A group whose submission a kill cut short: the queue may have taken its job
        // before the job's own line was written. Its job is one of ours the queue made
        // since, that no line names.
        if (answered.count(e.First) || logged.count(e.First))
            continue;
        const long long since = std::atoll(e.Job.c_str() + 1) - 1;
        for (int id : Queue().JobsMadeSince(since)) {
            if (known.insert(id).second)
                entries.push_back(TJournalEntry{Queue().JobName(id), e.First, e.Last});
        }
    }
    // Up to the last group the queue printed or still holds, or that is logged, every
    // group is accounted for; the groups after it (cancelled or failed) are printed again.
    size_t keep = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        int id = JobIdOf(entries[i].Job);
        TJobStage stage = id > 0 ? Queue().JobState(id).Stage : jsFailed;
        if (stage == jsCompleted || stage == jsWaiting || stage == jsPrinting ||
            logged.count(entries[i].First))
            keep = i + 1;
    }
    std::vector<std::tuple<int, size_t, size_t>> adopted;
    size_t next = 0;
    for (size_t i = 0; i < keep; ++i) {
        if (!logged.count(entries[i].First))
            adopted.emplace_back(JobIdOf(entries[i].Job), entries[i].First, entries[i].Last);
        next = std::max(next, entries[i].First + static_cast<size_t>(recordsPerPage));
    }
    if (entries.empty())
        return 0;
    if (keep == 0)
        next = entries.front().First;
    size_t count = adopted.size();
    Message("resuming from " + journal + ": " + std::to_string(count) +
            " jobs are accounted for from the queue; printing goes on at record " +
            std::to_string(next + 1));
    run.AdoptJobs(std::move(adopted));
    return next + 1;
}

std::string TBatchQueue::LeftText(const TBatchResult &r) {
    std::string cancelled, unfinished;
    for (const TBatchResult::TLeftGroup &g : r.Left) {
        std::string &to = g.Cancelled ? cancelled : unfinished;
        to += (to.empty() ? "" : ", ") + Records(g.First, g.Last) + " (job " + g.Jobs + ")";
    }
    std::string text;
    if (!cancelled.empty())
        text += "cancelled before they printed: " + cancelled;
    if (!unfinished.empty())
        text += std::string(text.empty() ? "" : "; ") +
                "not finished by the queue, so they may still print: " + unfinished;
    if (!text.empty())
        text += "; these are in neither log";
    return text;
}

} // namespace pressel::cli
