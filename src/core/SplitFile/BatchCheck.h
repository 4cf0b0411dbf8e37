// The check run: every group of a batch run's range is cut and filled into the form as the
// run would, nothing is painted on any device, and what would spoil a printed form is
// reported, one problem at a time: a record that gives an associated object no item, a
// group that cannot be cut, a record character the document code page lacks, a barcode text
// its symbology cannot encode, a text that does not fit its box (or, autosized, grows off
// the page or into another object), a field value longer than its Maxlength or not valid
// for its format. Texts are measured as painting measures them, on the form's measuring
// canvas (real fonts through the Qt text measuring in the programs).
#pragma once
#include "SplitFile/BatchCheckForm.h"
#include "SplitFile/BatchRun.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pressel {

struct TCheckProblem {
    size_t FirstRecord = 0; // 1-based first and last record of the group
    size_t LastRecord = 0;
    std::string Object;  // the object's name (UTF-8), "-" for the group as a whole
    std::string Problem; // what is wrong (UTF-8)
};

// "RECORD<TAB>OBJECT<TAB>PROBLEM", RECORD as "FIRST-LAST" for a group of several records.
std::string CheckLine(const TCheckProblem &p);

struct TCheckResult {
    size_t Groups = 0;   // groups checked
    size_t Problems = 0; // problems reported
    bool Cancelled = false;
};

// Checks the groups of run's range (StartRecord .. the first group at or past StopRecord, as
// a run goes) on the form of engine, which run's target fills; layout holds the rectangles
// of the form as laid out, before any record filled it. Raises what the run's start
// refuses for (no data, a start beyond it, a template that fills nothing) and EBatchError
// when no measuring canvas can be had. The current group and the run's OnGroupShown are
// restored at the end; the form keeps the texts of the group shown before. `cancel`, when
// given, is asked after every group.
TCheckResult CheckBatch(TBatchRun &run, TKPEngine &engine, const TCheckLayout &layout,
                        const std::function<void(const TCheckProblem &)> &report,
                        const std::function<bool()> &cancel = {});

} // namespace pressel
