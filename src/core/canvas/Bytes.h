// Bounds-checked little- and big-endian reads from byte strings, shared by the
// picture readers. Every reader checks Has() before it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pressel::bytes {

// True when n bytes starting at pos lie inside s (no overflow for any pos, n).
inline bool Has(std::string_view s, size_t pos, size_t n) {
    return pos <= s.size() && n <= s.size() - pos;
}

inline uint8_t U8(std::string_view s, size_t pos) {
    return uint8_t(s[pos]);
}
inline uint16_t U16(std::string_view s, size_t pos) {
    return uint16_t(U8(s, pos) | (U8(s, pos + 1) << 8));
}
inline uint32_t U32(std::string_view s, size_t pos) {
    return uint32_t(U16(s, pos)) | (uint32_t(U16(s, pos + 2)) << 16);
}
inline int16_t I16(std::string_view s, size_t pos) {
    return int16_t(U16(s, pos));
}
inline int32_t I32(std::string_view s, size_t pos) {
    return int32_t(U32(s, pos));
}
inline uint16_t U16BE(std::string_view s, size_t pos) {
    return uint16_t((U8(s, pos) << 8) | U8(s, pos + 1));
}

} // namespace pressel::bytes
