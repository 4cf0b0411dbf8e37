// An off-screen 32-bit pixel buffer (blue, green, red, alpha bytes in memory order)
// and its encoding as a Windows BMP file.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pressel {

// A pixel value as stored: 0xAARRGGBB, so its bytes in memory read B, G, R, A.
using TPixel32 = uint32_t;

// Pixel from a document colour (0x00BBGGRR) with full alpha.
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

    // Resizes and fills every pixel; negative sizes become 0. Throws std::length_error
    // when the buffer would be unreasonably large.
    void SetSize(int width, int height, TPixel32 fill = 0xFFFFFFFFu);
    void Fill(TPixel32 value);
    // Fills the rectangle [x0, x1) x [y0, y1), clipped to the bitmap.
    void FillRect(int x0, int y0, int x1, int y1, TPixel32 value);

    TPixel32 Pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    void SetPixel(int x, int y, TPixel32 value) { pixels_[size_t(y) * width_ + x] = value; }
    TPixel32 *Scanline(int y) { return pixels_.data() + size_t(y) * width_; }
    const TPixel32 *Scanline(int y) const { return pixels_.data() + size_t(y) * width_; }

    bool operator==(const TBitmap32 &) const = default;

    // Largest pixel count a bitmap may hold (guards against hostile sizes).
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    // Whether a picture of pixels can come from bytes of compressed data when no byte can
    // stand for more than perByte pixels: a few bytes that claim a giant picture are refused
    // before anything is allocated. Pictures up to 4096 x 4096 always pass.
    static bool Plausible(int64_t pixels, size_t bytes, int64_t perByte) {
        return pixels <= std::max<int64_t>(int64_t(1) << 24, int64_t(bytes) * perByte);
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<TPixel32> pixels_;
};

// A complete BMP file of the bitmap: "BM" file header, BITMAPINFOHEADER, rows bottom-up,
// 96 dpi. bitsPerPixel is 24 (alpha dropped) or 32 (alpha kept); anything else throws
// std::invalid_argument.
std::string EncodeBmp(const TBitmap32 &bitmap, int bitsPerPixel);
// A two-colour bitmap as a 1-bit BMP with a two-entry palette: pixels of colour one get
// the second entry, all others the first.
std::string EncodeBmp1(const TBitmap32 &bitmap, TPixel32 zero, TPixel32 one);

} // namespace pressel
