// The records of a data text file: one line each. A file is mapped, not read, and its lines
// are found as they are asked for, through a sparse index of line offsets: a run that stops
// after 100 records touches only the start of a 1 GB file, and the whole file costs its
// pages in the cache plus one offset for every 64 lines.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pressel {

class TDataLines {
public:
    TDataLines() = default;
    TDataLines(std::initializer_list<std::string_view> lines);
    explicit TDataLines(const std::vector<std::string> &lines);

    // Splits text into lines: a line ends at CR, LF or CR LF, the breaks are not part of the
    // lines, and a final break starts no further line. A NUL byte is part of its line (the
    // record is refused where it is read, RecordProblem).
    static TDataLines FromBytes(std::string bytes);
    // Maps a file (reads it, when it cannot be mapped) and splits it as FromBytes. A file
    // that starts with a UTF-16 byte-order mark is read as UTF-16 and its lines given in
    // UTF-8 (FromUtf16). Raises EFileError "Cannot open file NAME: REASON" when unreadable,
    // and "Cannot read file NAME: it looks like UTF-16 ..." for UTF-16 without the mark.
    static TDataLines FromFile(const std::string &fileName);
    // The file was UTF-16: its lines are UTF-8 (the first starting with its byte-order mark).
    bool FromUtf16() const { return utf16_; }

    // Whether line i exists; finds the lines up to i, no further.
    bool Has(size_t i) const;
    // The number of lines: finds all of them.
    size_t Count() const;
    bool Empty() const { return !Has(0); }
    // Line i, which must exist (Has). The view lasts as long as this object's data.
    std::string_view operator[](size_t i) const;

private:
    struct Bytes;
    static std::shared_ptr<Bytes> MapFile(const std::string &fileName);
    static TDataLines FromData(std::shared_ptr<Bytes> bytes, const std::string &fileName);
    void ScanTo(size_t i) const;
    // Gives back a mapped file's pages far before at, from released on (moved on).
    void Release(size_t at, size_t &released) const;
    size_t LineEnd(size_t start) const; // the offset of the break (or end) after start
    size_t NextStart(size_t end) const; // the offset after the break at end

    std::shared_ptr<const Bytes> bytes_;
    std::string_view text_;
    // Lines given one by one keep their own offsets.
    std::vector<std::pair<size_t, size_t>> spans_;
    bool given_ = false;
    // Lines found in the text so far: the offsets of every 64th line start, the number of
    // lines known, where the next one starts, whether the text is scanned to its end.
    mutable std::vector<size_t> marks_;
    mutable size_t known_ = 0;
    mutable size_t scanPos_ = 0;
    mutable size_t end_ = 0;          // the end of the text
    mutable size_t released_ = 0;     // a mapped file's pages before this are given back
    mutable size_t readReleased_ = 0; // the same behind the lines read one after the other
    bool utf16_ = false;
    mutable bool complete_ = false;
    mutable size_t lastLine_ = 0, lastStart_ = 0; // the line found last, for sequential reads
    mutable bool haveLast_ = false;
};

// Splits text as TDataLines::FromBytes does, into separate strings (templates, tests).
std::vector<std::string> SplitTextLines(std::string_view text);

} // namespace pressel

namespace pressel {

// The lines of a data file read front to back in blocks, as TDataLines splits them, with
// memory for one block and one line: for going through a file once (split). A UTF-16 file
// with its byte-order mark is read whole and given in UTF-8; one without is refused.
class TDataLineReader {
public:
    // Raises EFileError "Cannot open file NAME: REASON".
    explicit TDataLineReader(const std::string &fileName);
    ~TDataLineReader();
    TDataLineReader(const TDataLineReader &) = delete;
    TDataLineReader &operator=(const TDataLineReader &) = delete;
    // The next line, or false at the end; raises EFileError when reading fails.
    bool Next(std::string &line);
    // The start of what is left to read, up to 64 KB, without taking it (for finding the
    // data's encoding before the first line); raises as Next.
    std::string_view Sample();

private:
    bool Fill(); // appends the next block; false at the end of the file

    std::string fileName_;
    int fd_ = -1;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool ended_ = false; // the last line was given
    bool utf16_ = false;

public:
    // The file was UTF-16 (see TDataLines::FromUtf16).
    bool FromUtf16() const { return utf16_; }
};

} // namespace pressel
