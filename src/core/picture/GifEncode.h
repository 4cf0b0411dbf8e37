// Encoding a bitmap as a GIF file (giflib), with the colour reduction that a GIF's
// palette of at most 256 colours needs.
#pragma once
#include "canvas/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pressel {

// A palette for the bitmap and each pixel's index into it. A bitmap of at most 256
// colours keeps them exactly. Otherwise the colours are reduced by median cut: the
// colours, taken at 5 bits per channel, are split into 256 boxes, each time cutting the
// box with the most pixels times its longest side at the pixel median of that side; each
// box's colour is the mean of its pixels, and each pixel takes the nearest palette colour
// (no dithering, which would fray text and rules).
struct TIndexedImage {
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    std::vector<uint8_t> Pixels;   // row by row, top first
};
TIndexedImage ReduceColors(const TBitmap32 &bitmap);

// The bitmap as a GIF file (GIF89a, one image, no transparency). Throws
// std::runtime_error "GIF encoding failed: REASON" when giflib fails or the bitmap is
// empty or larger than 65535 pixels a side.
std::string EncodeGif(const TBitmap32 &bitmap);

} // namespace pressel
