// An ordered list of text lines with name=value access (names compared without regard
// to letter case), as settings files, data files and the text form use them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

class TStringList {
public:
    std::vector<std::string> Lines;

    int Count() const { return static_cast<int>(Lines.size()); }
    void Clear() { Lines.clear(); }
    void Add(std::string s) { Lines.push_back(std::move(s)); }

    // Lines joined, each followed by CR LF.
    std::string Text() const;
    // Splits text at CR LF, CR or LF; a final line break adds no empty line.
    void SetText(std::string_view text);

    // Index of the first line named name (the part before the first "="), or -1.
    int IndexOfName(std::string_view name) const;
    std::string Value(std::string_view name) const; // "" when there is no such line
    static std::string NameOf(std::string_view line);
    static std::string ValueOf(std::string_view line);
    // Sets the value of the first line with that name, appending a line when there is
    // none; an empty value removes the line.
    void SetValue(std::string_view name, std::string_view value);

    // Files: read as bytes; written with CR LF line ends, through a temporary file
    // renamed into place.
    void LoadFromFile(const std::string &path);
    void SaveToFile(const std::string &path) const;
};

// Whole-file helpers. WriteFileAtomic writes completely or not at all, as TOutputFile does
// (OutputFile.h), so a failed save never destroys the old file.
std::string ReadFileBytes(const std::string &path); // "Cannot open file %s"
// Raises EFileError "Cannot create file %s: REASON".
void WriteFileAtomic(const std::string &path, std::string_view data);

} // namespace pressel
