// A batch timer without an event loop, for the command-line tool: Drive sleeps for the
// interval and steps the run until it ends.
#pragma once
#include "SplitFile/BatchTarget.h"

#include <functional>

namespace pressel {

class TBatchRun;

class TLoopTimer : public IBatchTimer {
public:
    void SetInterval(int milliseconds) override { interval_ = milliseconds; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }

    // Steps the run while it is active; `cancelled` is asked while waiting and stops the run
    // when it answers true (an interrupt from the terminal).
    void Drive(TBatchRun &run, const std::function<bool()> &cancelled = {});

private:
    int interval_ = 0;
    bool enabled_ = false;
};

} // namespace pressel
