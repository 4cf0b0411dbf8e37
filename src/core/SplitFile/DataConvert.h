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
// holds a character the document code page cannot hold, bytes that are not valid in the
// data's encoding (a record in the document code page is checked too), a NUL byte, or more
// bytes than a record may have (RecordProblem). Without a converter the record is checked
// and taken as it is.
std::optional<std::string> ConvertRecord(std::string_view record, size_t recordNumber,
                                         TDataConverter *converter, std::string &failure);

// BuildGroupText over the converted records of the group.
std::optional<std::string> BuildConvertedGroupText(const TDataLines &lines, size_t first,
                                                   int recordsPerPage, std::string_view separator,
                                                   TDataConverter *converter, std::string &failure);

// The group text as read, for showing a group that cannot be used: BuildGroupText with each
// record cut to the longest a record may be.
std::string BuildShownGroupText(const TDataLines &lines, size_t first, int recordsPerPage,
                                std::string_view separator);

} // namespace pressel
