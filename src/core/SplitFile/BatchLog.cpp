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

std::string TBatchReasons::NameFor(const std::string &failureLog) {
    std::string stem = failureLog;
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
        stem.resize(stem.size() - 4);
    return stem + "原因.txt";
}

void TBatchReasons::Append(size_t firstRecord, size_t lastRecord, std::string_view reason) {
    if (!log_) {
        try {
            log_ = TBatchLog::Open(path_);
        } catch (const EFileError &) {
            throw EFileError("Cannot create file \"" + path_ + "\"");
        }
        if (!log_) // the failure log's lock keeps other runs away; someone else holds it
            throw EFileError("Cannot write file \"" + path_ + "\". It is in use");
    }
    std::string line = std::to_string(firstRecord);
    if (lastRecord > firstRecord)
        line += "-" + std::to_string(lastRecord);
    line += '\t';
    for (size_t i = 0; i < reason.size(); ++i) {
        if (reason[i] == '\r' || reason[i] == '\n') {
            while (i + 1 < reason.size() && (reason[i + 1] == '\r' || reason[i + 1] == '\n'))
                ++i;
            line += "; ";
        } else {
            line += reason[i];
        }
    }
    log_->Append(line + "\r\n");
}

} // namespace pressel
