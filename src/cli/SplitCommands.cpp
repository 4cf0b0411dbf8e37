// split: what the record splitter cuts from a data file with a split template.
#include "Cli.h"

#include "SplitFile/BatchRun.h"
#include "SplitFile/SplitCut.h"
#include "SplitFile/SplitFile.h"
#include "text/CodePage.h"

#include <algorithm>
#include <iostream>

namespace pressel::cli {

int CmdSplit(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"template"}, {});
    if (a.help) {
        std::cout << "usage: pressel-cli split DATA --template T.sft\n\nPrints the items of "
                     "every group of records, one group a line, items separated by tabs, and "
                     "REJECTED for a group the template rejects.\n";
        return kExitOk;
    }
    if (a.positional.size() != 1)
        throw UsageError(a.positional.empty() ? "missing argument" : "too many arguments");
    if (!a.Has("template"))
        throw UsageError("missing --template");
    TSplitFile sft(a.Get("template"));
    sft.ReadTemplate();
    TSplitRule rule = sft.Rule();
    rule.RecordsPerPage = std::clamp(rule.RecordsPerPage, 1, TBatchRun::kMaxRecordsPerPage);
    TDataLines lines = TDataLines::FromFile(a.positional[0]);
    const CodePage &cp = CodePage::System();
    std::string out;
    for (size_t first = 0; first < lines.Count(); first += size_t(rule.RecordsPerPage)) {
        std::string group = BuildGroupText(lines, first, rule.RecordsPerPage, rule.SplitSeparator);
        auto items = SplitGroup(rule, group);
        if (!items) {
            out += "REJECTED\n";
            continue;
        }
        for (size_t i = 0; i < items->size(); ++i) {
            if (i)
                out += '\t';
            out += cp.ToUtf8((*items)[i]);
        }
        out += '\n';
    }
    std::cout << out;
    return kExitOk;
}

} // namespace pressel::cli
