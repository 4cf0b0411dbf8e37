// The batch run's comma-separated data: records cut from the file's lines, the header row,
// and the association of objects with the columns of their names.
#include "SplitFile/BatchRun.h"
#include "SplitFile/CsvSplit.h"
#include "SplitFile/DataConvert.h"
#include "text/CodePage.h"
#include "text/TextHelpers.h"

namespace pressel {

// The separator is named as CsvSeparatorFromName reads it, after trimming; a name it does not know
// falls back to ",". ApplyCsv cuts the records again only when separator or header flag changed.
// The template is marked modified in either case, and the group is shown again only when the
// current index still holds a record after the cut.
void TBatchRun::UseCsv(std::string_view separatorName, bool header) {
    auto sep = CsvSeparatorFromName(TrimBlanks(separatorName));
    rule_.SplitType = kCsvSplitType;
    rule_.SplitSeparator = sep ? *sep : ",";
    rule_.CsvHeader = header;
    ApplyCsv();
    templateModified_ = true;
    if (lines_.Has(index_))
        GoTo(index_);
}

void TBatchRun::ApplyCsv() {
    const bool csv = rule_.SplitType == kCsvSplitType && rule_.SplitSeparator.size() == 1;
    // The key joins the separator and the header flag, e.g. ";" with a header row gives ";h". A
    // separator longer than one byte means no CSV and gives the empty key.
    std::string key = csv ? rule_.SplitSeparator + (rule_.CsvHeader ? "h" : "n") : "";
    if (key == csvKey_)
        return;
    csvKey_ = key;
    csvHeader_.clear();
    csvNames_.clear();
    // A cut without a header row leaves the column count 0, so no record is checked against one.
    rule_.CsvColumns = 0;
    if (!csv) {
        lines_ = fileLines_;
        return;
    }
    const char sep = rule_.SplitSeparator[0];
    // A record may take several lines of the file when a quoted item holds line breaks.
    std::vector<std::string> records = CsvRecordTexts(fileLines_, sep);
    if (rule_.CsvHeader && !records.empty()) {
        csvHeader_ = std::move(records.front());
        records.erase(records.begin());
        std::string failure;
        // The names are parsed from the header as converted into the document code page, or from
        // the header as read when the conversion gives nothing.
        std::optional<std::string> header = ConvertRecord(csvHeader_, 1, converter_.get(), failure);
        if (auto names = ParseCsvItems(header ? *header : csvHeader_, sep)) {
            for (const std::string &n : *names)
                csvNames_.emplace_back(TrimBlanks(n));
            rule_.CsvColumns = static_cast<int32_t>(csvNames_.size());
        }
    }
    lines_ = TDataLines(records);
    // A cut can give fewer records than before, so an index beyond them goes back to the first
    // record.
    if (!lines_.Has(index_))
        index_ = 0;
    AssociateByColumnNames();
}

std::string TBatchRun::ColumnOfItem(size_t k) const {
    if (csvNames_.empty())
        return "";
    // The items of a group are each record's columns followed by the record marker, so they repeat
    // every names+1 items. With 3 names, items 0..2 are columns, item 3 is the marker (empty), and
    // item 4 is column 0 again.
    size_t column = k % (csvNames_.size() + 1);
    return column < csvNames_.size() ? csvNames_[column] : std::string();
}

size_t TBatchRun::AssociateByColumnNames() {
    if (csvNames_.empty())
        return 0;
    size_t done = 0;
    for (const std::string &name : target_.ObjectNames()) {
        if (name.empty())
            continue;
        bool hasLine = false;
        // An object named by any association line is left alone, even by a -1 line. That name test
        // ignores case and blanks, while the column match below is exact.
        for (const std::string &line : associations_) {
            std::string_view l(line);
            if (SameTextIgnoreCase(TrimBlanks(l.substr(0, std::min(l.find('='), l.size()))), name))
                hasLine = true;
        }
        if (hasLine)
            continue;
        for (size_t c = 0; c < csvNames_.size(); ++c) {
            if (csvNames_[c] == name) {
                // The item number is the column index, which addresses that column in the group's
                // first record.
                associations_.push_back(name + "=" + std::to_string(c));
                ++done;
                break;
            }
        }
    }
    return done;
}

} // namespace pressel
