/*
 * Reads device-independent bitmaps. ParseDib takes a header apart into a TDib: its size, row
 * order, bit depth, compression, bit masks or colour table, and where they end. DecodeDibPixels
 * then turns the bits that follow into a TBitmap32, either row by row for uncompressed and
 * bit-field data or through the run-length decoder. DecodeBmp chains the two for a whole BMP file,
 * taking the bits from the file header's offset or else from TDib::tableEnd. Each byte range is
 * checked with Has before it is read, and sizes are bounded before any allocation.
 */
#include "canvas/Dib.h"

#include "canvas/Bytes.h"

#include <algorithm>
#include <exception>

namespace pressel {

using namespace bytes;

namespace {

// Sides above 65536 pixels are refused.
constexpr int kMaxSide = 1 << 16;

// One channel of a bit-field pixel scaled to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    // The lowest set bit gives the shift; the loop ends because mask is known to be nonzero.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint64_t max = mask >> shift;
    // Scales the field to 0..255: with mask 0x7C00, a field value of 31 gives 255 and 16 gives 16
    // * 255 / 31 = 131.
    return uint8_t(((value & mask) >> shift) * 255 / max);
}

TPixel32 PaletteColor(const TDib &d, unsigned index) {
    // Indices past the colour table read as opaque black.
    return index < d.palette.size() ? d.palette[index] : 0xFF000000u;
}

bool DecodeRle(std::string_view bits, const TDib &d, TBitmap32 &out) {
    out.Fill(0x00FFFFFF); // skipped pixels stay transparent
    // Run-length rows go from the bottom up, so row r lands on bitmap row height - 1 - r; put
    // drops pixels outside the bitmap but still advances x.
    int x = 0, row = 0;   // row counted from the bottom
    auto put = [&](unsigned index) {
        if (x < d.width && row < d.height)
            out.SetPixel(x, d.height - 1 - row, PaletteColor(d, index));
        ++x;
    };
    const bool four = d.compression == kDibRle4;
    size_t pos = 0;
    while (Has(bits, pos, 2) && row < d.height) {
        const unsigned count = U8(bits, pos), value = U8(bits, pos + 1);
        pos += 2;
        if (count > 0) {
            // An encoded run gives count copies of value; in RLE4, value holds two indices that
            // alternate, high nibble first.
            for (unsigned i = 0; i < count && x < d.width; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            // Escape 0 ends the line; escape 1 ends the bitmap.
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (!Has(bits, pos, 2))
                return false;
            // Escape 2 is a delta: the next two bytes move right and, with rows counted from the
            // bottom, up.
            x += U8(bits, pos);
            row += U8(bits, pos + 1);
            pos += 2;
        } else {
            // An absolute run of value indices, two per byte in RLE4: 5 indices take 3 bytes and
            // are padded to 4 below. A run the data cannot hold fails the whole decode.
            const size_t n = four ? (value + 1) / 2 : value;
            if (!Has(bits, pos, n))
                return false;
            for (unsigned i = 0; i < value && x < d.width; ++i) {
                unsigned byte = U8(bits, pos + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            pos += (n + 1) & ~size_t(1); // absolute runs are padded to a word
        }
    }
    // Data that ends without an end-of-bitmap escape still succeeds; pixels never decoded stay
    // transparent.
    return true;
}

} // namespace

bool ParseDib(std::string_view dib, bool icon, TDib &d) {
    if (!Has(dib, 0, 4))
        return false;
    const uint32_t size = U32(dib, 0);
    // A 12-byte header has unsigned 16-bit sizes and no compression field, so compression keeps
    // what d holds, which is kDibRgb for a fresh TDib.
    if (size == 12) {
        if (!Has(dib, 0, 12))
            return false;
        d.width = U16(dib, 4);
        d.height = U16(dib, 6);
        d.bpp = U16(dib, 10);
    } else {
        // Any other header must be 40 to 1024 bytes long and lie wholly inside dib.
        if (size < 40 || size > 1024 || !Has(dib, 0, size))
            return false;
        d.width = I32(dib, 4);
        // The height is read into 64 bits so that negating the most negative value cannot
        // overflow; a negative height means the rows are stored top-down.
        int64_t h = I32(dib, 8);
        d.topDown = h < 0;
        h = h < 0 ? -h : h;
        // Twice the side limit is allowed here because icon heights are halved below.
        if (h > kMaxSide * 2)
            return false;
        d.height = int(h);
        d.bpp = U16(dib, 14);
        d.compression = U32(dib, 16);
    }
    if (icon)
        d.height /= 2;
    if (d.width <= 0 || d.height <= 0 || d.width > kMaxSide || d.height > kMaxSide)
        return false;
    size_t pos = size;
    if (d.compression == kDibBitFields || d.compression == kDibAlphaBitFields) {
        if (d.bpp != 16 && d.bpp != 32)
            return false;
        const int count = d.compression == kDibAlphaBitFields ? 4 : 3;
        // Headers of 52 bytes and more carry the masks themselves; 40 bytes are followed by them.
        size_t at = size >= 52 ? 40 : pos;
        if (!Has(dib, at, size_t(count) * 4))
            return false;
        for (int i = 0; i < count; ++i)
            d.masks[i] = U32(dib, at + size_t(i) * 4);
        // Headers of 56 bytes or more also carry an alpha mask at offset 52.
        if (size >= 56)
            d.masks[3] = U32(dib, 52);
        // pos moves past the masks only when they follow a header shorter than 52 bytes.
        if (size < 52)
            pos += size_t(count) * 4;
    } else if (d.compression == kDibRgb) {
        if (d.bpp == 16) {
            // Uncompressed 16-bit pixels use 5 bits per channel, with red highest.
            d.masks[0] = 0x7C00;
            d.masks[1] = 0x03E0;
            d.masks[2] = 0x001F;
        } else if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 24 && d.bpp != 32) {
            return false;
        }
    } else if (!(d.compression == kDibRle8 && d.bpp == 8) &&
               !(d.compression == kDibRle4 && d.bpp == 4)) {
        return false;
    }
    if (d.compression == kDibRle8 || d.compression == kDibRle4) {
        if (d.topDown)
            return false; // run-length bitmaps are always stored bottom-up
    }
    if (d.bpp <= 8) {
        // Core headers store three-byte colour entries and the others four; each entry begins
        // blue, green, red.
        const size_t entry = size == 12 ? 3 : 4;
        size_t count = size_t(1) << d.bpp;
        // A nonzero colours-used count at offset 32 replaces 2^bpp, capped at 256.
        if (size >= 36 && U32(dib, 32) != 0)
            count = std::min<size_t>(U32(dib, 32), 256);
        if (!Has(dib, pos, count * entry))
            return false;
        for (size_t i = 0; i < count; ++i, pos += entry)
            d.palette.push_back(0xFF000000u | (U8(dib, pos + 2) << 16) | (U8(dib, pos + 1) << 8) |
                                U8(dib, pos));
    }
    // pos now stands after the header, the masks and the colour table.
    d.tableEnd = pos;
    return true;
}

bool DecodeDibPixels(std::string_view bits, const TDib &d, TBitmap32 &out) {
    const int64_t pixels = int64_t(d.width) * d.height;
    if (d.compression == kDibRle8 || d.compression == kDibRle4) {
        // Run-length writers end every row with a two-byte escape.
        if (!TBitmap32::Plausible(pixels, bits.size(), 32768))
            return false;
        out.SetSize(d.width, d.height);
        return DecodeRle(bits, d, out);
    }
    // Rows are padded to 32 bits: 3 pixels at 24 bits take 9 bytes and are stored in 12.
    const size_t stride = (size_t(d.width) * d.bpp + 31) / 32 * 4;
    // The whole image must be present before the bitmap is allocated.
    if (!Has(bits, 0, stride * size_t(d.height)))
        return false;
    out.SetSize(d.width, d.height);
    const bool fields = d.compression == kDibBitFields || d.compression == kDibAlphaBitFields;
    for (int row = 0; row < d.height; ++row) {
        const size_t at = stride * size_t(row);
        // Rows are stored bottom-up unless the height was negative.
        TPixel32 *dst = out.Scanline(d.topDown ? row : d.height - 1 - row);
        for (int x = 0; x < d.width; ++x) {
            TPixel32 p;
            switch (d.bpp) {
            case 1:
            case 4:
            case 8: {
                const size_t bit = size_t(x) * d.bpp;
                const unsigned byte = U8(bits, at + bit / 8);
                // The leftmost pixel sits in the high bits: at 4 bits, x = 1 starts at bit 4, so
                // the shift is 8 - 4 - 4 = 0, the low nibble.
                const unsigned shift = 8 - d.bpp - unsigned(bit % 8);
                p = PaletteColor(d, (byte >> shift) & ((1u << d.bpp) - 1));
                break;
            }
            case 16:
            case 32: {
                const uint32_t v =
                    d.bpp == 16 ? U16(bits, at + size_t(x) * 2) : U32(bits, at + size_t(x) * 4);
                if (d.bpp == 32 && !fields) {
                    // Plain 32-bit pixels ignore their top byte and are made opaque.
                    p = 0xFF000000u | (v & 0xFFFFFF);
                } else {
                    // Alpha comes from a mask only when one was given; otherwise the pixel is
                    // opaque.
                    const uint8_t a = d.masks[3] ? Channel(v, d.masks[3]) : 255;
                    p = (uint32_t(a) << 24) | (Channel(v, d.masks[0]) << 16) |
                        (Channel(v, d.masks[1]) << 8) | Channel(v, d.masks[2]);
                }
                break;
            }
            default: // 24
                p = 0xFF000000u | (U8(bits, at + size_t(x) * 3 + 2) << 16) |
                    (U8(bits, at + size_t(x) * 3 + 1) << 8) | U8(bits, at + size_t(x) * 3);
            }
            dst[x] = p;
        }
    }
    return true;
}

bool DecodeBmp(std::string_view file, TBitmap32 &out) {
    try {
        if (!Has(file, 0, 14) || file[0] != 'B' || file[1] != 'M')
            return false;
        std::string_view dib = file.substr(14);
        TDib d;
        if (!ParseDib(dib, false, d))
            return false;
        // The bits start where the file header says; files that leave it 0 put them
        // right after the colour table.
        size_t offset = U32(file, 10);
        // The file offset counts from the start of the file, while dib starts at byte 14; any
        // value below 14, including 0, falls back to tableEnd.
        offset = offset >= 14 ? offset - 14 : d.tableEnd;
        if (offset > dib.size())
            return false;
        // Decoding into a local bitmap leaves out untouched on any failure.
        TBitmap32 bitmap;
        if (!DecodeDibPixels(dib.substr(offset), d, bitmap))
            return false;
        out = std::move(bitmap);
        return true;
    } catch (const std::exception &) {
        // Exceptions thrown while allocating, such as the length_error from SetSize, also give
        // false.
        return false;
    }
}

} // namespace pressel
