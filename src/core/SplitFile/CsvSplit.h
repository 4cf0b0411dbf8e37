// Data in comma-separated form (quoted items may hold the separator, doubled quotes and line
// breaks): the records of a data file, the items of a group, the column names of a header
// row, and the separator as a split template writes it.
#pragma once
#include "SplitFile/DataLines.h"
#include "SplitFile/SplitCut.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

// The split type of comma-separated data; the rule's SplitSeparator holds its separator.
inline constexpr const char *kCsvSplitType = "stCsv";

// "," ";" or "Tab" as a template writes the separator; FromName also takes "comma",
// "semicolon", "tab" (any case) and a tab or other single character that is neither a
// quote nor a line break. Nothing for anything else.
std::string CsvSeparatorName(std::string_view separator);
std::optional<std::string> CsvSeparatorFromName(std::string_view name);

// Whether a quoted item is still open at the end of line, given whether one was open at
// its start: the line break then belongs to the item and the record goes on.
bool CsvQuoteOpenAfter(std::string_view line, char separator, bool openAtStart);

// The records of lines: a record is one line, or several when a quoted item holds line
// breaks. A record keeps its bytes as read, breaks included where the lines lie one after
// the other in the file (otherwise its lines are joined by CR LF).
std::vector<std::string> CsvRecordTexts(const TDataLines &lines, char separator);

// The items of a text: separated by the separator, an item that starts with a quote runs to
// the closing quote and "" stands for one quote in it; a line break inside quotes becomes
// CR LF. Nothing when a quote is never closed. An empty text gives one empty item.
std::optional<TSplitItems> ParseCsvItems(std::string_view text, char separator);

// The items of a group text (BuildGroupText with the separator): nothing when a quote is
// never closed, when minItemNumber > 0 and the count differs, or when columns > 0 and a
// record of the group has another number of items than the header row.
std::optional<TSplitItems> SplitCsv(std::string_view text, char separator, int32_t minItemNumber,
                                    int32_t columns);
// Why SplitCsv rejects the text (UTF-8); empty when it accepts it.
std::string CsvRejectionReason(std::string_view text, char separator, int32_t minItemNumber,
                               int32_t columns);

} // namespace pressel
