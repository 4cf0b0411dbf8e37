/*
 * Keeps the groups of a batch run that wait on print-queue jobs, asks the queue about those jobs
 * and reports each group as printed or failed, always in the order the groups were submitted. A
 * group is added by Submitted (the jobs the queue took since it was last asked) or by Adopt on a
 * resumed run. Poll, CancelWaiting and Abandon each remove the groups they report. The queue texts
 * for the person waiting and the reading of a run's job journal sit beside it.
 */
#include "SplitFile/JobPacing.h"

#include <algorithm>

namespace pressel {

// maxJobs_ starts at 1 and SetMaxJobs then clamps, so 0 or -3 also give a limit of one job.
TJobPacer::TJobPacer(IPrintQueue &queue, int maxJobs) : queue_(queue), maxJobs_(1) {
    SetMaxJobs(maxJobs);
}

std::vector<int> TJobPacer::Submitted(size_t first, size_t last) {
    TGroup g;
    g.First = first;
    g.Last = last;
    // The group claims every job the queue accepted since the last TakeSubmitted, so calling this
    // once per printed group keeps each group's jobs apart.
    g.Jobs = queue_.TakeSubmitted();
    // With no jobs, States stays empty and all_of over it is true, so Poll decides the group as
    // printed at once.
    g.States.resize(g.Jobs.size(), TJobState{jsWaiting, {}});
    groups_.push_back(g);
    return g.Jobs;
}

// Groups are matched by their first line only; a job for an unknown group opens a new group at the
// end, after all the existing ones.
void TJobPacer::Adopt(int job, size_t first, size_t last) {
    for (TGroup &g : groups_) {
        if (g.First == first) {
            g.Jobs.push_back(job);
            g.States.push_back(TJobState{jsWaiting, {}});
            return;
        }
    }
    groups_.push_back(TGroup{first, last, {job}, {TJobState{jsWaiting, {}}}});
}

size_t TJobPacer::JobsInFlight() const {
    size_t n = 0;
    for (const TGroup &g : groups_)
        for (const TJobState &s : g.States)
            n += s.Stage != jsCompleted && s.Stage != jsFailed;
    return n;
}

std::vector<TJobPacer::TOutcome> TJobPacer::Poll() {
    std::vector<TOutcome> decided;
    for (TGroup &g : groups_) {
        for (size_t k = 0; k < g.Jobs.size(); ++k) {
            TJobStage &stage = g.States[k].Stage;
            if (stage == jsCompleted || stage == jsFailed)
                continue;
            // Completed and failed jobs are never asked again, so their final state and reasons
            // stay as they were first seen.
            TJobState now = queue_.JobState(g.Jobs[k]);
            // A job the queue cannot tell about is asked again at the next poll.
            if (now.Stage != jsUnknown)
                g.States[k] = now;
        }
    }
    // Groups are decided in submission order, so the logs keep the data's order.
    size_t n = 0;
    for (; n < groups_.size(); ++n) {
        const TGroup &g = groups_[n];
        bool finished = std::all_of(g.States.begin(), g.States.end(), [](const TJobState &s) {
            return s.Stage == jsCompleted || s.Stage == jsFailed;
        });
        // Only a leading run of finished groups is decided: with group A still printing and group
        // B behind it done, nothing is returned until A is done, then A and B together.
        if (!finished)
            break;
        TOutcome o{g.First, g.Last, true, {}};
        for (size_t k = 0; k < g.Jobs.size(); ++k) {
            // Only the first failed job is reported; with the default JobName and no reasons the
            // text is "job 12: failed".
            if (g.States[k].Stage == jsFailed) {
                o.Printed = false;
                o.Reason = "job " + queue_.JobName(g.Jobs[k]) + ": " +
                           (g.States[k].Reasons.empty() ? "failed" : g.States[k].Reasons);
                break;
            }
        }
        decided.push_back(std::move(o));
    }
    // Drops exactly the groups just reported, which are the first n.
    groups_.erase(groups_.begin(), groups_.begin() + static_cast<std::ptrdiff_t>(n));
    return decided;
}

std::vector<TJobPacer::TLeft> TJobPacer::CancelWaiting() {
    std::vector<TLeft> cancelled;
    std::vector<TGroup> kept;
    for (TGroup &g : groups_) {
        for (size_t k = 0; k < g.Jobs.size(); ++k)
            if (g.States[k].Stage == jsWaiting || g.States[k].Stage == jsUnknown)
                g.States[k] = queue_.JobState(g.Jobs[k]);
        bool started = std::any_of(g.States.begin(), g.States.end(), [](const TJobState &s) {
            return s.Stage == jsPrinting || s.Stage == jsCompleted;
        });
        bool cancel = !started;
        if (cancel) {
            for (size_t k = 0; k < g.Jobs.size(); ++k)
                if (g.States[k].Stage == jsWaiting && !queue_.Cancel(g.Jobs[k]))
                    cancel = false;
        }
        if (cancel)
            cancelled.push_back(TLeft{g.First, g.Last, true, g.Jobs});
        else
            kept.push_back(std::move(g));
    }
    groups_ = std::move(kept);
    return cancelled;
}

// Leaves the jobs in the queue: each group comes back with Cancelled false, so it may still print.
std::vector<TJobPacer::TLeft> TJobPacer::Abandon() {
    std::vector<TLeft> left;
    for (const TGroup &g : groups_)
        left.push_back(TLeft{g.First, g.Last, false, g.Jobs});
    groups_.clear();
    return left;
}

std::string QueueWaitText(const std::string &queue, const TQueueState &state) {
    if (!state.Stopped && !state.Error)
        return {};
    // Stopped is worded before an error; for queue "A", stopped with reasons "paused", the text is
    // "the queue A is stopped (paused): waiting for it to go on".
    std::string text = "the queue " + queue + (state.Stopped ? " is stopped" : " reports an error");
    if (!state.Reasons.empty())
        text += " (" + state.Reasons + ")";
    return text + ": waiting for it to go on";
}

std::string QueueStatusText(size_t jobs, const TQueueState &state) {
    std::string text = "队列中 " + std::to_string(jobs) + " 个作业";
    // An error is named before a stop, and the reasons are added only when one of them holds.
    if (state.Error)
        text += "；打印机出错";
    else if (state.Stopped)
        text += "；打印机已暂停";
    if ((state.Error || state.Stopped) && !state.Reasons.empty())
        text += " (" + state.Reasons + ")";
    return text;
}

} // namespace pressel

