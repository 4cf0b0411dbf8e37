// Records of a data file in the encoding they come in: the group text is built from the
// records converted into the document code page, so that byte positions and separators
// keep meaning bytes of the document code page; the records themselves stay as read.
#pragma once
#include "SplitFile/DataLines.h"
#include "text/DataEncoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace pressel {

// The first lines of the data, up to about 64 KB, for finding their encoding.
std::string DataSample(const TDataLines &lines);

// One record converted into the document code page (a UTF-8 byte-order mark at its start
// dropped); nothing, with the reason naming the 1-based record and the character, when it
// holds a character the document code page cannot hold or bytes that are not valid in the
// data's encoding. Without a converter the record is taken as it is.
std::optional<std::string> ConvertRecord(std::string_view record, size_t recordNumber,
                                         TDataConverter *converter, std::string &failure);

// BuildGroupText over the converted records of the group.
std::optional<std::string> BuildConvertedGroupText(const TDataLines &lines, size_t first,
                                                   int recordsPerPage, std::string_view separator,
                                                   TDataConverter *converter, std::string &failure);

} // namespace pressel
