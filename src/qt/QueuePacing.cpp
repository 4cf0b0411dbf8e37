/*
 * Wires a queue printer's callbacks into the pacing. Each job the spooler accepts is noted on the
 * queue that the pacer watches. A refusal for too many jobs waits a second, rereads the queue and
 * then asks the front end.
 */
#include "QueuePacing.h"

#include "QtPrinter.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pressel {

TQueuePacing::TQueuePacing(TQtPrinterBackend &printer, const std::string &queue, int maxJobs,
                           std::function<bool(const std::string &words)> full,
                           std::function<void(int milliseconds)> wait)
    : printer_(printer), queue_(queue), pacer_(queue_, maxJobs) {
    // The pacer was built over queue_, so noting the job here is what it sees when it counts the
    // queue's jobs.
    printer.OnJobSubmitted = [this](int job) { queue_.NoteSubmitted(job); };
    printer.OnSpoolerFull = [this, full = std::move(full),
                             wait = std::move(wait)](const std::string &words) {
        // The spooler's queue drains: a second later it may take the job.
        if (wait)
            wait(1000);
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        queue_.Refresh();
        return full ? full(words) : true;
    };
}

TQueuePacing::~TQueuePacing() {
    // Both lambdas capture this, so they are cleared before queue_ and pacer_ go away, and the
    // printer cannot call into a destroyed object.
    printer_.OnJobSubmitted = nullptr;
    printer_.OnSpoolerFull = nullptr;
}

int TQueuePacing::StopWaitMilliseconds() {
    if (const char *s = std::getenv("PRESSEL_STOP_WAIT_MS"))
        return std::atoi(s);
    return 15000;
}

} // namespace pressel
