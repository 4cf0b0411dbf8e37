/*
 * Small text and file helpers: blank trimming, strict decimal parsing into 32-bit integers,
 * splitting name = value lines, appending text to a file, and creating an empty file or a folder.
 * The file helpers call POSIX directly; the checked ones raise EFileError with the system's error
 * text, while the plain append drops every failure.
 */
#include "SplitFile/SplitFileHelpers.h"

#include "SplitFile/SplitErrors.h"
#include "text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pressel {

namespace {

// Control bytes, NUL and space count as blank; the unsigned cast keeps bytes from 0x80 up, as in
// multibyte text, from counting.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string Quoted(const std::string &fileName) {
    return "\"" + fileName + "\"";
}

// Writes all of data to fd, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view data) {
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // On failure errno is left as write set it, which AppendToTextFileChecked reads right
        // after.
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

std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Takes only an optional sign and at least one digit, with no blanks; "" and "+" alone are
// refused.
std::optional<int32_t> TryStrToInt32(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The bound is one past INT32_MAX, so "-2147483648" survives and becomes INT32_MIN, while
        // "2147483648" passes here and fails the range check below; the early exit also keeps long
        // digit strings from overflowing.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

int32_t StrToInt32(std::string_view s) {
    if (auto v = TryStrToInt32(s))
        return *v;
    throw EConvertError("'" + CodePage::System().ToUtf8(s) + "' is not a valid integer value");
}

// Splits at the first '=', so "a = b=c" gives name "a" and value "b=c"; only a missing '=' or one
// in the first column is refused, so " = x" still gives an empty name.
bool ParseNameValueLine(std::string_view line, std::string &name, std::string &value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return false;
    name = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    return true;
}

// Appends without creating the file and ignores every failure.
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
    // errno is saved before close can change it; a close failure is reported only when the write
    // succeeded, so the first error wins.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        throw EFileError("Cannot write file " + Quoted(fileName) + ". " + std::strerror(err));
}

// An existing regular file is left untouched, not truncated; an existing non-regular entry raises
// the same error as a failed create.
void CreateEmptyFileIfMissing(const std::string &fileName) {
    struct stat st;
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

// Creates one level only; if mkdir fails, the second check still succeeds when the folder exists
// by then.
bool EnsureFolder(const std::string &path) {
    if (FolderExists(path))
        return true;
    if (path.empty())
        return false;
    return ::mkdir(path.c_str(), 0777) == 0 || FolderExists(path);
}

} // namespace pressel
