// Pixels of raster files that the form files cannot hold as they are (PNG, TIFF), read
// with Qt's image readers.
#pragma once
#include "canvas/Bitmap.h"

#include <string_view>

namespace pressel {

// False when Qt cannot read the bytes as a picture (or it is too large to hold).
bool QtReadRaster(std::string_view bytes, TBitmap32 &out);

} // namespace pressel
