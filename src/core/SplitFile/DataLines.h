// The records of a data text file: one line each, held in one buffer with the offsets of the
// lines, so large files cost little more than their bytes.
#pragma once
#include <cstddef>
#include <initializer_list>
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
    // lines, a final break starts no further line, and the text ends at the first NUL byte.
    static TDataLines FromBytes(std::string bytes);
    // Reads a file as bytes and splits it as FromBytes; raises EFileError when unreadable.
    static TDataLines FromFile(const std::string &fileName);

    size_t Count() const { return spans_.size(); }
    bool Empty() const { return spans_.empty(); }
    std::string_view operator[](size_t i) const {
        return std::string_view(buffer_).substr(spans_[i].first, spans_[i].second);
    }

private:
    void Add(std::string_view line);

    std::string buffer_;
    std::vector<std::pair<size_t, size_t>> spans_; // offset and length of each line
};

// Splits text as TDataLines::FromBytes does, into separate strings (templates, tests).
std::vector<std::string> SplitTextLines(std::string_view text);

} // namespace pressel
