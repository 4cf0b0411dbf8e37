/*
 * Finds the lines of a data text as they are asked for, and reads a file's lines front to back.
 * TDataLines keeps its bytes in a shared Bytes, which is either an owned string or a read-only
 * private mapping. ScanTo walks the breaks forward on demand and keeps the start of every 64th
 * line. operator[] walks from the nearest kept start, or from the line read last. Release gives
 * back mapped pages far behind the scan or behind the reads. TDataLineReader instead reads 1 MB
 * blocks into a buffer and drops what was consumed before each block. Both turn a file with a
 * UTF-16 byte-order mark into UTF-8 and refuse one that looks like UTF-16 without the mark.
 */
#include "SplitFile/DataLines.h"

#include "base/Errors.h"
#include "text/StringList.h"
#include "text/Utf16Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pressel {

namespace {
constexpr size_t kMarkEvery = 64;
}

// The bytes of the lines: a string of their own or a mapped file.
struct TDataLines::Bytes {
    std::string owned;
    void *map = nullptr;
    size_t mapSize = 0;
    // The mapping is unmapped when the last TDataLines sharing these bytes goes, so views handed
    // out stay valid while any copy lives.
    ~Bytes() {
        if (map)
            ::munmap(map, mapSize);
    }
    std::string_view View() const {
        return map ? std::string_view(static_cast<const char *>(map), mapSize)
                   : std::string_view(owned);
    }
};

TDataLines::TDataLines(std::initializer_list<std::string_view> lines)
    : TDataLines(std::vector<std::string>(lines.begin(), lines.end())) {}

// The lines are stored back to back in one string with (offset, length) spans and no breaks
// between them. given_ makes Has, Count and operator[] use the spans instead of scanning.
TDataLines::TDataLines(const std::vector<std::string> &lines) {
    auto b = std::make_shared<Bytes>();
    for (const std::string &l : lines) {
        spans_.emplace_back(b->owned.size(), l.size());
        b->owned += l;
    }
    bytes_ = std::move(b);
    // The view is taken only after all appends, since an append may reallocate owned.
    text_ = bytes_->View();
    given_ = true;
}

TDataLines TDataLines::FromBytes(std::string bytes) {
    TDataLines r;
    auto b = std::make_shared<Bytes>();
    b->owned = std::move(bytes);
    r.bytes_ = std::move(b);
    r.text_ = r.bytes_->View();
    // end_ is where scanning stops. The lines themselves are found later by ScanTo.
    r.end_ = r.text_.size();
    return r;
}

TDataLines TDataLines::FromFile(const std::string &fileName) {
    return FromData(MapFile(fileName), fileName);
}

std::shared_ptr<TDataLines::Bytes> TDataLines::MapFile(const std::string &fileName) {
    auto b = std::make_shared<Bytes>();
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFileError("Cannot open file " + fileName + ": " + std::strerror(errno));
    struct stat st;
    // Zero-length files are read instead of mapped, since mmap refuses a zero length. This also
    // covers special files that report size 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd); // a pipe or a special file is read as a whole
        b->owned = ReadFileBytes(fileName);
        return b;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // errno is saved before close, which may change it.
    int err = errno;
    ::close(fd);
    if (map == MAP_FAILED) {
        // Only lack of memory, or a file that cannot be mapped, falls back to reading; any other
        // mapping failure is raised as a failure to open.
        if (err != ENOMEM && err != ENODEV)
            throw EFileError("Cannot open file " + fileName + ": " + std::strerror(err));
        b->owned = ReadFileBytes(fileName);
        return b;
    }
    ::madvise(map, size, MADV_SEQUENTIAL);
    b->map = map;
    b->mapSize = size;
    return b;
}

