/*
 * Works out what the batch window shows of a run without any widgets. AssociationRows merges the
 * form's object names with the run's association lines into grid rows. FillsNoObject and
 * AssociationMark read those rows. RunGroupCount sizes a run for TBatchProgress::Begin, which must
 * be called once the pacer is set. Step then counts each OnStep, and Text combines these counts
 * with the run's LastResult.
 */
#include "SplitFile/BatchView.h"

#include "text/CodePage.h"

#include <algorithm>

namespace pressel {

namespace {

std::string_view NameOf(std::string_view line) {
    // The object name is the part before '=', or the whole line when it has none.
    return line.substr(0, std::min(line.find('='), line.size()));
}

bool HasName(const std::vector<std::string> &names, std::string_view name) {
    // Names match ignoring case, so a line differing only in case from an object's name still
    // counts as that object's.
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string &n) { return SameTextIgnoreCase(n, name); });
}

} // namespace

std::vector<TAssociationRow> AssociationRows(const TBatchRun &run,
                                             const std::vector<std::string> &objectNames) {
    std::vector<TAssociationRow> rows;
    rows.reserve(objectNames.size());
    const TSplitItems &items = run.Items();
    for (const std::string &name : objectNames) {
        if (name.empty())
            continue; // a label of the form: no association line can name it
        TAssociationRow row;
        row.ObjectName = name;
        row.Item = run.AssociationOf(name);
        // Any negative item number is shown as -1 with no association.
        if (row.Item < 0) {
            row.Item = -1;
            row.State = asNone;
        } else if (static_cast<size_t>(row.Item) < items.size()) {
            row.State = asJoined;
            row.ItemText = items[static_cast<size_t>(row.Item)];
        } else {
            row.State = asNoItem;
        }
        rows.push_back(std::move(row));
    }
    // Lines whose name matches no object of the form get a row each, after all the object rows.
    // Their item number is looked up again by that name.
    for (const std::string &line : run.Associations()) {
        std::string_view name = NameOf(line);
        if (HasName(objectNames, name))
            continue;
        TAssociationRow row;
        row.ObjectName = std::string(name);
        row.Item = run.AssociationOf(name);
        row.State = asNoObject;
        rows.push_back(std::move(row));
    }
    return rows;
}

// An empty row list also counts as filling no object.
bool FillsNoObject(const std::vector<TAssociationRow> &rows) {
    return std::none_of(rows.begin(), rows.end(),
                        [](const TAssociationRow &r) { return r.State == asJoined; });
}

std::string AssociationMark(const TAssociationRow &row) {
    switch (row.State) {
    case asNone:
        return "未关联";
    case asNoItem:
        return "当前记录没有此数据项";
    case asNoObject:
        return "表单中没有此对象";
    default:
        return {};
    }
}

size_t RunGroupCount(const TDataLines &lines, int64_t start, int64_t stop, int recordsPerPage) {
    // A start below 1, or one beyond the data, goes through no group. A records-per-page below 1
    // also gives 0.
    if (start < 1 || recordsPerPage < 1 || !lines.Has(static_cast<size_t>(start - 1)))
        return 0;
    const size_t rpp = static_cast<size_t>(recordsPerPage);
    const size_t first = static_cast<size_t>(start - 1);
    // The groups run on while the previous one started before the stop record.
    const size_t stopIndex = stop < 1 ? 0 : static_cast<size_t>(stop - 1);
    size_t count = 1;
    for (size_t index = first; index < stopIndex && lines.Has(index + rpp); index += rpp)
        ++count;
    return count;
}

void TBatchProgress::Begin(const TBatchRun &run) {
    total_ = RunGroupCount(run.DataLines(), run.StartRecord(), run.StopRecord(),
                           run.Rule().RecordsPerPage);
    done_ = 0;
    current_ = 0;
    begun_ = true;
    // Whether a pacer is set is read only here, so a pacer set after Begin is not seen by Text.
    paced_ = run.JobPacer() != nullptr;
}

void TBatchProgress::Step(size_t index) {
    ++done_;
    // The 0-based index of the group's first line becomes a 1-based record number.
    current_ = index + 1;
}

namespace {
// The groups of a print queue's run in neither log: cancelled by the stop, or unfinished.
std::string LeftGroupsText(const TBatchResult &r) {
    std::string cancelled, unfinished;
    for (const TBatchResult::TLeftGroup &g : r.Left) {
        std::string &to = g.Cancelled ? cancelled : unfinished;
        to += (to.empty() ? "第 " : "、第 ") + std::to_string(g.First) +
              (g.First == g.Last ? "" : "-" + std::to_string(g.Last)) + " 条记录 (作业 " + g.Jobs +
              ")";
    }
    std::string text;
    if (!cancelled.empty())
        text += "；已取消未开始的作业: " + cancelled;
    if (!unfinished.empty())
        text += "；未打印完的作业 (可能仍会打印): " + unfinished;
    if (!text.empty())
        text += "；这些记录不在成功和失败记录文件中";
    return text;
}
} // namespace

std::string TBatchProgress::Text(const TBatchRun &run) const {
    if (!begun_)
        return "未开始打印";
    const TBatchResult &r = run.LastResult();
    // The rejected count covers both groups that could not be cut and groups that could not be
    // filled or printed.
    const size_t rejected = r.GroupsRejected + r.GroupsFailed;
    const std::string verb = run.DryRun() ? "已预览" : "已打印";
    // On a print queue a group is printed when the queue completed its jobs.
    const size_t done = paced_ ? r.GroupsDone : done_;
    std::string counts = verb + " " + std::to_string(done) + " / " + std::to_string(total_) +
                         " 组，拒绝 " + std::to_string(rejected) + " 组";
    if (run.Running())
        return counts + "，当前记录 " + std::to_string(current_);
    switch (r.End) {
    case beDone:
        return "打印完毕: " + counts;
    case beStopped:
        return "已停止: " + counts + "；可从第 " + std::to_string(r.StoppedAtRecord) +
               " 条记录开始继续打印" + LeftGroupsText(r);
    default: {
        // The group that failed is in the failure log; the groups before it are printed.
        std::string text = "打印出错，停止于第 " + std::to_string(r.StoppedAtRecord) +
                           " 条记录: " + r.Message + "；" + counts;
        if (r.GroupsLost > 0)
            text += "；输出未能完成，没有记录记为已打印";
        return text + LeftGroupsText(r);
    }
    }
}

} // namespace pressel
