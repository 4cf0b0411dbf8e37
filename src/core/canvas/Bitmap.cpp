/*
 * Keeps a 32-bit pixel buffer that SetSize, Fill and FillRect size and fill, and writes it as a
 * BMP file held in a string. Both encoders first write a file header and a 40-byte info header
 * through the little-endian Put16/Put32 helpers. They then append rows from the bottom of the
 * bitmap up, each padded to a multiple of four bytes. EncodeBmp copies blue, green, red and, at 32
 * bits, alpha for each pixel. EncodeBmp1 adds a two-entry palette, packs one bit per pixel and
 * reuses the packed row while source rows repeat.
 */
#include "canvas/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pressel {

void TBitmap32::SetSize(int width, int height, TPixel32 fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The product is taken in 64 bits so that two large sides cannot overflow int before the
    // check: 16384 x 16384 is exactly kMaxPixels and passes, while 16384 x 16385 throws before
    // anything is allocated.
    if (int64_t(width) * height > kMaxPixels)
        throw std::length_error("Bitmap too large");
    width_ = width;
    height_ = height;
    // assign both resizes and overwrites every pixel, so old contents never survive a resize.
    pixels_.assign(size_t(width) * height, fill);
}

void TBitmap32::Fill(TPixel32 value) {
    std::fill(pixels_.begin(), pixels_.end(), value);
}

void TBitmap32::FillRect(int x0, int y0, int x1, int y1, TPixel32 value) {
    // The low edges are clamped to 0 and the high ones to the bitmap size; when y0 >= y1 after
    // that, no row is touched.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        std::fill(Scanline(y) + x0, Scanline(y) + x1, value);
}

namespace {

// BMP headers store every field little-endian: Put16(s, 0x1234) appends 0x34, then 0x12.
void Put16(std::string &s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void Put32(std::string &s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

} // namespace

std::string EncodeBmp(const TBitmap32 &bitmap, int bitsPerPixel) {
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("BMP bits per pixel must be 24 or 32");
    const int w = bitmap.Width(), h = bitmap.Height();
    // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, rounded up to 16; at 32
    // bits a row never needs padding.
    const size_t rowBytes = (size_t(w) * bitsPerPixel / 8 + 3) & ~size_t(3);
    const size_t imageBytes = rowBytes * size_t(h);
    const size_t headerBytes = 14 + 40;
    std::string out;
    out.reserve(headerBytes + imageBytes);
    out += "BM";
    Put32(out, uint32_t(headerBytes + imageBytes));
    Put32(out, 0);
    Put32(out, uint32_t(headerBytes));
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h)); // positive: rows stored bottom-up
    Put16(out, 1);
    Put16(out, uint32_t(bitsPerPixel));
    Put32(out, 0); // BI_RGB
    Put32(out, uint32_t(imageBytes));
    Put32(out, 3780); // 96 dpi in pixels per metre
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // One zeroed row buffer is reused for every row; at 24 bits the padding bytes after the pixels
    // are never written, so they stay zero.
    std::string row(rowBytes, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const TPixel32 *src = bitmap.Scanline(y);
        char *dst = row.data();
        for (int x = 0; x < w; ++x) {
            TPixel32 p = src[x];
            *dst++ = char(p & 0xFF);
            *dst++ = char((p >> 8) & 0xFF);
            *dst++ = char((p >> 16) & 0xFF);
            if (bitsPerPixel == 32)
                *dst++ = char(p >> 24);
        }
        out += row;
    }
    return out;
}

std::string EncodeBmp1(const TBitmap32 &bitmap, TPixel32 zero, TPixel32 one) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // One bit per pixel, in rows rounded up to whole 32-bit words: width 10 takes 4 bytes, width
    // 33 takes 8.
    const size_t rowBytes = ((size_t(w) + 31) / 32) * 4;
    const size_t imageBytes = rowBytes * size_t(h);
    // A 14-byte file header, a 40-byte info header and two 4-byte palette entries.
    const size_t headerBytes = 14 + 40 + 8;
    std::string out;
    out.reserve(headerBytes + imageBytes);
    out += "BM";
    Put32(out, uint32_t(headerBytes + imageBytes));
    Put32(out, 0);
    Put32(out, uint32_t(headerBytes));
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 0); // BI_RGB
    Put32(out, uint32_t(imageBytes));
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 2);
    Put32(out, 2);
    for (TPixel32 c : {zero, one}) { // palette entries: blue, green, red, reserved
        out += char(c & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char((c >> 16) & 0xFF);
        out += '\0';
    }
    std::string row(rowBytes, '\0');
    // Only the RGB part is compared, so a pixel matches one whatever its alpha.
    const TPixel32 ink = one & 0xFFFFFF;
    const TPixel32 *last = nullptr;
    for (int y = h - 1; y >= 0; --y) {
        const TPixel32 *src = bitmap.Scanline(y);
        // A barcode's bars are the same row after row: such a row is packed once.
        if (!last || std::memcmp(src, last, size_t(w) * sizeof(TPixel32)) != 0) {
            int x = 0;
            // Whole bytes come first, with the leftmost pixel in the highest bit; for width 10
            // this packs pixels 0 to 7 into byte 0 and leaves x at 8.
            for (size_t b = 0; x + 8 <= w; ++b, x += 8) {
                unsigned bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = bits << 1 | unsigned((src[x + i] & 0xFFFFFF) == ink);
                row[b] = char(bits);
            }
            // The remaining pixels fill the top bits of one last byte, with zeros after them: for
            // width 10, pixels 8 and 9 become bits 7 and 6 of byte 1, and bytes 2 and 3 stay zero
            // padding.
            if (x < w) {
                unsigned bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = bits << 1 | unsigned(x + i < w && (src[x + i] & 0xFFFFFF) == ink);
                row[size_t(x) >> 3] = char(bits);
            }
            last = src;
        }
        out += row;
    }
    return out;
}

} // namespace pressel
