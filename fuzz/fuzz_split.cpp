// The splitter: a split template (up to the first NUL byte) read from a file, and the data
// file (the rest) cut into groups and items as a batch run cuts them.
#include "FuzzSupport.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/CsvSplit.h"
#include "SplitFile/SplitCut.h"
#include "SplitFile/SplitFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view all(reinterpret_cast<const char *>(data), size);
    size_t nul = all.find('\0');
    std::string_view templ = all.substr(0, nul);
    std::string_view rest =
        nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

    TSplitFile file(fuzz::ScratchFile(".sft", templ));
    try {
        file.ReadTemplate();
    } catch (const std::exception &) {
    }
    file.IsValid();
    TSplitRule rule = file.Rule();
    rule.RecordsPerPage = std::clamp(rule.RecordsPerPage, 1, TBatchRun::kMaxRecordsPerPage);

    TDataLines lines = TDataLines::FromBytes(std::string(rest));
    for (size_t first = 0; first < lines.Count() && first < 64; first += rule.RecordsPerPage) {
        std::string group = BuildGroupText(lines, first, rule.RecordsPerPage, rule.SplitSeparator);
        SplitGroup(rule, group);
        size_t u = ByteToUtf16Offset(group, group.size() / 2);
        Utf16ToByteOffset(group, u);
    }
    // Comma-separated data: records over quoted line breaks, and the items of each.
    const char sep = rule.SplitSeparator.size() == 1 ? rule.SplitSeparator[0] : ',';
    std::vector<std::string> records = CsvRecordTexts(lines, sep);
    for (size_t i = 0; i < records.size() && i < 64; ++i)
        ParseCsvItems(records[i], sep);
    return 0;
}
