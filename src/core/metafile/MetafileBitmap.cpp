/*
 * Draws EMF bitmap records. TMetafilePlayback::Bitmap reads the destination, the source and where
 * the DIB lies from the record kind. With no bitmap it fills with the brush, black or white.
 * Otherwise it decodes the DIB with DecodeRecordDib, which checks the header against the record's
 * sizes and the remaining pixel budget and then wraps the DIB in a BMP file for DecodeBmp.
 * CropBitmap then cuts out and mirrors the source part, which is stretched onto the canvas.
 * pixelsLeft_ shrinks by each decoded bitmap's size. MeanColor averages a bitmap's colour.
 */
#include "metafile/MetafileBitmap.h"

#include "metafile/MetafilePlayback.h"

#include "canvas/Dib.h"

#include <algorithm>
#include <string>

namespace pressel {

namespace {
constexpr uint32_t kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021, kBlackness = 0x00000042,
                   kWhiteness = 0x00FF0062;
} // namespace

bool DecodeRecordDib(const TEmfRecord &r, uint32_t usage, uint32_t offBmi, uint32_t cbBmi,
                     uint32_t offBits, uint32_t cbBits, int64_t maxPixels, TRecordDib &out) {
    constexpr uint32_t kRgbColors = 0;
    // Only RGB colour tables are accepted, and 12 bytes is the smallest bitmap header.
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
    // A 12-byte header has 16-bit width, height and depth at 4, 6 and 10 and is always bottom-up;
    // a header of 40 bytes or more has a signed height, where a negative value means top-down.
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
    // Refuses bitmaps larger than the pixel budget before anything is allocated.
    if (w <= 0 || h <= 0 || bpp == 0 || w * h > maxPixels)
        return false;
    constexpr uint32_t kRle8 = 1, kRle4 = 2;
    // RLE data is limited to 128 pixels per byte plus 256 pixels of slack; for example 100 bytes
    // allow at most 13056 pixels.
    if (compression == kRle8 || compression == kRle4) {
        // A run of at most 255 pixels takes two bytes.
        if (w * h > int64_t(cbBits) * 128 + 256)
            return false;
    } else {
        // Rows are padded to 4 bytes; for example w=10 at 24 bpp gives (240+31)/32*4 = 32 bytes,
        // so h=5 needs 160 bytes of bits.
        int64_t stride = ((w * bpp + 31) / 32) * 4;
        if (stride * h > int64_t(cbBits))
            return false;
    }
    std::string file = "BM";
    auto put = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file += char((v >> (8 * i)) & 0xFF);
    };
    // BMP file header: total size, a reserved zero, and the pixel data offset 14 + cbBmi, because
    // the bits directly follow the info; for example cbBmi 40 gives 54.
    put(uint32_t(14 + cbBmi + cbBits));
    put(0);
    put(14 + cbBmi);
    file.append(*info);
    file.append(*bits);
    return DecodeBmp(file, out.Pixels) && !out.Pixels.Empty();
}

// A negative w or h means mirrored, and x or y is then the far edge; for example x=10, w=-4
// becomes x=6, w=4 with columns read right to left. The area is clipped to the source, and false
// is returned when nothing is left.
bool CropBitmap(const TBitmap32 &src, int64_t x, int64_t y, int64_t w, int64_t h, TBitmap32 &out) {
    bool flipX = w < 0, flipY = h < 0;
    if (flipX) {
        x += w;
        w = -w;
    }
    if (flipY) {
        y += h;
        h = -h;
    }
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(x + w, src.Width()), y1 = std::min<int64_t>(y + h, src.Height());
    if (x0 >= x1 || y0 >= y1)
        return false;
    int cw = int(x1 - x0), ch = int(y1 - y0);
    out.SetSize(cw, ch);
    for (int row = 0; row < ch; ++row) {
        // When flipped, rows are read from the bottom of the clipped area upward.
        const TPixel32 *s = src.Scanline(int(y0) + (flipY ? ch - 1 - row : row)) + x0;
        TPixel32 *d = out.Scanline(row);
        for (int col = 0; col < cw; ++col)
            d[col] = s[flipX ? cw - 1 - col : col];
    }
    return true;
}

// An empty bitmap gives white. The result is packed with red in the low byte, so a single pixel
// 0x00112233 gives 0x00332211.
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

