// Files of settings size (designer.dat, defaults.dat, fields.dat, a calibration): read whole,
// but never more than a few megabytes, so a file that grew by mistake, or a link to an
// endless device, is refused with its name instead of filling the memory.
#pragma once
#include <cstddef>
#include <string>

namespace pressel {

constexpr size_t kMaxSmallFileBytes = size_t(4) << 20; // 4 MB

// The bytes of the file. Raises EFileError "Cannot open file NAME: REASON" when it cannot be
// read (a folder included), and "Cannot read file NAME: it is larger than 4 MB" once more
// than limit bytes came, without reading on.
std::string ReadSmallFile(const std::string &path, size_t limit = kMaxSmallFileBytes);

} // namespace pressel