#include "base/Errors.h"

#include <filesystem>
#include <fstream>

namespace pressel {

// Each entry is "JOB<TAB>FIRST-LAST" ending in CR; the numbers are 1-based on disk and 0-based in
// memory, so "Q-7\t3-5" gives Job "Q-7", First 2, Last 4.
std::vector<TJournalEntry> ReadJobJournal(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFileError("Cannot read file \"" + path + "\"");
    std::vector<TJournalEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // A line without its final CR is the unfinished last write of a killed run and is skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        else
            continue; // cut short
        size_t tab = line.find('\t');
        // The dash is looked for only after the tab, so the dash inside a "QUEUE-ID" job name does
        // not split the numbers.
        size_t dash = tab == std::string::npos ? std::string::npos : line.find('-', tab);
        if (dash == std::string::npos)
            continue;
        std::string a = line.substr(tab + 1, dash - tab - 1), b = line.substr(dash + 1);
        if (a.empty() || b.empty() || a.find_first_not_of("0123456789") != std::string::npos ||
            b.find_first_not_of("0123456789") != std::string::npos)
            continue;
        size_t first = std::stoul(a), last = std::stoul(b);
        // A line number of 0 cannot exist on disk, and a range whose end comes before its start is
        // no group.
        if (first < 1 || last < first)
            continue;
        entries.push_back(TJournalEntry{line.substr(0, tab), first - 1, last - 1});
    }
    return entries;
}

std::string LatestJobJournal(const std::string &folder) {
    std::error_code ec;
    std::string best;
    const std::string suffix = "_作业.txt";
    // When the folder cannot be opened, ec is set and the loop runs zero times, so the result is
    // empty.
    for (const auto &e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Stamps sort as text; "-N" of a second run in the same second comes after.
        std::string path = e.path().string();
        auto key = [&](const std::string &p) {
            std::string n = std::filesystem::path(p).filename().string();
            // The first 19 characters hold the time stamp; the name length breaks ties, so "-10"
            // sorts after "-9", and the full path breaks what remains.
            return std::make_pair(n.substr(0, 19), n.size());
        };
        if (best.empty() || key(path) > key(best) || (key(path) == key(best) && path > best))
            best = path;
    }
    return best;
}

} // namespace pressel
