/*
 * Detects UTF-16 either by its byte-order mark or, without one, by where its NUL bytes fall. It
 * also converts UTF-16 to UTF-8 one code unit at a time, joining surrogate pairs and marking
 * anything it cannot decode with 0xFF. Utf16ToUtf8 skips a mark itself, so callers may pass the
 * whole file.
 */
#include "text/Utf16Text.h"

#include <algorithm>
#include <cstdint>

namespace pressel {

TUtf16Order Utf16Bom(std::string_view b) {
    if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE')
        return u16Little;
    if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF')
        return u16Big;
    return u16None;
}

bool LooksLikeUtf16(std::string_view sample) {
    // The sample is capped at 4096 bytes and rounded down to an even count, so each byte's offset
    // parity matches its place in a code unit. A sample with fewer than four bytes (two units) is
    // never taken for UTF-16.
    size_t n = std::min<size_t>(sample.size(), 4096) & ~size_t(1);
    if (n < 4)
        return false;
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < n; ++i)
        if (sample[i] == '\0')
            ++(i % 2 ? odd : even);
    // A character such as U+4E00 puts a NUL on the other side too, now and then.
    size_t units = n / 2;
    auto leans = [units](size_t many, size_t few) {
        // Example: 100 bytes of ASCII in little-endian order give 50 units and 50 NULs at odd
        // offsets, none at even. Since 50 >= 2, 50*20 >= 50 and 0*10 <= 50, leans(odd, even) is
        // true.
        return many >= 2 && many * 20 >= units && few * 10 <= many;
    };
    return leans(odd, even) || leans(even, odd);
}

namespace {

void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Utf16ToUtf8(std::string_view b, TUtf16Order order) {
    const bool big = order == u16Big;
    // The mark is skipped whatever order is passed; the order alone decides which byte of each
    // unit is the high one.
    size_t i = Utf16Bom(b) != u16None ? 2 : 0;
    auto unit = [&](size_t at) -> uint32_t {
        auto hi = static_cast<unsigned char>(b[at + (big ? 0 : 1)]);
        auto lo = static_cast<unsigned char>(b[at + (big ? 1 : 0)]);
        return (uint32_t(hi) << 8) | lo;
    };
    std::string out = "\xEF\xBB\xBF";
    out.reserve(b.size() * 3 / 2 + 4);
    for (; i + 1 < b.size(); i += 2) {
        uint32_t u = unit(i);
        // A high surrogate joins the next unit only when a whole unit follows it. Example: D83D
        // then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            uint32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += '\xFF';
        else
            AppendUtf8(out, u);
    }
    // The loop stops with one byte left over when the length after the mark is odd.
    if (i < b.size())
        out += '\xFF';
    return out;
}

std::string Utf16WithoutBomMessage(const std::string &fileName) {
    return "Cannot read file " + fileName +
           ": it looks like UTF-16 text without a byte-order mark; save it as UTF-8, or as "
           "UTF-16 with a byte-order mark";
}

} // namespace pressel
