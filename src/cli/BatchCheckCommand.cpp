// batch --csv and batch --check: how the records are cut when no split template says so,
// and the check run that reports what would spoil the printed forms instead of printing.
#include "BatchOptions.h"

#include "SplitFile/BatchCheck.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/CsvSplit.h"
#include "SplitFile/SplitErrors.h"
#include "text/CodePage.h"

#include <iostream>

namespace pressel::cli {

void ConfigureBatchSplit(TBatchRun &run, const Args &a) {
    if (!a.Has("csv")) {
        if (a.Has("delimiter") || a.Has("no-header"))
            throw UsageError("--delimiter and --no-header go with --csv");
        run.OpenTemplate(a.Get("template"));
        return;
    }
    std::string delimiter = a.Get("delimiter", ",");
    if (!CsvSeparatorFromName(delimiter))
        throw UsageError("unknown --delimiter \"" + delimiter +
                         "\" (one character, or comma, semicolon, tab)");
    if (a.Has("template")) {
        // The template's associations, cut as the options say.
        try {
            run.OpenTemplate(a.Get("template"));
        } catch (const EBatchError &) {
            // A template without associations is enough when the header row names them.
        }
    }
    run.UseCsv(delimiter, !a.Has("no-header"));
}

int RunBatchCheck(TBatchRun &run, TKPEngine &engine, const TCheckLayout &layout, const Args &a) {
    const CodePage &cp = CodePage::System();
    for (const std::string &line : run.UnmatchedAssociations())
        Message((a.Has("template") ? a.Get("template") : std::string("--csv")) + ": \"" +
                cp.ToUtf8(line) + "\" names no text or barcode object of the form");
    TCheckResult r = CheckBatch(run, engine, layout,
                                [](const TCheckProblem &p) { std::cout << CheckLine(p) << "\n"; });
    std::cout.flush();
    if (!std::cout)
        throw std::runtime_error("the report could not be written to stdout");
    std::cerr << "pressel-cli: groups checked: " << r.Groups << ", problems: " << r.Problems
              << "\n";
    return r.Problems > 0 ? kExitRejected : kExitOk;
}

} // namespace pressel::cli
