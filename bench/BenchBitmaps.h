// Pictures for the benchmarks' pages.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace pressel::bench {

// A 24-bit bottom-up BMP file whose byte c of row y (three bytes a pixel) is pattern(c, y).
template <class Pattern> std::string Bmp24(int w, int h, Pattern pattern) {
    int stride = (w * 3 + 3) & ~3;
    std::string f(54 + size_t(stride) * h, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < w * 3; ++c)
            f[54 + size_t(y) * stride + c] = char(pattern(c, y));
    return f;
}

} // namespace pressel::bench
