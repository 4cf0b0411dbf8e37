// Device-independent bitmaps: the pixel layout that BMP files, icons and the bitmap
// records of metafiles share, read into 32-bit bitmaps. Hostile or broken data gives
// false, never a crash.
#pragma once
#include "canvas/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pressel {

// The compressions a device-independent bitmap header names.
inline constexpr uint32_t kDibRgb = 0, kDibRle8 = 1, kDibRle4 = 2, kDibBitFields = 3,
                          kDibAlphaBitFields = 6;

// A device-independent bitmap header with its colour table or bit masks.
struct TDib {
    int width = 0;
    int height = 0; // rows, positive
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kDibRgb;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    std::vector<TPixel32> palette;
    size_t tableEnd = 0; // offset after the header, masks and colour table
};

// Reads the header at the start of dib. icon: the height counts the colour and mask rows.
bool ParseDib(std::string_view dib, bool icon, TDib &d);

// The pixels that follow the header d describes (bits starts at the first row as stored).
// Pixels a run-length bitmap skips are transparent (alpha 0); all others are opaque
// except where bit fields carry an alpha mask. false when bits is too short.
bool DecodeDibPixels(std::string_view bits, const TDib &d, TBitmap32 &out);

// A BMP file ("BM"): its file header, then a device-independent bitmap.
bool DecodeBmp(std::string_view file, TBitmap32 &out);

} // namespace pressel
