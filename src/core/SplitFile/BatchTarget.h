// What a batch run needs from its surroundings: the form it fills and prints, and the timer
// that paces it. The designer plugs in its form and print pipeline; tests plug in fakes.
#pragma once
#include <string>
#include <vector>

namespace pressel {

class IBatchTarget {
public:
    virtual ~IBatchTarget() = default;
    // The ShowName of every text and barcode object, pages in order, objects in paint order.
    virtual std::vector<std::string> ObjectNames() = 0;
    // Sets the text of every text and barcode object with this ShowName.
    virtual void SetObjectText(const std::string &name, const std::string &text) = 0;
    // Prints all pages of the form once, without a dialog; raises when printing fails.
    virtual void PrintAll() = 0;
};

// The run disables the timer before it prints and enables it when the next group is ready;
// whoever owns the timer calls TBatchRun::TimerStep each time it fires while enabled.
class IBatchTimer {
public:
    virtual ~IBatchTimer() = default;
    virtual void SetInterval(int milliseconds) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace pressel
