// What makes a data record unusable whatever its encoding: a NUL byte (no text holds one, and
// it would cut the record short wherever it is passed on) and a length beyond the limit that
// keeps a record's cutting, filling and painting to a bounded time and memory.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pressel {

constexpr size_t kMaxRecordBytes = size_t(1) << 20; // 1 MB a record

// Why the record cannot be used ("holds a NUL byte at byte 7", "is 52428800 bytes long, more
// than the 1048576 bytes a record may have"), or "" when it can.
std::string RecordProblem(std::string_view record);

} // namespace pressel
