// What the batch printing window shows of a run, worked out without widgets: the rows of the
// association grid with their marks, and the progress of a run as one line of text.
#pragma once
#include "SplitFile/BatchRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pressel {

enum TAssociationState {
    asJoined,   // the object takes an item of the group shown
    asNone,     // the object has no association (or -1)
    asNoItem,   // the item number lies beyond the items of the group shown
    asNoObject, // the association line names no text or barcode object of the form
};

struct TAssociationRow {
    std::string ObjectName; // system code page
    int Item = -1;          // 0-based item number, -1 for none
    std::string ItemText;   // the item of the group shown, when joined
    TAssociationState State = asNone;
};

// One row per named text and barcode object of the form (objectNames, in that order; an
// object without a ShowName cannot be associated), then one row per association line whose
// name matches none of them.
std::vector<TAssociationRow> AssociationRows(const TBatchRun &run,
                                             const std::vector<std::string> &objectNames);

// True when no object row takes an item: the group shown would print an unfilled form.
bool FillsNoObject(const std::vector<TAssociationRow> &rows);

// The mark of a row in the grid (UTF-8; empty for a joined row).
std::string AssociationMark(const TAssociationRow &row);

// The number of groups a run from the 1-based start record to the stop record goes
// through, rejected ones included: the groups start every recordsPerPage lines, and the
// last is the first that starts at or after the stop record, or the last of the data.
size_t RunGroupCount(const TDataLines &lines, int64_t start, int64_t stop, int recordsPerPage);

// The progress of the run the window drives: call Begin when it starts and Step from the
// run's OnStep; Text gives the line the window shows.
class TBatchProgress {
public:
    // After the run's output and pacing are set.
    void Begin(const TBatchRun &run);
    void Step(size_t index);
    size_t Total() const { return total_; }
    size_t Done() const { return done_; }
    // 1-based first record of the group stepped last (0 before the first step).
    size_t CurrentRecord() const { return current_; }
    // While running: groups done of total, the current record and the rejected count;
    // after the run: how it ended and where to start again when it did not finish (UTF-8).
    std::string Text(const TBatchRun &run) const;

private:
    size_t total_ = 0;
    size_t done_ = 0;
    size_t current_ = 0;
    bool begun_ = false;
    bool paced_ = false; // on a print queue: a group is done when its jobs completed
};

} // namespace pressel
