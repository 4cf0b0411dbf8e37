// What a batch run needs from its surroundings: the form it fills and prints, and the timer
// that paces it. The designer plugs in its form and print pipeline; tests plug in fakes.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace pressel {

class IBatchTarget {
public:
    virtual ~IBatchTarget() = default;
    // The ShowName of every text and barcode object, pages in order, objects in paint order.
    virtual std::vector<std::string> ObjectNames() = 0;
    // Sets the text of every text and barcode object with this ShowName.
    virtual void SetObjectText(const std::string &name, const std::string &text) = 0;
    // A record's fill: several names and their texts at once (by default one by one).
    virtual void SetObjectTexts(const std::vector<std::pair<std::string, std::string>> &texts) {
        for (const auto &[name, text] : texts)
            SetObjectText(name, text);
    }
    // Prints all pages of the form once, without a dialog; raises when printing fails.
    virtual void PrintAll() = 0;
    // Why the texts just set cannot be printed as they are (a barcode text its symbology
    // cannot encode), one line each naming the object; empty when all is well.
    virtual std::vector<std::string> FillProblems() { return {}; }
    // True when printed groups reach their output only once FinishOutput completes it (all
    // groups of a run go into one file): their records are logged only then.
    virtual bool DefersOutput() { return false; }
    // Completes the output of the groups printed so far; raises when it cannot.
    virtual void FinishOutput() {}
    // Throws the groups printed so far away instead: the previous output stays as it was.
    virtual void AbandonOutput() {}
    // A run begins and ends: between the two the form is filled once per group, and
    // whoever shows the form need not follow every fill. A form that belongs to someone
    // (the designer's) gets its own texts back at the end.
    virtual void RunBegins() {}
    virtual void RunEnds() {}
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
