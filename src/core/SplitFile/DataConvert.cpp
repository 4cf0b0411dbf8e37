/*
 * Turns the records of a data file into the text of one group. Each record is checked by
 * RecordProblem and, when there is a converter, converted into the document code page before
 * BuildGroupText joins the records. The first record that fails stops the group and leaves its
 * reason in failure. BuildShownGroupText skips the check and the conversion and only cuts each
 * record. DataSample gives the start of the lines for finding their encoding.
 */
#include "SplitFile/DataConvert.h"

#include "SplitFile/RecordCheck.h"
#include "SplitFile/SplitCut.h"
#include "text/CodePage.h"

#include <vector>

namespace pressel {

std::string DataSample(const TDataLines &lines) {
    // The limit is tested before each line is added, so the sample can pass 64 KB by up to one
    // line's 64 KB share plus its newline. For example, 65000 bytes followed by a long line gives
    // 65000 + 1 + 65536 bytes.
    constexpr size_t kSample = 1u << 16;
    std::string sample;
    for (size_t i = 0; lines.Has(i) && sample.size() < kSample; ++i) {
        if (i)
            sample += '\n';
        sample += lines[i].substr(0, kSample); // a long record is looked at, not copied
    }
    return sample;
}

std::optional<std::string> ConvertRecord(std::string_view record, size_t recordNumber,
                                         TDataConverter *converter, std::string &failure) {
    // The check runs before the converter is looked at, so a record with a NUL byte or too many
    // bytes is refused even when it is taken as it is.
    if (std::string why = RecordProblem(record); !why.empty()) {
        failure = "record " + std::to_string(recordNumber) + ": " + why;
        return std::nullopt;
    }
    if (!converter)
        return std::string(record);
    // The byte-order mark is dropped only for UTF-8 or mixed data, so it does not end up inside
    // the converted record.
    if (converter->From() == deUtf8 || converter->From() == deMixed)
        record.remove_prefix(Utf8BomLength(record));
    TConvertFailure f;
    auto converted = converter->Convert(record, &f);
    // When the failure names no encoding, the data's own encoding is named instead, next to the
    // system code page.
    if (!converted)
        failure = "record " + std::to_string(recordNumber) + ": " +
                  f.Describe(f.Encoding.empty() ? DataEncodingName(converter->From()) : f.Encoding,
                             CodePage::System().IconvName());
    return converted;
}

std::optional<std::string> BuildConvertedGroupText(const TDataLines &lines, size_t first,
                                                   int recordsPerPage, std::string_view separator,
                                                   TDataConverter *converter,
                                                   std::string &failure) {
    // Every record is checked, even one taken as it is.
    std::vector<std::string> records;
    // The loop stops at the group's size or at the last line, so a final group can be shorter. The
    // record number passed on is the 0-based index plus one.
    for (int k = 0; k < recordsPerPage && lines.Has(first + static_cast<size_t>(k)); ++k) {
        size_t i = first + static_cast<size_t>(k);
        auto record = ConvertRecord(lines[i], i + 1, converter, failure);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    // The converted records are lines of their own, so BuildGroupText starts at 0 over them rather
    // than at first.
    return BuildGroupText(TDataLines(records), 0, recordsPerPage, separator);
}

std::string BuildShownGroupText(const TDataLines &lines, size_t first, int recordsPerPage,
                                std::string_view separator) {
    std::vector<std::string> records;
    for (int k = 0; k < recordsPerPage && lines.Has(first + static_cast<size_t>(k)); ++k)
        records.emplace_back(lines[first + static_cast<size_t>(k)].substr(0, kMaxRecordBytes));
    return BuildGroupText(TDataLines(records), 0, recordsPerPage, separator);
}

} // namespace pressel
