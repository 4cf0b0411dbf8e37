#include "SplitFile/BatchLog.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pressel {

std::shared_ptr<TBatchLog> TBatchLog::Open(const std::string &path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        throw EFileError("Create file failed!");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<TBatchLog>(new TBatchLog(path, fd));
}

TBatchLog::~TBatchLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

void TBatchLog::Fail(int err) const {
    throw EFileError("Cannot write file \"" + path_ + "\". " + std::strerror(err));
}

void TBatchLog::Append(std::string_view text) {
    off_t before = ::lseek(fd_, 0, SEEK_END);
    if (before < 0)
        Fail(errno);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = ::write(fd_, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            int err = w < 0 ? errno : ENOSPC;
            // No line is left half written.
            while (::ftruncate(fd_, before) != 0 && errno == EINTR) {
            }
            Fail(err);
        }
        done += static_cast<size_t>(w);
    }
}

void TBatchLog::Sync() {
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        Fail(errno);
}

} // namespace pressel
