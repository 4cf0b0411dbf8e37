// split: what the record splitter cuts from a data file with a split template.
#include "Cli.h"

#include "SplitFile/BatchRun.h"
#include "SplitFile/SplitCut.h"
#include "SplitFile/SplitFile.h"
#include "text/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    // The file is read once, front to back, a group at a time: memory stays at a block of
    // the file and a group, whatever the file's size.
    TDataLineReader reader(a.positional[0]);
    const CodePage &cp = CodePage::System();
    const size_t rpp = static_cast<size_t>(rule.RecordsPerPage);
    std::vector<std::string> group;
    std::string line, out;
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
            throw std::runtime_error(std::string("Cannot write the standard output: ") +
                                     std::strerror(errno));
        out.clear();
    };
    for (bool more = true; more;) {
        group.clear();
        while (group.size() < rpp && (more = reader.Next(line)))
            group.push_back(line);
        if (group.empty())
            break;
        std::string text =
            BuildGroupText(TDataLines(group), 0, rule.RecordsPerPage, rule.SplitSeparator);
        auto items = SplitGroup(rule, text);
        if (!items) {
            out += "REJECTED\n";
        } else {
            for (size_t i = 0; i < items->size(); ++i) {
                if (i)
                    out += '\t';
                out += cp.ToUtf8((*items)[i]);
            }
            out += '\n';
        }
        if (out.size() >= (1 << 20))
            flush();
    }
    flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error(std::string("Cannot write the standard output: ") +
                                 std::strerror(errno));
    return kExitOk;
}

} // namespace pressel::cli
