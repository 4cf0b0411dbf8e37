// Pixels of a picture object for a PDF image: the graphic on white, stretched over the
// object's box, as packed top-down RGB rows.
#pragma once
#include "picture/Picture.h"

#include <cstdint>
#include <string>

namespace pressel {

struct TImageSize {
    int Width = 0;
    int Height = 0;
};

// The graphic drawn stretched over a white image of width by height pixels (scaled down to
// at most maxPixels, keeping the proportions). An empty picture or a box without area
// gives one white pixel. Throws EKPError "Invalid picture data" when the graphic cannot be
// read.
std::string PdfImageRgb(const TPicture &picture, int width, int height, int64_t maxPixels,
                        TImageSize &size);

} // namespace pressel
