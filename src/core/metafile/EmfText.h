// Text inside metafiles: the UTF-16LE strings of wide records (font faces, wide text
// out) to and from the UTF-8 that the code page layer converts.
#pragma once
#include <string>
#include <string_view>

namespace pressel {

// count UTF-16LE code units read from bytes (2 per unit); unpaired surrogates become
// U+FFFD. Stops at the end of the bytes.
std::string Utf16LeToUtf8(std::string_view bytes, size_t count);
// UTF-8 (invalid bytes become U+FFFD) as UTF-16LE bytes.
std::string Utf8ToUtf16Le(std::string_view utf8);

} // namespace pressel
