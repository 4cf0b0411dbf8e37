// Pieces of the batch command kept apart from its run: the split options and the check.
#pragma once
#include "Cli.h"

namespace pressel {
class TBatchRun;
class TCheckLayout;
} // namespace pressel

namespace pressel::cli {

constexpr const char *kBatchCsvHelp =
    "--csv reads DATA as comma-separated values: items separated by the --delimiter (\",\" by "
    "default; \";\", tab or \"tab\"), an item in double quotes may hold the delimiter, line breaks "
    "and doubled quotes \"\" for one quote. The first record is the header row unless "
    "--no-header: it names the columns, every text or barcode object whose ShowName is a "
    "column's name is filled from that column, and every record must have as many items as it; "
    "records count from the first one after it, and the failure log starts with it so it can "
    "be given again as DATA. A --template given beside --csv adds its associations.";
constexpr const char *kBatchCheckHelp =
    "--check prints nothing and writes no log: it reads every group of the range, fills the "
    "form as the run would and reports each problem as a line RECORD<TAB>OBJECT<TAB>PROBLEM on "
    "stdout (OBJECT \"-\" for the group as a whole): a record that gives an associated object "
    "no item, a group the template cannot cut, a character the document code page lacks, a "
    "barcode text its symbology cannot encode, a text wider or higher than its box (after "
    "Wordwrap; measured with the fonts that print it), an autosized text that grows off the "
    "page or into an object its laid-out rectangle did not touch, a field value longer than "
    "its Maxlength or not valid for its format. Exit status 0 when nothing was found, 3 when "
    "something was, 1 on errors.";

// Cuts the records as --template T.sft says, or as CSV with --csv [--no-header]
// [--delimiter D] (the template then gives only its associations).
void ConfigureBatchSplit(TBatchRun &run, const Args &a);

// The check run of --check: one line RECORD<TAB>OBJECT<TAB>PROBLEM on stdout for each
// problem; exit status 0 when none, 3 when some.
int RunBatchCheck(TBatchRun &run, TKPEngine &engine, const TCheckLayout &layout, const Args &a);

} // namespace pressel::cli
