#include "text/UserLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pressel {

namespace {

// A folder of this user's that nobody else may write to; made when missing.
bool PrivateFolder(const std::string &path, bool make) {
    if (path.empty() || path.front() != '/')
        return false;
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

std::string Env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

} // namespace

std::string TUserLock::Folder() {
    // The runtime folder is the user's own and is emptied when the user logs out.
    if (std::string run = Env("XDG_RUNTIME_DIR"); PrivateFolder(run, false)) {
        std::string dir = run + "/pressel";
        if (PrivateFolder(dir, true))
            return dir;
    }
    std::string cache = Env("XDG_CACHE_HOME");
    if (cache.empty() && !Env("HOME").empty())
        cache = Env("HOME") + "/.cache";
    if (!cache.empty()) {
        ::mkdir(cache.c_str(), 0700);
        std::string dir = cache + "/pressel";
        std::string locks = dir + "/locks";
        struct stat st;
        if (::stat(cache.c_str(), &st) == 0 &&
            (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && PrivateFolder(locks, true))
            return locks;
    }
    // No home (a service): a folder of the user's in the shared temporary folder, used only
    // when it really is the user's own.
    std::string tmp = Env("TMPDIR");
    if (tmp.empty())
        tmp = "/tmp";
    std::string dir = tmp + "/pressel-locks-" + std::to_string(::geteuid());
    if (PrivateFolder(dir, true))
        return dir;
    return {};
}

TUserLock::TTake TUserLock::Take(const std::string &name) {
    Release();
    std::string folder = Folder();
    if (folder.empty())
        return lkFailed;
    std::string path = folder + "/" + name + ".lock";
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0)
            return lkFailed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return lkBusy;
            errno = err;
            return lkFailed;
        }
        // The holder before may have removed the file as it let go: the lock counts only
        // on the file that still bears the name.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return lkTaken;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return lkFailed;
}

void TUserLock::Release() noexcept {
    if (fd_ < 0)
        return;
    // Removed while still held, so nobody takes a lock on a file about to lose its name.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace pressel
