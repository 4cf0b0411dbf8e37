/*
 * Decodes the raster graphics a picture can hold into a 32-bit bitmap, dispatching on the graphic
 * class name. Icons are handled here; BMP, JPEG and GIF go to their own decoders. For an icon
 * file, DecodeIcon picks one directory entry and DecodeIconImage decodes that entry's bitmap.
 * Transparency comes from the 32-bit pixel alpha when any pixel has some, otherwise from the AND
 * mask that follows the colour rows.
 */
#include "picture/PictureDecode.h"

#include "canvas/Bytes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pressel {

using namespace bytes;

namespace {

bool DecodeIconImage(std::string_view image, TBitmap32 &out) {
    TDib d;
    // Top-down and run-length images are refused, because the mask offsets below assume bottom-up
    // rows of uncompressed colour bits.
    if (!ParseDib(image, true, d) || d.topDown || d.compression == kDibRle8 ||
        d.compression == kDibRle4)
        return false;
    if (!DecodeDibPixels(image.substr(d.tableEnd), d, out))
        return false;
    // Rows are padded to 32 bits. For example, width 16 at 4 bits per pixel gives (64 + 31) / 32 *
    // 4 = 8 bytes, and a 16-wide mask row gives 4 bytes.
    const size_t stride = (size_t(d.width) * d.bpp + 31) / 32 * 4;
    const size_t maskAt = d.tableEnd + stride * size_t(d.height);
    const size_t maskStride = (size_t(d.width) + 31) / 32 * 4;
    if (d.bpp == 32 && d.compression == kDibRgb) {
        // 32-bit icons carry their own alpha; the mask counts only when every alpha is 0.
        std::string_view bits = image.substr(d.tableEnd); // checked by DecodeDibPixels
        auto alpha = [&](int x, int y) {
            // Rows are stored bottom-up, so y = 0 reads the last stored row; the alpha byte is the
            // fourth of each pixel.
            return U8(bits, stride * size_t(d.height - 1 - y) + size_t(x) * 4 + 3);
        };
        bool any = false;
        // The scan stops at the first non-zero alpha.
        for (int y = 0; y < d.height && !any; ++y)
            for (int x = 0; x < d.width && !any; ++x)
                any = alpha(x, y) != 0;
        if (any) {
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x)
                    out.SetPixel(x, y,
                                 (out.Pixel(x, y) & 0xFFFFFF) | (uint32_t(alpha(x, y)) << 24));
            return true;
        }
    }
    if (!Has(image, maskAt, maskStride * size_t(d.height)))
        return true; // no mask: opaque
    for (int row = 0; row < d.height; ++row)
        for (int x = 0; x < d.width; ++x)
            if ((U8(image, maskAt + maskStride * size_t(row) + size_t(x) / 8) >> (7 - x % 8)) & 1) {
                const int y = d.height - 1 - row;
                // Only alpha is cleared; the colour stays.
                out.SetPixel(x, y, out.Pixel(x, y) & 0xFFFFFF);
            }
    return true;
}

} // namespace

bool DecodeIcon(std::string_view file, TBitmap32 &out) {
    try {
        // The header needs reserved 0 and type 1, then count directory entries of 16 bytes each.
        if (!Has(file, 0, 6) || U16(file, 0) != 0 || U16(file, 2) != 1)
            return false;
        const unsigned count = U16(file, 4);
        if (!Has(file, 6, size_t(count) * 16))
            return false;
        int best = -1;
        int64_t bestArea = -1;
        int bestBits = -1;
        for (unsigned i = 0; i < count; ++i) {
            const size_t e = 6 + size_t(i) * 16;
            const uint32_t size = U32(file, e + 8), offset = U32(file, e + 12);
            // Entries whose bytes are not all in the file, shorter than 8 bytes, or PNG-compressed
            // are skipped.
            if (!Has(file, offset, size) || size < 8 || file.substr(offset, 4) == "\x89PNG")
                continue;
            // A width or height byte of 0 stands for 256.
            const int w = U8(file, e) ? U8(file, e) : 256,
                      h = U8(file, e + 1) ? U8(file, e + 1) : 256;
            const int bits = U16(file, e + 6);
            // The largest area wins, then the higher bit count. On a full tie the earlier entry
            // stays, because the test is strict.
            if (int64_t(w) * h > bestArea || (int64_t(w) * h == bestArea && bits > bestBits)) {
                best = int(i);
                bestArea = int64_t(w) * h;
                bestBits = bits;
            }
        }
        if (best < 0)
            return false;
        const size_t e = 6 + size_t(best) * 16;
        TBitmap32 bitmap;
        if (!DecodeIconImage(file.substr(U32(file, e + 12), U32(file, e + 8)), bitmap))
            return false;
        // out is replaced only on success.
        out = std::move(bitmap);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Metafiles and any other class give false.
bool DecodePicture(const TPicture &picture, TBitmap32 &out) {
    const std::string &cls = picture.GraphicClass();
    if (cls == kGraphicBitmap)
        return DecodeBmp(picture.Data(), out);
    if (cls == kGraphicJpeg)
        return DecodeJpeg(picture.Data(), out);
    if (cls == kGraphicGif)
        return DecodeGif(picture.Data(), out);
    if (cls == kGraphicIcon)
        return DecodeIcon(picture.Data(), out);
    return false;
}

} // namespace pressel
