#include "text/StringList.h"

#include "base/Errors.h"
#include "text/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <sys/random.h>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace pressel {

std::string TStringList::Text() const {
    std::string r;
    size_t n = 0;
    for (const auto &l : Lines)
        n += l.size() + 2;
    r.reserve(n);
    for (const auto &l : Lines) {
        r += l;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(std::string_view text) {
    Lines.clear();
    size_t breaks = 0;
    for (char c : text)
        breaks += c == '\n';
    Lines.reserve(breaks + 1);
    size_t i = 0, start = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            Lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        Lines.emplace_back(text.substr(start));
}

std::string TStringList::NameOf(std::string_view line) {
    size_t p = line.find('=');
    return std::string(p == std::string_view::npos ? line : line.substr(0, p));
}

std::string TStringList::ValueOf(std::string_view line) {
    size_t p = line.find('=');
    return p == std::string_view::npos ? std::string() : std::string(line.substr(p + 1));
}

int TStringList::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < Lines.size(); ++i) {
        size_t p = Lines[i].find('=');
        if (p != std::string::npos && SameTextIgnoreCase(std::string_view(Lines[i]).substr(0, p), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TStringList::Value(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueOf(Lines[i]);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Lines.erase(Lines.begin() + i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        Lines[i] = std::move(line);
    else
        Lines.push_back(std::move(line));
}

void TStringList::LoadFromFile(const std::string &path) { SetText(ReadFileBytes(path)); }

void TStringList::SaveToFile(const std::string &path) const { WriteFileAtomic(path, Text()); }

std::string ReadFileBytes(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw EFileError("Cannot open file " + path);
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        throw EFileError("Cannot open file " + path);
    return data;
}

namespace {

bool WriteAll(int fd, std::string_view data) {
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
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

bool WriteAndSync(int fd, const std::string &path, std::string_view data) {
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    CopyMode(fd, path);
    return ok;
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
    std::string name = (dir == "/" ? "" : dir) + "/." + base + ".";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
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

void WriteFileAtomic(const std::string &path, std::string_view data) {
    std::string dir = ".";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string failed = "Cannot create file " + path;

    // The data goes into a file without a name first, so a process killed while writing
    // leaves nothing behind; it gets a name only for the instant before the rename.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (!WriteAndSync(fd, path, data)) {
            ::close(fd);
            throw EFileError(failed);
        }
        std::string source = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempName(dir, base);
            if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                ::close(fd);
                if (std::rename(name.c_str(), path.c_str()) != 0) {
                    ::unlink(name.c_str());
                    throw EFileError(failed);
                }
                SyncFolder(dir);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        // Without /proc the unnamed file cannot be named: write a named one instead.
        ::close(fd);
    }

    std::string tmpl = TempName(dir, base) + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    fd = mkstemp(name.data());
    if (fd < 0)
        throw EFileError(failed);
    bool ok = WriteAndSync(fd, path, data);
    if (::close(fd) != 0 || !ok || std::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        throw EFileError(failed);
    }
    SyncFolder(dir);
}

} // namespace pressel