TDataLines TDataLines::FromData(std::shared_ptr<Bytes> b, const std::string &fileName) {
    std::string_view view = b->View();
    TUtf16Order order = Utf16Bom(view);
    if (order != u16None) {
        // The UTF-16 text is converted once into an owned UTF-8 string. The mapping in b is
        // dropped when this returns.
        TDataLines r = FromBytes(Utf16ToUtf8(view, order));
        r.utf16_ = true;
        return r;
    }
    if (LooksLikeUtf16(view))
        throw EFileError(Utf16WithoutBomMessage(fileName));
    TDataLines r;
    r.bytes_ = std::move(b);
    r.text_ = r.bytes_->View();
    r.end_ = r.text_.size();
    return r;
}

size_t TDataLines::LineEnd(size_t pos) const {
    const char *p = text_.data();
    // Only bytes before end_ are looked at, so a last line without a break ends at end_.
    while (pos < end_) {
        char c = p[pos];
        if (c == '\r' || c == '\n')
            return pos;
        ++pos;
    }
    return pos;
}

size_t TDataLines::NextStart(size_t brk) const {
    if (brk >= end_)
        return brk;
    // CR LF counts as one break, and a lone CR or LF as one each. So "a\r\rb" gives the lines "a",
    // "" and "b".
    if (text_[brk] == '\r' && brk + 1 < end_ && text_[brk + 1] == '\n')
        return brk + 2;
    return brk + 1;
}

void TDataLines::ScanTo(size_t i) const {
    // A line is counted only while scanPos_ is before end_, so a final break starts no further
    // line. For example, "a\n" ends complete with one line.
    while (!complete_ && known_ <= i) {
        if (scanPos_ >= end_) {
            complete_ = true;
            break;
        }
        if (known_ % kMarkEvery == 0)
            marks_.push_back(scanPos_);
        ++known_;
        scanPos_ = NextStart(LineEnd(scanPos_));
        // Every 4096 lines found, the pages behind the scan are offered to Release.
        if (known_ % 4096 == 0)
            Release(scanPos_, released_);
    }
}

// A mapped file's pages far behind the scan are given back: skipping a million records costs
// the pages of the records shown, not of the whole file (they are read again if asked for).
// So are the pages far behind the records read, when they are read one after the other after
// the scan (a run checks every record first, then prints them): a run keeps a few megabytes
// of its file in memory, not the whole file.
void TDataLines::Release(size_t at, size_t &released) const {
    // Pages are given back only once at is at least 3 MB past released, and the last 1 MB before
    // at is kept. For example, at 5 MB with released at 0 gives back the first 4 MB.
    constexpr size_t kKeep = size_t(1) << 20, kStep = size_t(2) << 20;
    if (!bytes_ || !bytes_->map || at < released + kKeep + kStep)
        return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // The range is rounded down to a page, since madvise needs page-aligned ranges. released only
    // ever moves to such boundaries from the mapping's start.
    size_t upto = (at - kKeep) / page * page;
    ::madvise(static_cast<char *>(bytes_->map) + released, upto - released, MADV_DONTNEED);
    released = upto;
}

bool TDataLines::Has(size_t i) const {
    if (given_)
        return i < spans_.size();
    ScanTo(i);
    return i < known_;
}

size_t TDataLines::Count() const {
    if (given_)
        return spans_.size();
    // ScanTo with an index no real line reaches scans until the text is complete.
    ScanTo(static_cast<size_t>(-2));
    return known_;
}

std::string_view TDataLines::operator[](size_t i) const {
    if (given_)
        return text_.substr(spans_[i].first, spans_[i].second);
    ScanTo(i);
    // The walk starts at the mark of i's block of 64 lines. When the line read last lies between
    // that mark and i, the walk starts there instead, so reading lines in order costs one line
    // walk each.
    size_t line = i - i % kMarkEvery;
    size_t start = marks_[i / kMarkEvery];
    if (haveLast_ && lastLine_ <= i && lastLine_ >= line) {
        line = lastLine_;
        start = lastStart_;
    }
    for (; line < i; ++line)
        start = NextStart(LineEnd(start));
    lastLine_ = i;
    lastStart_ = start;
    haveLast_ = true;
    // Reads in order move their own readReleased_, apart from the scan's released_, so pages
    // behind the lines already read are given back too.
    Release(start, readReleased_);
    return text_.substr(start, LineEnd(start) - start);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    // The text is copied into the lines' own bytes, and each line is copied out again.
    TDataLines d = TDataLines::FromBytes(std::string(text));
    for (size_t i = 0; d.Has(i); ++i)
        lines.emplace_back(d[i]);
    return lines;
}

} // namespace pressel

