/*
 * Runs a batch over its range without printing and reports what would spoil the printed forms.
 * CheckBatch steps the run group by group with GoTo, sorts each group into a code page failure, a
 * group that cannot be cut, or a cut group whose associated items are checked, then lets
 * TFormCheck inspect the filled objects and fields. ObjectsWithUnconvertible names which
 * associated objects a code page failure touches. The run's callback and current group are taken
 * aside for the check and restored at its end, and CheckLine turns each problem into one
 * tab-separated line.
 */
#include "SplitFile/BatchCheck.h"

#include "SplitFile/BatchCheckForm.h"
#include "SplitFile/DataConvert.h"
#include "SplitFile/SplitErrors.h"
#include "text/CodePage.h"

#include <optional>
#include <set>

namespace pressel {

std::string CheckLine(const TCheckProblem &p) {
    // For records 3 to 4 this gives "3-4\tNAME\tPROBLEM"; a group of one record gives just
    // "5\tNAME\tPROBLEM".
    std::string record = std::to_string(p.FirstRecord);
    if (p.LastRecord > p.FirstRecord)
        record += "-" + std::to_string(p.LastRecord);
    return record + "\t" + p.Object + "\t" + p.Problem;
}

namespace {

// The objects whose items hold the character the document code page lacks: the group is
// cut as read (the separators are ASCII, so the items come out whole) and every associated
// item is converted on its own. Empty when none can be named.
std::vector<std::string> ObjectsWithUnconvertible(TBatchRun &run, const TDataLines &lines,
                                                  size_t index) {
    std::vector<std::string> names;
    const TSplitRule &rule = run.Rule();
    std::string text = BuildGroupText(lines, index, rule.RecordsPerPage, rule.SplitSeparator);
    auto items = SplitGroup(rule, text);
    if (!items)
        return names;
    TDataConverter converter(run.DataEncoding());
    for (const std::string &line : run.Associations()) {
        // The name is the text before the first '='; a line without '=' is taken whole, since min
        // turns npos into the line's length.
        std::string name = line.substr(0, std::min(line.find('='), line.size()));
        int n = run.AssociationOf(name);
        // Objects with no association or an item the group lacks are not converted here.
        if (n < 0 || static_cast<size_t>(n) >= items->size())
            continue;
        std::string failure;
        // index + 1 is the 1-based record number the conversion is told about.
        if (!ConvertRecord((*items)[static_cast<size_t>(n)], index + 1, &converter, failure))
            names.push_back(name);
    }
    return names;
}

} // namespace

TCheckResult CheckBatch(TBatchRun &run, TKPEngine &engine, const TCheckLayout &layout,
                        const std::function<void(const TCheckProblem &)> &report,
                        const std::function<bool()> &cancel) {
    // Refuses to start on the same grounds a run's start would, before anything here is changed.
    run.CheckStart();
    // Held in an optional so the form check, and with it the barcode updates it holds, can end
    // before the earlier group is shown again.
    std::optional<TFormCheck> form_;
    form_.emplace(engine, layout);
    TFormCheck &form = *form_;
    // The associations stay as they are for the whole check.
    const std::vector<std::string> &names = form.ObjectNames();
    std::vector<int> items;
    // Items is parallel to names: items[k] is the item number associated with names[k], or
    // negative when there is none.
    for (const std::string &name : names)
        items.push_back(run.AssociationOf(name));

    TCheckResult result;
    const CodePage &cp = CodePage::System();
    const TDataLines &lines = run.DataLines();
    const size_t rpp = static_cast<size_t>(run.Rule().RecordsPerPage);
    const size_t before = run.CurrentIndex();
    const bool showedBefore = lines.Has(before);
    // The callback is taken out and cleared so the GoTo calls of the check show nothing; it is put
    // back on both the normal and the exceptional exit.
    auto shown = std::move(run.OnGroupShown);
    run.OnGroupShown = nullptr;
    std::set<std::string> fieldProblemsSeen; // a field's value does not change from group to group

    try {
        // StartRecord is 1-based and index 0-based; the loop steps by whole groups of
        // RecordsPerPage.
        for (size_t index = static_cast<size_t>(run.StartRecord() - 1);;) {
            run.GoTo(index);
            ++result.Groups;
            size_t last = index;
            // last is the group's final record: with 3 records a page and index 6, last becomes 8,
            // or 7 when the data ends after record 8.
            while (last + 1 < index + rpp && lines.Has(last + 1))
                ++last;
            auto problem = [&](const std::string &object, const std::string &what) {
                ++result.Problems;
                report(TCheckProblem{index + 1, last + 1, object, what});
            };

            if (!run.GroupProblem().empty()) {
                std::vector<std::string> names = ObjectsWithUnconvertible(run, lines, index);
                if (names.empty())
                    problem("-", run.GroupProblem());
                for (const std::string &n : names)
                    problem(cp.ToUtf8(n), run.GroupProblem());
            } else if (!run.GroupAccepted()) {
                problem("-",
                        "the group cannot be cut: " + RejectionReason(run.Rule(), run.GroupText()));
            } else {
                // filled[k] marks the names whose item this group supplies; a name with a missing
                // item is reported and stays unmarked.
                std::vector<bool> filled(names.size(), false);
                for (size_t k = 0; k < names.size(); ++k) {
                    const int n = items[k];
                    if (n < 0)
                        continue;
                    if (static_cast<size_t>(n) >= run.Items().size()) {
                        problem(cp.ToUtf8(names[k]),
                                "the record gives no item " + std::to_string(n) + " (it has " +
                                    std::to_string(run.Items().size()) + " items)");
                        continue;
                    }
                    filled[k] = true;
                }
                form.CheckFilled(filled, problem);
            }
            // Field checks run on every group, but a field's object and problem pair is reported
            // only the first time.
            form.CheckFields([&](const std::string &object, const std::string &what) {
                if (fieldProblemsSeen.insert(object + "\t" + what).second)
                    problem(object, what);
            });

            // Cancel is asked only after the group's problems are reported, so each counted group
            // is complete.
            if (cancel && cancel()) {
                result.Cancelled = true;
                break;
            }
            // With StartRecord 1, StopRecord 5 and 2 records a page, the indexes are 0, 2 and 4;
            // at 4 the check stops, so the group at record 5 is the last.
            if (static_cast<int64_t>(index) >= run.StopRecord() - 1 || !lines.Has(index + rpp))
                break;
            index += rpp;
        }
    } catch (...) {
        run.OnGroupShown = std::move(shown);
        throw;
    }
    run.OnGroupShown = std::move(shown);
    form_.reset(); // the barcodes of the group shown again draw their bitmaps
    // The earlier group is shown again only when it still exists in the data.
    if (showedBefore)
        run.GoTo(before);
    return result;
}

} // namespace pressel
