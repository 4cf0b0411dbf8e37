#include "text/OutputFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pressel {

namespace {

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Beside(const std::string &dir, const std::string &name) {
    return (dir == "/" ? "" : dir) + "/" + name;
}

// A fresh hidden name next to the target for the finished file.
std::string TempName(const std::string &dir, const std::string &base) {
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        uint64_t v = static_cast<uint64_t>(::getpid()) << 20 ^ ++counter ^
                     static_cast<uint64_t>(::time(nullptr)) << 32;
        std::memcpy(bytes, &v, sizeof bytes);
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = "." + base + ".";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return Beside(dir, name);
}

// The old file's permissions, or those an ordinary new file would get.
void CopyMode(int fd, const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

// Flushes the folder entry of the rename, so the new file survives a power cut.
void SyncFolder(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string FollowLinks(const std::string &path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n;
        while ((n = ::readlink(p.c_str(), buf.data(), buf.size())) >= 0 &&
               static_cast<size_t>(n) == buf.size())
            buf.resize(buf.size() * 2);
        if (n < 0)
            return p;
        std::string link(buf.data(), static_cast<size_t>(n));
        p = link.front() == '/' ? link : Beside(FolderOf(p), link);
    }
    return p;
}

void TOutputFile::Fail(int err) {
    Abort();
    throw EFileError("Cannot create file " + path_ + ": " + std::strerror(err));
}

void TOutputFile::InUse() {
    Abort();
    throw EFileError("Cannot create file " + path_ + ": another process is writing this file");
}

void TOutputFile::Open(const std::string &path) {
    Abort();
    path_ = path;
    error_ = 0;
    direct_ = unnamed_ = false;
    temp_.clear();
    target_ = FollowLinks(path);
    dir_ = FolderOf(target_);
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        Fail(ELOOP);
    bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        Fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a socket is written as it is, never renamed over. A FIFO
        // waits here for its reader.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0)
            Fail(errno);
        direct_ = true;
        // Devices (a terminal, /dev/null) take any number of writers; a FIFO does not.
        if (!S_ISCHR(st.st_mode) && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                InUse();
            Fail(errno);
        }
        return;
    }

    // The claim on the output: a lock file beside the target, removed again at the end.
    // A holder removes it while still holding it, so a claim on a file that is no longer
    // there is retried.
    lockPath_ = Beside(dir_, "." + BaseOf(target_) + ".lock");
    for (int attempt = 0;; ++attempt) {
        lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (lockFd_ < 0)
            Fail(errno);
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(lockFd_);
            lockFd_ = -1;
            if (err == EWOULDBLOCK)
                InUse();
            Fail(err);
        }
        struct stat held, named;
        if (::fstat(lockFd_, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            break;
        ::close(lockFd_);
        lockFd_ = -1;
        if (attempt > 100)
            Fail(EAGAIN);
    }

    // The bytes go into a file without a name first, so a process killed while writing
    // leaves nothing behind; it gets a name only for the instant before the rename.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        unnamed_ = fd_ >= 0;
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            Fail(errno);
    }
    if (fd_ < 0) {
        std::string tmpl = TempName(dir_, BaseOf(target_)) + "XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0)
            Fail(errno);
        temp_ = name.data();
    }
}

long TOutputFile::WriteSome(const char *data, size_t size) {
    if (fd_ < 0) {
        if (!error_)
            error_ = EBADF;
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t w = ::write(fd_, data + done, size - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (!error_)
                error_ = errno;
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<long>(done);
}

void TOutputFile::Write(std::string_view data) {
    if (WriteSome(data.data(), data.size()) < 0)
        Fail(error_);
}

void TOutputFile::Commit() {
    if (fd_ < 0)
        Fail(error_ ? error_ : EBADF);
    if (error_)
        Fail(error_);
    if (direct_) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            Fail(errno);
        Abort();
        return;
    }
    if (::fsync(fd_) != 0)
        Fail(errno);
    CopyMode(fd_, target_);
    if (unnamed_) {
        std::string source = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0;; ++attempt) {
            std::string name = TempName(dir_, BaseOf(target_));
            if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                temp_ = name;
                break;
            }
            if (errno != EEXIST || attempt > 100)
                Fail(errno);
        }
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temp_.clear();
    SyncFolder(dir_);
    Abort(); // lets the claim go
}

void TOutputFile::ReleaseLock() noexcept {
    if (lockFd_ < 0)
        return;
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
}

void TOutputFile::Abort() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseLock();
}

void WriteOutputFile(const std::string &path, std::string_view data) {
    TOutputFile out(path);
    out.Write(data);
    out.Commit();
}

} // namespace pressel
