// Cutting the records of a data file into items: the group text of a page, cutting at fixed
// byte positions or at a separator, and the split rule that chooses between them. Offsets
// are bytes of the system code page; a character is never cut in two.
#pragma once
#include "SplitFile/DataLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

using TSplitItems = std::vector<std::string>;

// How a group text is cut (the split template holds the same values).
struct TSplitRule {
    std::string SplitType = "stLength"; // "stLength", "stSeparator" or "stCsv"
    std::string SplitSeparator;         // the separator of "stCsv" too
    bool CsvHeader = true;              // "stCsv": the first record names the columns
    std::vector<std::string> Starts;    // decimal byte offsets, length mode
    std::vector<std::string> Lengths;   // decimal byte lengths, length mode
    int32_t MinLineLength = 0;
    int32_t MinItemNumber = 0;
    int32_t RecordsPerPage = 1;
    int32_t CsvColumns = 0; // the header row's item count, set from the data (not stored)
};

// "{下一条}" in the system code page: joins the records of a group.
const std::string &NextRecordMarker();

// The records first .. first+recordsPerPage-1 joined by separator + marker + separator; a
// record past the last line is replaced by line `first` again. Empty when first is not a line.
std::string BuildGroupText(const TDataLines &lines, size_t first, int recordsPerPage,
                           std::string_view separator);

// Item k is the text from byte starts[k], lengths[k] bytes long, cut short at the end of the
// text. A character whose first byte lies in an item's range belongs wholly to that item, so
// a boundary inside a double-byte character moves to the character's end. Nothing when the
// text is shorter than minLineLength or a start or length is not a decimal integer.
std::optional<TSplitItems> SplitByLength(std::string_view text,
                                         const std::vector<std::string> &starts,
                                         const std::vector<std::string> &lengths,
                                         int32_t minLineLength);

// The texts between occurrences of separator (found only at character boundaries), plus a
// non-empty rest. Nothing when minItemNumber > 0 and the item count differs from it.
std::optional<TSplitItems> SplitBySeparator(std::string_view text, std::string_view separator,
                                            int32_t minItemNumber);

// Cuts by the rule's split type (CsvSplit.h for "stCsv"); any other split type rejects the group.
std::optional<TSplitItems> SplitGroup(const TSplitRule &rule, std::string_view text);

// Why SplitGroup rejects the text, in words (UTF-8): too short, the wrong number of items, a
// start or length that is not a number, an unknown split type. Empty when it accepts it.
std::string RejectionReason(const TSplitRule &rule, std::string_view text);

// First occurrence of what in text at or after byte `from` that starts and ends on character
// boundaries; npos when none.
size_t FindOnBoundary(std::string_view text, std::string_view what, size_t from = 0);

// Converts between byte offsets of a code page text and offsets in its UTF-16 form (how a
// window shows the text), so a selection on screen becomes byte offsets and back.
size_t Utf16ToByteOffset(std::string_view text, size_t utf16Offset);
size_t ByteToUtf16Offset(std::string_view text, size_t byteOffset);

} // namespace pressel
