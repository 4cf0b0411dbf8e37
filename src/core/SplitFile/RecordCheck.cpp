/*
 * Checks the length first, then the first NUL; its position is 1-based, so a NUL as the first byte
 * gives "at byte 1".
 */
#include "SplitFile/RecordCheck.h"

#include <cstring>

namespace pressel {

std::string RecordProblem(std::string_view record) {
    if (record.size() > kMaxRecordBytes)
        return "is " + std::to_string(record.size()) + " bytes long, more than the " +
               std::to_string(kMaxRecordBytes) + " bytes a record may have";
    if (const void *nul = std::memchr(record.data(), '\0', record.size()))
        return "holds a NUL byte at byte " +
               std::to_string(static_cast<const char *>(nul) - record.data() + 1);
    return {};
}

} // namespace pressel
