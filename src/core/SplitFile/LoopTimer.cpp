/*
 * Steps a batch run from a plain loop: each round waits out the interval in naps of at most 50 ms,
 * asking `cancelled` between naps, then calls TimerStep. It ends once the run stops running, the
 * timer is disabled, or `cancelled` answers true, which also stops the run.
 */
#include "SplitFile/LoopTimer.h"

#include "SplitFile/BatchRun.h"

#include <chrono>
#include <thread>

namespace pressel {

void TLoopTimer::Drive(TBatchRun &run, const std::function<bool()> &cancelled) {
    using Clock = std::chrono::steady_clock;
    while (run.Running() && enabled_) {
        const auto due = Clock::now() + std::chrono::milliseconds(interval_);
        for (;;) {
            if (cancelled && cancelled()) {
                run.Stop();
                return;
            }
            auto now = Clock::now();
            if (now >= due)
                break;
            // Short naps keep an interrupt from waiting out a long interval.
            std::this_thread::sleep_for(
                std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
        }
        run.TimerStep();
    }
}

} // namespace pressel
