/*
 * Converts between UTF-16LE byte strings and UTF-8 strings. Decoding joins a high surrogate with
 * the low surrogate that follows it, turns any lone surrogate into U+FFFD, and writes each code
 * point through PutUtf8. Encoding reads the length from each UTF-8 lead byte, checks the
 * continuation bytes, and writes each code point through PutUtf16, which splits values above
 * U+FFFF into a surrogate pair.
 */
#include "metafile/EmfText.h"

#include <cstdint>

namespace pressel {

namespace {
// Writes 1 to 4 bytes depending on the size of the value; for example U+00E9 becomes 0xC3 (0xC0 |
// 0xE9 >> 6) followed by 0xA9 (0x80 | 0x29).
void PutUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Writes each code unit low byte first; for example U+1F600 minus 0x10000 is 0xF600, which gives
// the units 0xD83D (0xD800 | 0x3D) and 0xDE00 (0xDC00 | 0x200).
void PutUtf16(std::string &out, uint32_t c) {
    auto unit = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(0xD800 | (c >> 10));
        unit(0xDC00 | (c & 0x3FF));
    } else {
        unit(c);
    }
}
} // namespace

std::string Utf16LeToUtf8(std::string_view bytes, size_t count) {
    // Clamps count to the number of whole units in the bytes, so every later read through at()
    // stays in range and an odd trailing byte is ignored.
    if (count > bytes.size() / 2)
        count = bytes.size() / 2;
    auto at = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    };
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = at(i);
        // A pair is joined only when the low unit is within count, for example D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the low unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && at(i + 1) >= 0xDC00 &&
            at(i + 1) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (at(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        // Lead byte 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a
        // continuation byte or a byte of 0xF8 and above gives 0, which fails below.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            uint8_t t = static_cast<uint8_t>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // On any failure only one byte is consumed, so decoding picks up again at the next byte
        // and each bad byte produces its own U+FFFD.
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            PutUtf16(out, 0xFFFD);
            ++i;
            continue;
        }
        PutUtf16(out, c);
        i += n;
    }
    return out;
}

} // namespace pressel