namespace pressel {

// Sample reads at least 64 KB, or the whole file if it is shorter, so that its start can be tested
// for UTF-16.
TDataLineReader::TDataLineReader(const std::string &fileName) : fileName_(fileName) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw EFileError("Cannot open file " + fileName + ": " + std::strerror(errno));
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::string_view head = Sample();
    TUtf16Order order = Utf16Bom(head);
    if (order != u16None) {
        // Read whole and turned into UTF-8 once: such files are rare and small.
        while (Fill()) {
        }
        // Fill has read to the end of the file, so the whole unread rest is converted at once.
        buf_ = Utf16ToUtf8(std::string_view(buf_).substr(pos_), order);
        pos_ = 0;
        utf16_ = true;
    } else if (LooksLikeUtf16(head)) {
        throw EFileError(Utf16WithoutBomMessage(fileName));
    }
}

TDataLineReader::~TDataLineReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TDataLineReader::Fill() {
    if (eof_)
        return false;
    // Consumed bytes are dropped before each block, so the buffer holds the unread rest plus one 1
    // MB block. Offsets into buf_ must then be shifted back by the old pos_.
    buf_.erase(0, pos_);
    pos_ = 0;
    size_t old = buf_.size();
    buf_.resize(old + (1 << 20));
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + old, buf_.size() - old);
        // A read cut short by a signal is retried. A short read is kept as it is, and the next
        // Fill reads on.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileError("Cannot read file " + fileName_ + ": " + std::strerror(errno));
        buf_.resize(old + static_cast<size_t>(n));
        if (n == 0)
            eof_ = true;
        return n > 0;
    }
}

std::string_view TDataLineReader::Sample() {
    constexpr size_t kSample = 1 << 16;
    // The returned view lasts only until the next Fill, which may move or erase the buffer.
    while (buf_.size() - pos_ < kSample && Fill()) {
    }
    return std::string_view(buf_).substr(pos_, kSample);
}

bool TDataLineReader::Next(std::string &line) {
    if (ended_)
        return false;
    // A NUL byte is part of its line: the record holding it is refused where it is read.
    size_t scan = pos_;
    for (;;) {
        while (scan < buf_.size()) {
            char c = buf_[scan];
            if (c == '\r' || c == '\n')
                break;
            ++scan;
        }
        // With no break in the buffer, another block is read and the scan goes on where it
        // stopped, shifted by the bytes Fill dropped.
        if (scan == buf_.size()) {
            size_t consumed = pos_;
            if (Fill()) {
                scan -= consumed;
                continue;
            }
            // When nothing is left at the end of the file, the previous line's break was the
            // file's last, so no empty line follows.
            if (pos_ == buf_.size()) {
                ended_ = true;
                return false;
            }
            line.assign(buf_, pos_, std::string::npos);
            pos_ = buf_.size();
            ended_ = true;
            return true;
        }
        char c = buf_[scan];
        // A CR at the buffer's end may be the first half of CR LF. One more block is read first,
        // so the LF is not taken as a further empty line.
        if (c == '\r' && scan + 1 == buf_.size()) {
            size_t consumed = pos_;
            if (Fill()) { // CR LF may be cut by the block's end
                scan -= consumed;
                continue;
            }
        }
        line.assign(buf_, pos_, scan - pos_);
        pos_ = scan + (c == '\r' && scan + 1 < buf_.size() && buf_[scan + 1] == '\n' ? 2 : 1);
        return true;
    }
}

} // namespace pressel
