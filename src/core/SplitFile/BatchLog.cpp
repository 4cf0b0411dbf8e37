#include "SplitFile/BatchLog.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pressel {

namespace {

[[noreturn]] void CannotCreate(const std::string &path, const std::string &reason) {
    throw EFileError("Create file failed! " + path + ": " + reason);
}

std::string RandomHex(size_t bytes) {
    unsigned char b[16] = {};
    bytes = std::min(bytes, sizeof b);
    if (::getrandom(b, bytes, 0) != static_cast<ssize_t>(bytes)) {
        static unsigned counter = 0;
        unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u ^ ++counter;
        std::memcpy(b, &v, std::min(bytes, sizeof v));
    }
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

} // namespace

std::string RandomLogTag() {
    return RandomHex(4);
}

// ---------------------------------------------------------------- the folder

TLogFolder::TLogFolder(const std::string &path) : path_(path.empty() ? "." : path) {
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST))
            CannotCreate(path_, std::strerror(errno));
        if (::lstat(path_.c_str(), &st) != 0)
            CannotCreate(path_, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0)
        CannotCreate(path_, "the log folder is a symbolic link owned by another user");
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        CannotCreate(path_, std::strerror(errno));
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        CannotCreate(path_, std::strerror(err));
    }
    // What the folder says about who may read what is made in it.
    if (::fgetxattr(fd_, "system.posix_acl_default", nullptr, 0) > 0)
        mode_ = 0666; // the default access list decides (the umask does not apply then)
    else if (st.st_mode & S_ISGID)
        mode_ = 0660; // a folder whose group shares its files
    else
        mode_ = 0600;
}

TLogFolder::~TLogFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string TLogFolder::File(const std::string &name) const {
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

// ---------------------------------------------------------------- one log

std::shared_ptr<TBatchLog> TBatchLog::Create(std::shared_ptr<TLogFolder> folder,
                                             const std::string &name) {
    // O_EXCL never opens what exists, a symbolic link (dangling or not) or a FIFO included.
    int fd = ::openat(folder->Fd(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      folder->NewFileMode());
    if (fd < 0) {
        if (errno == EEXIST)
            return nullptr;
        CannotCreate(folder->File(name), std::strerror(errno));
    }
    return std::shared_ptr<TBatchLog>(new TBatchLog(std::move(folder), name, fd));
}

std::shared_ptr<TBatchLog> TBatchLog::CreateUnpublished(std::shared_ptr<TLogFolder> folder,
                                                        const std::string &name) {
    std::shared_ptr<TBatchLog> log;
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0)
        fd = ::openat(folder->Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, folder->NewFileMode());
    if (fd >= 0) {
        log.reset(new TBatchLog(folder, name, fd));
    } else {
        // No file without a name here: a hidden one, made as exclusively as the logs.
        for (int attempt = 0; !log; ++attempt) {
            std::string hidden = "." + name + "." + RandomHex(6);
            log = Create(folder, hidden);
            if (log) {
                log->hidden_ = hidden;
                log->hiddenPath_ = folder->File(hidden);
            } else if (attempt > 100) {
                CannotCreate(folder->File(hidden), std::strerror(EEXIST));
            }
        }
        log->name_ = name;
        log->path_ = folder->File(name);
    }
    log->unpublished_ = true;
    return log;
}

TBatchLog::~TBatchLog() {
    if (unpublished_)
        Discard();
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

void TBatchLog::Remove() noexcept {
    if (!unpublished_)
        ::unlinkat(folder_->Fd(), name_.c_str(), 0);
}

void TBatchLog::Prepare() {
    Sync();
    if (!hidden_.empty())
        return;
    std::string source = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        std::string hidden = "." + name_ + "." + RandomHex(6);
        if (::linkat(AT_FDCWD, source.c_str(), folder_->Fd(), hidden.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            hidden_ = hidden;
            hiddenPath_ = folder_->File(hidden);
            break;
        }
        if (errno != EEXIST || attempt > 100)
            Fail(errno);
    }
    if (::fsync(folder_->Fd()) != 0 && errno != EINVAL)
        Fail(errno);
}

void TBatchLog::Publish() {
    if (hidden_.empty())
        Prepare();
    if (::renameat(folder_->Fd(), hidden_.c_str(), folder_->Fd(), name_.c_str()) != 0)
        throw EFileError("Cannot write file \"" + path_ + "\". " + std::strerror(errno) +
                         "; its records are in \"" + hiddenPath_ + "\"");
    hidden_.clear();
    hiddenPath_.clear();
    unpublished_ = false;
    ::fsync(folder_->Fd());
}

void TBatchLog::Discard() noexcept {
    if (!hidden_.empty())
        ::unlinkat(folder_->Fd(), hidden_.c_str(), 0);
    hidden_.clear();
    hiddenPath_.clear();
    unpublished_ = false;
}

// ---------------------------------------------------------------- reasons

std::string TBatchReasons::NameFor(const std::string &failureLog) {
    std::string stem = failureLog;
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
        stem.resize(stem.size() - 4);
    return stem + "原因.txt";
}

void TBatchReasons::Append(size_t firstRecord, size_t lastRecord, std::string_view reason) {
    if (!log_) {
        log_ = TBatchLog::Create(folder_, name_);
        if (!log_)
            throw EFileError("Create file failed! " + path_ + ": " + std::strerror(EEXIST));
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
