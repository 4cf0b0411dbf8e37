// The system code page: document strings are byte strings in it. Converts to and
// from UTF-8 at the edges and tells how long the character at a byte position is,
// so that nothing ever cuts a double-byte character in two.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pressel {

class CodePage {
public:
    // The code page in force: $PRESSEL_CODEPAGE when set (a number such as 936 or
    // 65001, or an iconv name), else 936.
    static const CodePage &System();
    // Replaces the system code page (tests, the designer's settings).
    static void SetSystem(const std::string &name);

    explicit CodePage(const std::string &name);

    int Number() const { return number_; } // 936, 65001, ... or 0 for a named one
    const std::string &IconvName() const { return iconv_; }

    // Byte length of the character starting at s[pos] (1 at the end of a truncated
    // multi-byte sequence, never past the end of s).
    size_t CharLen(std::string_view s, size_t pos) const;
    // True when s[pos] is the first byte of a character (walking from the start).
    bool IsCharStart(std::string_view s, size_t pos) const;
    // Largest character boundary <= pos.
    size_t FloorBoundary(std::string_view s, size_t pos) const;

    std::string ToUtf8(std::string_view s) const;   // invalid bytes become U+FFFD
    std::string FromUtf8(std::string_view s) const; // unmappable characters become '?'

private:
    int number_ = 936;
    std::string iconv_;
    enum Kind { SingleByte, Gbk, Gb18030, Utf8, Sjis, Big5, Korean } kind_ = Gbk;
};

// Lower-cases ASCII letters only (the other bytes may be halves of characters).
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool SameTextIgnoreCase(std::string_view a, std::string_view b);

} // namespace pressel
