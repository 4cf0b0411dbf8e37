/*
 * Talks to the local CUPS scheduler over IPP for one named queue. TCupsQueue asks for job states,
 * the printer's state and the list of jobs made since a given time, and it can cancel jobs.
 * SubmitToQueue hands a file over as a new job, and JobIdOf reads an id back from a job name.
 * JobState caches completed or failed states in finished_ and keeps unfinished ids in watched_,
 * which NoteSubmitted fills and Refresh walks, so a job once seen finished is never asked about
 * again. Every request goes to CUPS_HTTP_DEFAULT with a localhost URI, and every response received
 * is freed with ippDelete.
 */
#include "CupsQueue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pressel {

namespace {

// Joins the attribute's string values with ", ", skipping null values and "none". For example,
// {"none"} gives "" and {"media-jam", "offline"} gives "media-jam, offline"; a null attribute
// gives "".
std::string Keywords(ipp_attribute_t *a) {
    std::string text;
    for (int i = 0; a && i < ippGetCount(a); ++i) {
        const char *k = ippGetString(a, i, nullptr);
        if (!k || std::string(k) == "none")
            continue;
        text += (text.empty() ? "" : ", ") + std::string(k);
    }
    return text;
}

// Gives the first string value of the named attribute, whatever its tag (IPP_TAG_ZERO), or "" when
// the attribute or its value is missing.
std::string Text(ipp_t *response, const char *name) {
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *s = a ? ippGetString(a, 0, nullptr) : nullptr;
    return s ? s : "";
}

// A printer state reason that keeps paper from coming out.
bool IsErrorReason(const std::string &k) {
    static const char *const kErrors[] = {"media-empty", "media-jam",          "media-needed",
                                          "offline",     "door-open",          "cover-open",
                                          "toner-empty", "marker-supply-empty"};
    // Any reason ending in "-error" counts, but "-error" alone does not because of the size check.
    // "media-empty-warning" is not an error: it neither ends in "-error" nor equals "media-empty".
    if (k.size() > 6 && k.compare(k.size() - 6, 6, "-error") == 0)
        return true;
    for (const char *e : kErrors)
        if (k == e)
            return true;
    return false;
}

} // namespace

// The swap hands back every id noted since the last call and leaves submitted_ empty; watched_ is
// not touched, so the jobs are still followed.
std::vector<int> TCupsQueue::TakeSubmitted() {
    std::vector<int> jobs;
    jobs.swap(submitted_);
    return jobs;
}

// A cached final state is answered without asking the spooler. Otherwise the spooler is asked.
// Completed or failed states are cached and their ids dropped from watched_. Any other state of an
// unwatched id adds that id, so Refresh follows it from then on.
TJobState TCupsQueue::JobState(int id) {
    if (auto f = finished_.find(id); f != finished_.end())
        return f->second;
    TJobState state = AskJobState(id);
    bool watched = std::find(watched_.begin(), watched_.end(), id) != watched_.end();
    if (state.Stage == jsCompleted || state.Stage == jsFailed) {
        finished_[id] = state;
        if (watched)
            watched_.erase(std::remove(watched_.begin(), watched_.end(), id), watched_.end());
    } else if (!watched) {
        watched_.push_back(id); // a job of an earlier run, adopted
    }
    return state;
}

void TCupsQueue::Refresh() {
    // Iterates over a copy because JobState erases finished ids from watched_ during the loop.
    for (int id : std::vector<int>(watched_))
        JobState(id);
}

// Asks for one job by the URI /jobs/<id> and requests only its state, state reasons and printer
// message. cupsDoRequest takes ownership of the request and frees it.
TJobState TCupsQueue::AskJobState(int id) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char *const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    TJobState state;
    // With no response, a not-found error becomes jsFailed with an explanation. Any other failure
    // returns a default-constructed state, which JobState does not cache.
    if (!response) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            state = {jsFailed,
                     "the queue no longer knows this job, so whether it printed cannot be told"};
        return state;
    }
    // The same not-found answer can also arrive as the status of a response, and it is reported in
    // the same way.
    if (ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        return {jsFailed,
                "the queue no longer knows this job, so whether it printed cannot be told"};
    }
    ipp_attribute_t *s = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    std::string reasons =
        Keywords(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
    std::string message = Text(response, "job-printer-state-message");
    // The printer's message is appended after ": ", giving for example "job-printing: <message>",
    // or just the message when no reasons are left.
    if (!message.empty())
        reasons += (reasons.empty() ? "" : ": ") + message;
    state.Reasons = reasons;
    // A missing job-state reads as 0 and falls to jsUnknown. A stopped job still counts as
    // printing, since it has not ended.
    switch (s ? ippGetInteger(s, 0) : 0) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
        state.Stage = jsWaiting;
        break;
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
        state.Stage = jsPrinting;
        break;
    case IPP_JSTATE_COMPLETED:
        state.Stage = jsCompleted;
        break;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        state.Stage = jsFailed;
        break;
    default:
        state.Stage = jsUnknown;
    }
    ippDelete(response);
    return state;
}