// BITBLT and SETDIBITSTODEVICE take the source size from the destination size. STRETCHBLT begins
// with the BITBLT fields, so it is read as both and only cSrc comes from the longer structure.
// SETDIBITSTODEVICE keeps the copy raster operation.
void TMetafilePlayback::Bitmap(const TEmfRecord &r) {
    // Destination, source and the bitmap's parts, by record kind.
    int64_t dx, dy, dw, dh, sx, sy, sw, sh;
    uint32_t rop = kSrcCopy, usage, offBmi, cbBmi, offBits, cbBits;
    bool dibits = false;
    switch (r.Type()) {
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT: {
        auto b = r.As<U_EMRBITBLT>();
        if (!b)
            return;
        dx = b->Dest.x, dy = b->Dest.y, dw = b->cDest.x, dh = b->cDest.y;
        sx = b->Src.x, sy = b->Src.y, sw = dw, sh = dh;
        rop = b->dwRop, usage = b->iUsageSrc, offBmi = b->offBmiSrc, cbBmi = b->cbBmiSrc;
        offBits = b->offBitsSrc, cbBits = b->cbBitsSrc;
        if (r.Type() == U_EMR_STRETCHBLT) {
            auto s = r.As<U_EMRSTRETCHBLT>();
            if (!s)
                return;
            sw = s->cSrc.x, sh = s->cSrc.y;
        }
        break;
    }
    case U_EMR_STRETCHDIBITS: {
        auto b = r.As<U_EMRSTRETCHDIBITS>();
        if (!b)
            return;
        dx = b->Dest.x, dy = b->Dest.y, dw = b->cDest.x, dh = b->cDest.y;
        sx = b->Src.x, sy = b->Src.y, sw = b->cSrc.x, sh = b->cSrc.y;
        rop = b->dwRop, usage = b->iUsageSrc, offBmi = b->offBmiSrc, cbBmi = b->cbBmiSrc;
        offBits = b->offBitsSrc, cbBits = b->cbBitsSrc;
        dibits = true;
        break;
    }
    case U_EMR_SETDIBITSTODEVICE: {
        auto b = r.As<U_EMRSETDIBITSTODEVICE>();
        if (!b)
            return;
        dx = b->Dest.x, dy = b->Dest.y, dw = b->cSrc.x, dh = b->cSrc.y;
        sx = b->Src.x, sy = b->Src.y, sw = dw, sh = dh;
        usage = b->iUsageSrc, offBmi = b->offBmiSrc, cbBmi = b->cbBmiSrc;
        offBits = b->offBitsSrc, cbBits = b->cbBitsSrc;
        dibits = true;
        break;
    }
    default:
        return;
    }
    if (!Visible())
        return;
    // The destination rectangle is converted to device space once and used by both the fill and
    // the draw.
    TRect d = DevRect(double(dx), double(dy), double(dx + dw), double(dy + dh));
    if (cbBmi == 0) {
        // No bitmap: the raster operation fills with the brush, black or white.
        if (rop == kPatCopy && UseBrush())
            c_.FillRect(d);
        if (rop == kBlackness || rop == kWhiteness) {
            c_.Brush = {rop == kBlackness ? clBlack : clWhite, bsSolid};
            c_.FillRect(d);
        }
        return;
    }
    if (rop != kSrcCopy || sw == 0 || sh == 0)
        return; // masks and the like: drawn as a plain copy they would hide what is below
    TRecordDib dib;
    // The remaining budget limits the decode, and the decoded size is then taken off it.
    if (!DecodeRecordDib(r, usage, offBmi, cbBmi, offBits, cbBits, pixelsLeft_, dib))
        return;
    int64_t pixels = int64_t(dib.Pixels.Width()) * dib.Pixels.Height();
    pixelsLeft_ -= pixels;
    if (!Spend(uint64_t(pixels)))
        return;
    // Device-independent bitmap records count source rows from the bottom.
    int64_t top = std::min(sy, sy + sh), h = std::abs(sh);
    // Only the DIB record kinds flip the source rows of a bottom-up bitmap; for example height
    // 100, sy=10, sh=20 gives top = 100 - 30 = 70.
    if (dibits && dib.BottomUp)
        top = dib.Pixels.Height() - (top + h);
    int64_t left = std::min(sx, sx + sw), w = std::abs(sw);
    TPointD p0 = Dev({double(dx), double(dy)}), p1 = Dev({double(dx + dw), double(dy + dh)});
    // The image is mirrored when the sign of the source extent differs from the direction of the
    // device rectangle, so a negative source width drawn left to right is flipped.
    bool mirrorX = (sw < 0) != (p1.X < p0.X), mirrorY = (sh < 0) != (p1.Y < p0.Y);
    const TBitmap32 *src = &dib.Pixels;
    TBitmap32 part;
    // The whole bitmap, unmirrored, is drawn directly with no copy.
    bool whole = left == 0 && top == 0 && w == src->Width() && h == src->Height();
    if (!whole || mirrorX || mirrorY) {
        // For a mirror it passes the far edge and a negative extent, for example left=5, w=10
        // becomes x=15, w=-10, which CropBitmap turns back into columns 5 to 14 read in reverse.
        if (!CropBitmap(dib.Pixels, mirrorX ? left + w : left, mirrorY ? top + h : top,
                        mirrorX ? -w : w, mirrorY ? -h : h, part))
            return;
        src = &part;
    }
    c_.StretchDraw(d, *src);
}

} // namespace pressel
