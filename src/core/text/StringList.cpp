/*
 * Keeps the lines of a settings or data file in a vector and looks up name=value pairs by scanning
 * for the first line whose text before its first '=' matches, ignoring case. Text and SetText
 * convert between the vector and text with CR LF breaks. LoadFromFile reads the raw bytes, and
 * SaveToFile passes the joined text to WriteFileAtomic, which writes through TOutputFile so a
 * failed save leaves the old file.
 */
#include "text/StringList.h"

#include "base/Errors.h"
#include "text/CodePage.h"
#include "text/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pressel {

std::string TStringList::Text() const {
    std::string r;
    // Sizes the result up front, each line plus its two break bytes, so the appends below do not
    // reallocate.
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
    // Only LF is counted, so this is just a reserve hint; text broken by lone CRs grows the vector
    // past it.
    size_t breaks = 0;
    for (char c : text)
        breaks += c == '\n';
    Lines.reserve(breaks + 1);
    size_t i = 0, start = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            Lines.emplace_back(text.substr(start, i - start));
            // A CR followed directly by LF is one break, so "a\r\nb" gives two lines while
            // "a\n\nb" gives three, the middle one empty.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break becomes a line; a trailing break leaves start at the end and adds
    // nothing.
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
        // A line with no '=' never matches here, even though NameOf would return the whole line as
        // its name.
        if (p != std::string::npos &&
            SameTextIgnoreCase(std::string_view(Lines[i]).substr(0, p), name))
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
    // An empty value deletes only the first matching line; later lines with the same name stay.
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

void TStringList::LoadFromFile(const std::string &path) {
    SetText(ReadFileBytes(path));
}

void TStringList::SaveToFile(const std::string &path) const {
    WriteFileAtomic(path, Text());
}

std::string ReadFileBytes(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw EFileError("Cannot open file " + path + ": " + std::strerror(errno));
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // A read error and a clean end both stop the loop, and ferror tells them apart; errno is taken
    // before fclose can change it.
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (err)
        throw EFileError("Cannot open file " + path + ": " + std::strerror(err));
    return data;
}

void WriteFileAtomic(const std::string &path, std::string_view data) {
    WriteOutputFile(path, data);
}

} // namespace pressel