// Builds a /printers/<name> request. An unreachable spooler is reported as Error with CUPS's own
// error text. Otherwise Stopped comes from printer-state, and Error is set when any reason passes
// IsErrorReason.
TQueueState TCupsQueue::QueueState() {
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name_.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const kWanted[] = {"printer-state", "printer-state-reasons",
                                          "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    TQueueState state;
    if (!response) {
        state.Error = true;
        state.Reasons =
            std::string("the print spooler cannot be reached: ") + cupsLastErrorString();
        return state;
    }
    ipp_attribute_t *s = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    state.Stopped = s && ippGetInteger(s, 0) == IPP_PSTATE_STOPPED;
    ipp_attribute_t *r = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; r && i < ippGetCount(r); ++i) {
        const char *k = ippGetString(r, i, nullptr);
        if (k && IsErrorReason(k))
            state.Error = true;
    }
    state.Reasons = Keywords(r);
    std::string message = Text(response, "printer-state-message");
    if (!message.empty())
        state.Reasons += (state.Reasons.empty() ? "" : ": ") + message;
    ippDelete(response);
    return state;
}

// Lists this user's jobs on this queue, finished ones included ("which-jobs" all). The response
// separates jobs by unnamed attributes, so id and creation time are gathered until each separator,
// and take() keeps the job when it was made at or after unixTime.
std::vector<int> TCupsQueue::JobsMadeSince(long long unixTime) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name_.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char *const kWanted[] = {"job-id", "time-at-creation"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    std::vector<int> ids;
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // A failed request gives an empty list, the same result as when no job qualifies.
    if (!response)
        return ids;
    int id = 0;
    long long made = -1;
    auto take = [&] {
        // Resetting id to 0 and made to -1 after each job drops any job lacking either attribute,
        // and stops one job's value from leaking into the next.
        if (id > 0 && made >= unixTime)
            ids.push_back(id);
        id = 0;
        made = -1;
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        if (!name) { // the end of one job's attributes
            take();
            continue;
        }
        if (std::strcmp(name, "job-id") == 0)
            id = ippGetInteger(a, 0);
        else if (std::strcmp(name, "time-at-creation") == 0)
            made = ippGetInteger(a, 0);
    }
    // The last job has no separator after it, so it is taken here.
    take();
    ippDelete(response);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// True only when the spooler answers IPP_STATUS_OK. The final 0 cancels without purging the job's
// files.
bool TCupsQueue::Cancel(int id) {
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), id, 0) == IPP_STATUS_OK;
}

// The options are built once and freed on both the success and the throwing path.
int SubmitToQueue(const std::string &queue, const std::string &file, const std::string &title,
                  const std::vector<TCupsOption> &opts,
                  const std::function<bool(const std::string &)> &full) {
    cups_option_t *options = nullptr;
    int n = 0;
    for (const TCupsOption &o : opts)
        n = cupsAddOption(o.Name.c_str(), o.Value.c_str(), n, &options);
    int id = 0;
    // Tries again only while the spooler answers not-possible with "Too many" in its text and a
    // `full` callback exists and returns true. Any other refusal throws with the spooler's words.
    for (;;) {
        id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.c_str(), title.c_str(), n,
                            options);
        if (id > 0)
            break;
        // The spooler's bound on active jobs: its queue drains, so wait and try again.
        std::string words = cupsLastErrorString();
        bool tooMany = cupsLastError() == IPP_STATUS_ERROR_NOT_POSSIBLE &&
                       words.find("Too many") != std::string::npos;
        if (!tooMany || !full || !full(words)) {
            cupsFreeOptions(n, options);
            throw std::runtime_error("The print spooler refused the job: " + words);
        }
    }
    cupsFreeOptions(n, options);
    return id;
}

// Reads the digits after the last '-'. For example, "office-2-15" gives 15, while "office" and
// "office-" give 0, since a name without '-' is taken whole and must then be all digits.
int JobIdOf(const std::string &jobName) {
    size_t dash = jobName.rfind('-');
    std::string digits = dash == std::string::npos ? jobName : jobName.substr(dash + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(digits.c_str());
}

} // namespace pressel
