#include "SplitFile/DataLines.h"

#include "text/StringList.h"

#include <cstring>

namespace pressel {

namespace {

// Calls add(offset, length) for every line of text up to its first NUL byte.
template <class F> void ForEachLine(std::string_view text, F add) {
    size_t end = text.find('\0');
    if (end == std::string_view::npos)
        end = text.size();
    size_t pos = 0;
    while (pos < end) {
        size_t brk = pos;
        while (brk < end && text[brk] != '\r' && text[brk] != '\n')
            ++brk;
        add(pos, brk - pos);
        if (brk < end && text[brk] == '\r' && brk + 1 < end && text[brk + 1] == '\n')
            brk += 2;
        else if (brk < end)
            brk += 1;
        pos = brk;
    }
}

} // namespace

TDataLines::TDataLines(std::initializer_list<std::string_view> lines) {
    for (std::string_view l : lines)
        Add(l);
}

TDataLines::TDataLines(const std::vector<std::string> &lines) {
    for (const std::string &l : lines)
        Add(l);
}

void TDataLines::Add(std::string_view line) {
    spans_.emplace_back(buffer_.size(), line.size());
    buffer_.append(line);
}

TDataLines TDataLines::FromBytes(std::string bytes) {
    TDataLines r;
    r.buffer_ = std::move(bytes);
    ForEachLine(r.buffer_, [&](size_t off, size_t len) { r.spans_.emplace_back(off, len); });
    return r;
}

TDataLines TDataLines::FromFile(const std::string &fileName) {
    return FromBytes(ReadFileBytes(fileName));
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](size_t off, size_t len) { lines.emplace_back(text.substr(off, len)); });
    return lines;
}

} // namespace pressel
