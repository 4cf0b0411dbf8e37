// The 32-bit pixel buffer that painting stretches onto canvases. The graphics library's
// TBitmap32 is used when it is present; until then this minimal one with the same
// interface stands in for it.
#pragma once
#if __has_include("graphics/Bitmap.h")
#include "graphics/Bitmap.h"
#else
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pressel {

// A pixel value as stored: 0xAARRGGBB, so its bytes in memory read B, G, R, A.
using TPixel32 = uint32_t;

constexpr TPixel32 PixelFromColor(uint32_t color) {
    return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int width, int height, TPixel32 fill = 0xFFFFFFFFu) { SetSize(width, height, fill); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    void SetSize(int width, int height, TPixel32 fill = 0xFFFFFFFFu) {
        width = width < 0 ? 0 : width;
        height = height < 0 ? 0 : height;
        if (int64_t(width) * height > kMaxPixels)
            throw std::length_error("Bitmap too large");
        width_ = width;
        height_ = height;
        pixels_.assign(size_t(width) * height, fill);
    }
    void Fill(TPixel32 value) { pixels_.assign(pixels_.size(), value); }

    TPixel32 Pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    void SetPixel(int x, int y, TPixel32 value) { pixels_[size_t(y) * width_ + x] = value; }
    TPixel32 *Scanline(int y) { return pixels_.data() + size_t(y) * width_; }
    const TPixel32 *Scanline(int y) const { return pixels_.data() + size_t(y) * width_; }

    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<TPixel32> pixels_;
};

} // namespace pressel
#endif
