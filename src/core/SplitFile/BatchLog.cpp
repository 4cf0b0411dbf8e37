/*
 * Creates and fills a run's log files through one folder descriptor. TLogFolder opens and checks
 * the folder and picks the mode of new files. TBatchLog makes each file with O_EXCL relative to
 * that descriptor, and TBatchReasons makes its file at its first line. An unpublished log lives as
 * an unnamed O_TMPFILE file or under a hidden name: Prepare syncs it and gives it a name,
 * NoteOutput records the output about to be placed, and Publish renames it over the name Create
 * made first. RollForward, run at the next start, reads leftover notes and then publishes or
 * deletes their hidden logs.
 */
#include "SplitFile/BatchLog.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace pressel {

namespace {

[[noreturn]] void CannotCreate(const std::string &path, const std::string &reason) {
    throw EFileError("Create file failed! " + path + ": " + reason);
}

constexpr const char *kNoteSuffix = ".commit";

// Returns two lowercase hex digits per byte, capped at 16 bytes; RandomHex(6) gives 12 digits.
// When getrandom does not fill every byte, up to the first four come from the process id mixed
// with a counter that changes on each call, so consecutive names in one process still differ.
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
        // The high nibble comes first: byte 0xa7 gives "a" then "7".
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
    // lstat, not stat, so a symbolic link is seen as a link and its owner can be checked. A
    // missing folder is made and looked at again; EEXIST covers one made meanwhile by another
    // process.
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST))
            CannotCreate(path_, std::strerror(errno));
        if (::lstat(path_.c_str(), &st) != 0)
            CannotCreate(path_, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0)
        CannotCreate(path_, "the log folder is a symbolic link owned by another user");
    // A link that passed the owner check is followed here. The fstat below reads the mode of the
    // opened folder itself, not of the link.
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

// path_ is never empty (the constructor turns empty into "."), so back() is defined; "logs/" and
// "logs" both give "logs/NAME".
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
    // EEXIST returns null so the caller can try another name; any other error raises.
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
    // Prepare names an O_TMPFILE file by linking /proc/self/fd/N, so the unnamed file is used only
    // when that path is reachable. Otherwise, or when the file system refuses O_TMPFILE, the
    // hidden-name branch runs.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd = ::openat(folder->Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, folder->NewFileMode());
    if (fd >= 0) {
        log.reset(new TBatchLog(folder, name, fd));
    } else {
        // No file without a name here: a hidden one, made as exclusively as the logs.
        for (int attempt = 0; !log; ++attempt) {
            // Name "X.txt" gives ".X.txt." plus 12 hex digits. A taken name is tried again, and
            // after 102 tries EEXIST is raised.
            std::string hidden = "." + name + "." + RandomHex(6);
            log = Create(folder, hidden);
            if (log) {
                log->hidden_ = hidden;
                log->hiddenPath_ = folder->File(hidden);
            } else if (attempt > 100) {
                CannotCreate(folder->File(hidden), std::strerror(EEXIST));
            }
        }
        // Create set name_ and path_ to the hidden name; they are set back to the final name that
        // Publish renames onto.
        log->name_ = name;
        log->path_ = folder->File(name);
    }
    log->unpublished_ = true;
    return log;
}

TBatchLog::~TBatchLog() {
    // Discard removes the hidden link and any note before the descriptor closes; an unnamed file
    // goes away with the close.
    if (unpublished_)
        Discard();
    if (fd_ >= 0)
        ::close(fd_);
}

void TBatchLog::Fail(int err) const {
    throw EFileError("Cannot write file \"" + path_ + "\". " + std::strerror(err));
}

