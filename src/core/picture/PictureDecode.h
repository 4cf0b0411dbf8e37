// Decodes the raster graphics a picture can hold (BMP, JPEG, GIF, icon) into a 32-bit
// bitmap for painting. Hostile or broken data gives false, never a crash.
#pragma once
#include "canvas/Bitmap.h"
#include "canvas/Dib.h" // DecodeBmp, the BMP reader pictures share with metafiles
#include "picture/Picture.h"

#include <string_view>

namespace pressel {

// Pixels of the picture's graphic. Transparent pixels (GIF transparency, icon masks,
// skipped pixels of run-length bitmaps) have alpha 0, all others alpha 255; the alpha byte
// of a 32-bit BMP without bit fields is ignored, as for any device-independent bitmap.
// Metafiles are not raster graphics: false (the metafile player draws them).
bool DecodePicture(const TPicture &picture, TBitmap32 &out);

bool DecodeJpeg(std::string_view file, TBitmap32 &out); // baseline or progressive
bool DecodeGif(std::string_view file, TBitmap32 &out);  // the first frame
bool DecodeIcon(std::string_view file, TBitmap32 &out); // the biggest image, no PNG

} // namespace pressel
