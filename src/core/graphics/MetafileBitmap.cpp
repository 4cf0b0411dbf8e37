/*
 * Helpers for pictures found in metafile records. One rebuilds a bitmap held in a record as a BMP
 * file in memory and decodes it. One copies a rectangle out of a bitmap, mirroring it for negative
 * extents. One averages a bitmap's colour. All three work on TBitmap32 and share no state.
 */
#include "graphics/MetafileBitmap.h"

#include "graphics/PictureDecode.h"

#include <algorithm>
#include <string>

namespace pressel {

bool DecodeRecordDib(const TEmfRecord &r, uint32_t usage, uint32_t offBmi, uint32_t cbBmi,
                     uint32_t offBits, uint32_t cbBits, int64_t maxPixels, TRecordDib &out) {
    constexpr uint32_t kRgbColors = 0;
    if (usage != kRgbColors || cbBmi < 12)
        return false;
    auto info = r.Span(offBmi, cbBmi, 1);
    auto bits = r.Span(offBits, cbBits, 1);
    if (!info || !bits)
        return false;
    // Size, compression and depth from the header, so that a hostile header cannot make
    // the reader allocate more than the record could ever fill.
    int64_t w = 0, h = 0;
    uint32_t bpp = 0, compression = 0;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t((*info)[at + i])) << (8 * i);
        return v;
    };
    auto u16 = [&](size_t at) {
        return uint32_t(uint8_t((*info)[at])) | uint32_t(uint8_t((*info)[at + 1])) << 8;
    };
    uint32_t headerSize = u32(0);
    // A 12-byte core header holds 16-bit width, height and depth, and its rows are always
    // bottom-up. A header of 40 bytes or more holds signed 32-bit values, and a negative height
    // means top-down rows. The reads stay inside the first 12 or 40 bytes that the cbBmi checks
    // require.
    if (headerSize == 12) {
        w = u16(4);
        h = u16(6);
        bpp = u16(10);
        out.BottomUp = true;
    } else if (headerSize >= 40 && cbBmi >= 40) {
        w = int32_t(u32(4));
        int64_t rawH = int32_t(u32(8));
        out.BottomUp = rawH > 0;
        h = rawH < 0 ? -rawH : rawH;
        bpp = u16(14);
        compression = u32(16);
    } else {
        return false;
    }
    if (w <= 0 || h <= 0 || bpp == 0 || w * h > maxPixels)
        return false;
    constexpr uint32_t kRle8 = 1, kRle4 = 2;
    // Each two bytes of RLE data expand to at most 255 pixels, so cbBits bytes cover about cbBits
    // × 128 pixels; 100 bytes allow at most 13056.
    if (compression == kRle8 || compression == kRle4) {
        // A run of at most 255 pixels takes two bytes.
        if (w * h > int64_t(cbBits) * 128 + 256)
            return false;
    } else {
        // Uncompressed rows are padded to four bytes: 10 pixels at 24 bits need 32 bytes a row.
        int64_t stride = ((w * bpp + 31) / 32) * 4;
        if (stride * h > int64_t(cbBits))
            return false;
    }
    std::string file = "BM";
    auto put = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file += char((v >> (8 * i)) & 0xFF);
    };
    // The 14-byte file header holds the file size, a reserved zero, then the offset of the pixels
    // just past the header and the info block.
    put(uint32_t(14 + cbBmi + cbBits));
    put(0);
    put(14 + cbBmi);
    file.append(*info);
    file.append(*bits);
    return DecodeBmp(file, out.Pixels) && !out.Pixels.Empty();
}

bool CropBitmap(const TBitmap32 &src, int64_t x, int64_t y, int64_t w, int64_t h, TBitmap32 &out) {
    // A negative width or height means the rectangle runs back from x or y: x 10 with w −4 becomes
    // columns 6 to 9, copied right to left.
    bool flipX = w < 0, flipY = h < 0;
    if (flipX) {
        x += w;
        w = -w;
    }
    if (flipY) {
        y += h;
        h = -h;
    }
    // The rectangle is clipped to the source; with no overlap the function returns false and
    // leaves out untouched.
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(x + w, src.Width()), y1 = std::min<int64_t>(y + h, src.Height());
    if (x0 >= x1 || y0 >= y1)
        return false;
    int cw = int(x1 - x0), ch = int(y1 - y0);
    out.SetSize(cw, ch);
    for (int row = 0; row < ch; ++row) {
        const TPixel32 *s = src.Scanline(int(y0) + (flipY ? ch - 1 - row : row)) + x0;
        TPixel32 *d = out.Scanline(row);
        for (int col = 0; col < cw; ++col)
            d[col] = s[flipX ? cw - 1 - col : col];
    }
    return true;
}

// Reads 0xAARRGGBB pixels, averages red, green and blue, and returns them with red in the lowest
// byte, truncating: red values 255 and 0 average to 127. An empty bitmap gives white.
uint32_t MeanColor(const TBitmap32 &b) {
    if (b.Empty())
        return 0xFFFFFF;
    uint64_t sum[3] = {0, 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            TPixel32 p = b.Pixel(x, y);
            sum[0] += (p >> 16) & 0xFF; // red
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += p & 0xFF;
        }
    uint64_t n = uint64_t(b.Width()) * b.Height();
    return uint32_t(sum[0] / n) | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n) << 16;
}

} // namespace pressel
