#include "text/OutputFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstddef>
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

bool gReplaceReadOnly = false;
std::string gReadOnlyHint;
thread_local std::function<void()> *gPlaced = nullptr;
thread_local std::function<void(const std::string &, dev_t, ino_t)> *gPlacing = nullptr;

void RunPlacingHook(const std::string &target, int fd) {
    struct stat st;
    if (gPlacing && *gPlacing && ::fstat(fd, &st) == 0) {
        auto placing = std::move(*gPlacing);
        *gPlacing = nullptr;
        placing(target, st.st_dev, st.st_ino);
    }
}

void RunPlacedHook() {
    if (gPlaced && *gPlaced) {
        std::function<void()> placed = std::move(*gPlaced);
        *gPlaced = nullptr;
        placed();
    }
}

// Read-only as a file manager sees it: not writable for this user, or (for the superuser,
// whom no permission stops) without any write permission at all.
bool IsReadOnly(const struct stat &st) {
    if ((st.st_mode & 0222) == 0)
        return true;
    if (::geteuid() == 0)
        return false;
    if (st.st_uid == ::geteuid())
        return (st.st_mode & 0200) == 0;
    return false; // decided by access() in Open
}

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

// 16 hex digits of an FNV-1a hash of text.
std::string Hash64(const std::string &text, uint64_t h) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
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

void TOutputFile::SetReplaceReadOnly(bool replace, std::string refusalHint) {
    gReplaceReadOnly = replace;
    gReadOnlyHint = std::move(refusalHint);
}

TOutputFile::TPlacedHook::TPlacedHook(
    std::function<void()> placed, std::function<void(const std::string &, dev_t, ino_t)> placing) {
    gPlaced = new std::function<void()>(std::move(placed));
    gPlacing = new std::function<void(const std::string &, dev_t, ino_t)>(std::move(placing));
}

TOutputFile::TPlacedHook::~TPlacedHook() {
    delete gPlaced;
    gPlaced = nullptr;
    delete gPlacing;
    gPlacing = nullptr;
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
    direct_ = unnamed_ = through_ = false;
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

    // The claim on the output: a lock that only this user's processes can take (another
    // local user cannot hold it and block the file), let go when the process ends.
    if (!gReplaceReadOnly && exists &&
        (IsReadOnly(st) || (::geteuid() != 0 && ::access(target_.c_str(), W_OK) != 0))) {
        Abort();
        throw EFileError("Cannot create file " + path_ + ": the file is read-only" + gReadOnlyHint);
    }
    through_ = exists && st.st_nlink > 1;
    struct stat dirStat;
    if (::stat(dir_.c_str(), &dirStat) != 0)
        Fail(errno);
    std::string key = std::to_string(dirStat.st_dev) + ":" + std::to_string(dirStat.st_ino) + "/" +
                      BaseOf(target_);
    switch (lock_.Take("output-" + Hash64(key, 0xcbf29ce484222325ull) +
                       Hash64(key, 0x84222325cbf29ce4ull))) {
    case TUserLock::lkTaken:
        break;
    case TUserLock::lkBusy:
        InUse();
    case TUserLock::lkFailed:
        break; // no folder of the user's own for locks: written unclaimed
    }

    // The bytes go into a file without a name first, so a process killed while writing
    // leaves nothing behind; it gets a name only for the instant before the rename.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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
        RunPlacedHook();
        return;
    }
    int synced;
    while ((synced = ::fsync(fd_)) != 0 && errno == EINTR) {
    }
    if (synced != 0)
        Fail(errno);
    if (through_) {
        WriteThrough();
        return;
    }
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
    RunPlacingHook(target_, fd_);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temp_.clear();
    RunPlacedHook();
    SyncFolder(dir_);
    Abort(); // lets the claim go
}

// The complete bytes copied into the file itself, so its other hard links see them too.
// Its room is reserved first: a disk too full for the new bytes leaves the old ones.
void TOutputFile::WriteThrough() {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    int out = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (out < 0)
        Fail(errno);
    auto failOut = [&](int err) {
        ::close(out);
        Fail(err);
    };
    if (st.st_size > 0) {
        int r = ::posix_fallocate(out, 0, st.st_size);
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL)
            failOut(r);
    }
    std::vector<char> buf(1 << 16);
    off_t pos = 0;
    while (pos < st.st_size) {
        ssize_t n = ::pread(fd_, buf.data(), buf.size(), pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failOut(n < 0 ? errno : EIO);
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::pwrite(out, buf.data() + done, static_cast<size_t>(n - done), pos + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                failOut(w < 0 ? errno : ENOSPC);
            done += w;
        }
        pos += n;
    }
    if (::ftruncate(out, st.st_size) != 0 || ::fsync(out) != 0)
        failOut(errno);
    if (::close(out) != 0)
        Fail(errno);
    Abort();
    RunPlacedHook();
}

void TOutputFile::ReleaseLock() noexcept {
    lock_.Release();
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
