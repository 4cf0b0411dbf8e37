/*
 * Reads a whole file into a string through a 64 KiB buffer and counts the bytes as they arrive, so
 * an oversized or endless source is stopped at the limit instead of being read to its end.
 */
#include "text/SmallFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pressel {

namespace {

// Whole mebibytes are shown in MB (4194304 gives "4 MB"); any other size, such as 5000, is shown
// in bytes.
std::string SizeText(size_t bytes) {
    if (bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string ReadSmallFile(const std::string &path, size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFileError("Cannot open file " + path + ": " + std::strerror(errno));
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            throw EFileError("Cannot open file " + path + ": " + std::strerror(err));
        }
        if (n == 0)
            break;
        // The check comes before the append, so no more than limit bytes are ever held; a file of
        // exactly limit bytes is accepted.
        if (data.size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            throw EFileError("Cannot read file " + path + ": it is larger than " + SizeText(limit));
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

} // namespace pressel
