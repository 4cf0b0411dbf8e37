// Data files saved as UTF-16: with a byte-order mark they are read as such (turned into
// UTF-8 once); without one, their NUL bytes would pass for many broken records, so they are
// recognised and refused with a message that says what to do.
#pragma once
#include <string>
#include <string_view>

namespace pressel {

enum TUtf16Order { u16None, u16Little, u16Big };

// The order a UTF-16 byte-order mark at the start of bytes gives, or u16None.
TUtf16Order Utf16Bom(std::string_view bytes);
// Whether a sample without a byte-order mark looks like UTF-16: NUL bytes, at least one in
// twenty characters, nearly all at even or nearly all at odd offsets (the high bytes of
// ASCII characters).
bool LooksLikeUtf16(std::string_view sample);
// UTF-16 text in the given order (its byte-order mark skipped) as UTF-8 that starts with a
// UTF-8 byte-order mark. A lone surrogate or a last odd byte becomes the byte 0xFF, which
// is not valid UTF-8, so the record that holds it is refused when it is read.
std::string Utf16ToUtf8(std::string_view bytes, TUtf16Order order);
// "Cannot read file NAME: it looks like UTF-16 without a byte-order mark; ..."
std::string Utf16WithoutBomMessage(const std::string &fileName);

} // namespace pressel