void TBatchLog::Append(std::string_view text) {
    // The end offset is both where the writes start and where the file is cut back to if one
    // fails.
    off_t before = ::lseek(fd_, 0, SEEK_END);
    if (before < 0)
        Fail(errno);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = ::write(fd_, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is taken as a full disk (ENOSPC). The truncate is retried only on
        // EINTR, and the write's error, not the truncate's, is raised.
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
    // EINVAL, returned for a file that supports no synchronization, is not treated as a failure.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        Fail(errno);
}

void TBatchLog::Remove() noexcept {
    // For an unpublished log, name_ is the file Create made separately, so it is left to its own
    // owner.
    if (!unpublished_)
        ::unlinkat(folder_->Fd(), name_.c_str(), 0);
}

void TBatchLog::Prepare() {
    // Data is synced before a hidden name appears. A log made under a hidden name already has one
    // and only syncs.
    Sync();
    if (!hidden_.empty())
        return;
    // linkat with AT_SYMLINK_FOLLOW on /proc/self/fd/N gives the unnamed file a name. EEXIST picks
    // a new random name, up to 102 tries.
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
    // Syncing the folder makes the new link itself durable.
    if (::fsync(folder_->Fd()) != 0 && errno != EINVAL)
        Fail(errno);
}

void TBatchLog::Publish() {
    if (hidden_.empty())
        Prepare();
    // renameat replaces name_ in one step, so a reader sees either the empty log Create made or
    // the full one. On failure the hidden file stays and its path is in the error.
    if (::renameat(folder_->Fd(), hidden_.c_str(), folder_->Fd(), name_.c_str()) != 0)
        throw EFileError("Cannot write file \"" + path_ + "\". " + std::strerror(errno) +
                         "; its records are in \"" + hiddenPath_ + "\"");
    hidden_.clear();
    hiddenPath_.clear();
    unpublished_ = false;
    // The note is dropped only after the rename, so a process killed before this point leaves a
    // note that RollForward can finish.
    DropNote();
    ::fsync(folder_->Fd());
}

void TBatchLog::Discard() noexcept {
    if (!hidden_.empty())
        ::unlinkat(folder_->Fd(), hidden_.c_str(), 0);
    hidden_.clear();
    hiddenPath_.clear();
    unpublished_ = false;
    DropNote();
}

void TBatchLog::DropNote() noexcept {
    if (!note_.empty())
        ::unlinkat(folder_->Fd(), note_.c_str(), 0);
    note_.clear();
}

void TBatchLog::NoteOutput(const std::string &target, dev_t device, ino_t inode) {
    if (hidden_.empty())
        Prepare();
    // The note's name is the hidden name plus ".commit", which RollForward strips to find the log:
    // ".X.ab12cd34ef56" gets ".X.ab12cd34ef56.commit".
    std::string note = hidden_ + kNoteSuffix;
    int fd = ::openat(folder_->Fd(), note.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail(errno);
    note_ = note;
    // Three newline-ended lines: process id, then device and inode, then the target path, e.g.
    // "4242\n2049 131077\n/out/a.pdf\n".
    const std::string text = std::to_string(::getpid()) + "\n" +
                             std::to_string(static_cast<unsigned long long>(device)) + " " +
                             std::to_string(static_cast<unsigned long long>(inode)) + "\n" +
                             target + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // errno is saved before close, which may change it.
    int err = errno;
    ::close(fd);
    if (!ok) {
        DropNote();
        Fail(err);
    }
}

void TBatchLog::RollForward(const TLogFolder &folder) noexcept {
    int dirFd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const std::string suffix = kNoteSuffix;
    std::vector<std::string> notes;
    while (struct dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        // Names starting with "." and ending in ".commit", with something between, are notes. They
        // are collected first, so the renames and unlinks below do not disturb readdir.
        if (name.size() > suffix.size() + 1 && name[0] == '.' &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            notes.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &note : notes) {
        int fd = ::openat(folder.Fd(), note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[8192];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n <= 0)
            continue;
        std::string text(buf, static_cast<size_t>(n));
        unsigned long long pid = 0, device = 0, inode = 0;
        int used = 0;
        // %n counts the characters the three numbers and their newlines took; what follows,
        // without its final newline, is the target. A note whose last byte read is not a newline
        // is skipped.
        if (std::sscanf(text.c_str(), "%llu\n%llu %llu\n%n", &pid, &device, &inode, &used) != 3 ||
            used <= 0 || text.back() != '\n')
            continue; // not a note of ours: left alone
        std::string target = text.substr(static_cast<size_t>(used));
        target.pop_back();
        // kill with signal 0 only probes: success or EPERM means a process with that id exists.
        if (pid != static_cast<unsigned long long>(::getpid()) &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue; // its run is still going
        // ".NAME.RANDOM.commit": the hidden log is ".NAME.RANDOM", published as NAME.
        std::string hidden = note.substr(0, note.size() - suffix.size());
        size_t dot = hidden.rfind('.');
        // ".X.txt.ab12cd34ef56" has its last dot before the random part, so the name is "X.txt";
        // dot > 1 requires at least one character of name.
        std::string name = dot > 1 ? hidden.substr(1, dot - 1) : std::string();
        struct stat st;
        // The output counts as placed only when the target path now holds the noted file, with the
        // same device and inode. Then the log is published; otherwise it is deleted, and the note
        // goes either way.
        bool placed = !target.empty() && ::stat(target.c_str(), &st) == 0 &&
                      static_cast<unsigned long long>(st.st_dev) == device &&
                      static_cast<unsigned long long>(st.st_ino) == inode;
        if (placed && !name.empty())
            ::renameat(folder.Fd(), hidden.c_str(), folder.Fd(), name.c_str());
        else
            ::unlinkat(folder.Fd(), hidden.c_str(), 0);
        ::unlinkat(folder.Fd(), note.c_str(), 0);
    }
    ::fsync(folder.Fd());
}

// ---------------------------------------------------------------- reasons

std::string TBatchReasons::NameFor(const std::string &failureLog) {
    std::string stem = failureLog;
    // "report.txt" gives "report原因.txt", and "report" gives the same.
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
        stem.resize(stem.size() - 4);
    return stem + "原因.txt";
}

void TBatchReasons::Append(size_t firstRecord, size_t lastRecord, std::string_view reason) {
    // The file is made only at the first reason, so a run without failures leaves none; a name
    // that exists raises rather than being appended to.
    if (!log_) {
        log_ = TBatchLog::Create(folder_, name_);
        if (!log_)
            throw EFileError("Create file failed! " + path_ + ": " + std::strerror(EEXIST));
    }
    std::string line = std::to_string(firstRecord);
    // (3, 5, "a\r\nb") gives "3-5\ta; b\r\n", and (7, 7, ...) starts with just "7". Each run of CR
    // and LF becomes one "; ".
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
    // One Append per line, so a failed write cuts back only this line.
    log_->Append(line + "\r\n");
}

} // namespace pressel
