// Small graphic files built in code for the picture tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pressel::fixtures {

inline void Le16(std::string &s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Le32(std::string &s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}
inline void Be16(std::string &s, uint32_t v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}

// A JPEG stream up to its frame header: SOI, an APP0 segment, SOFn (no image data).
inline std::string JpegHeader(int width, int height, uint8_t sof = 0xC0) {
    std::string s = "\xFF\xD8";
    s += "\xFF\xE0";
    Be16(s, 16);
    s += std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
    s += "\xFF";
    s += char(sof);
    Be16(s, 11);
    s += char(8);
    Be16(s, height);
    Be16(s, width);
    s += std::string("\1\1\x11\0", 4);
    return s;
}

inline std::string GifHeader(int width, int height) {
    std::string s = "GIF89a";
    Le16(s, width);
    Le16(s, height);
    s += std::string("\0\0\0", 3);
    return s;
}

inline std::string IconHeader(int firstWidth, int firstHeight) {
    std::string s;
    Le16(s, 0);
    Le16(s, 1);
    Le16(s, 1);
    s += char(firstWidth);
    s += char(firstHeight);
    s += std::string("\0\0\1\0\x20\0", 6);
    Le32(s, 40);
    Le32(s, 22);
    return s;
}

// An enhanced metafile header record (88 bytes) with the given bounds and frame.
inline std::string EmfHeader(std::initializer_list<int32_t> bounds,
                             std::initializer_list<int32_t> frame) {
    std::string s;
    Le32(s, 1);
    Le32(s, 88);
    for (int32_t v : bounds)
        Le32(s, uint32_t(v));
    for (int32_t v : frame)
        Le32(s, uint32_t(v));
    Le32(s, 0x464D4520);
    Le32(s, 0x10000);
    Le32(s, 88 + 20);
    Le32(s, 2);
    Le32(s, 1);
    for (int i = 0; i < 7; ++i)
        Le32(s, 0);
    // EMR_EOF
    Le32(s, 14);
    Le32(s, 20);
    Le32(s, 0);
    Le32(s, 16);
    Le32(s, 20);
    return s;
}

// A plain Windows metafile that sets window origin and extent, then ends.
inline std::string PlainWmf(int orgX, int orgY, int extX, int extY) {
    std::string s;
    Le16(s, 1);
    Le16(s, 9);
    Le16(s, 0x300);
    Le32(s, 9 + 5 + 5 + 3);
    Le16(s, 0);
    Le32(s, 5);
    Le16(s, 0);
    Le32(s, 5);
    Le16(s, 0x020B); // SetWindowOrg(y, x)
    Le16(s, uint16_t(orgY));
    Le16(s, uint16_t(orgX));
    Le32(s, 5);
    Le16(s, 0x020C); // SetWindowExt(y, x)
    Le16(s, uint16_t(extY));
    Le16(s, uint16_t(extX));
    Le32(s, 3);
    Le16(s, 0);
    return s;
}

inline std::string PlaceableWmf(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                uint16_t inch) {
    std::string s;
    Le32(s, 0x9AC6CDD7);
    Le16(s, 0);
    Le16(s, uint16_t(left));
    Le16(s, uint16_t(top));
    Le16(s, uint16_t(right));
    Le16(s, uint16_t(bottom));
    Le16(s, inch);
    Le32(s, 0);
    Le16(s, 0);
    return s + PlainWmf(0, 0, 0, 0);
}

} // namespace pressel::fixtures
