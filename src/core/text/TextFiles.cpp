/*
 * Thin POSIX wrappers for appending to log files and making sure files and folders exist. Appends
 * open with O_APPEND, so each write lands at the file's current end, and WriteAll loops until
 * every byte is out. AppendToTextFile fails silently and never creates the file, while the checked
 * variant creates it and reports open, write and close errors.
 */
#include "text/TextFiles.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pressel {

namespace {

std::string Quoted(const std::string &fileName) {
    return "\"" + fileName + "\"";
}

// Writes all of data to fd, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view data) {
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // A partial write moves p forward and the loop writes the rest; EINTR retries the same
        // range.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void AppendToTextFile(const std::string &fileName, std::string_view text) {
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    ::close(fd);
}

void AppendToTextFileChecked(const std::string &fileName, std::string_view text) {
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFileError("Cannot open file " + Quoted(fileName) + ". " + std::strerror(errno));
    bool ok = WriteAll(fd, text);
    // errno is saved before close can overwrite it, and a close error is reported only when the
    // writes succeeded, so the first failure is the one reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        throw EFileError("Cannot write file " + Quoted(fileName) + ". " + std::strerror(err));
}

void CreateEmptyFileIfMissing(const std::string &fileName) {
    struct stat st;
    // An existing regular file is left untouched and never truncated; a folder or device under
    // that name raises.
    if (::stat(fileName.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw EFileError("Create file failed!");
        return;
    }
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFileError("Create file failed!");
    ::close(fd);
}

bool FolderExists(const std::string &path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureFolder(const std::string &path) {
    if (FolderExists(path))
        return true;
    if (path.empty())
        return false;
    // mkdir can fail because another process created the folder in the meantime; checking
    // FolderExists again turns that case into success.
    return ::mkdir(path.c_str(), 0777) == 0 || FolderExists(path);
}

} // namespace pressel
