/*
 * Turns a picture object into raw 8-bit RGB samples for a PDF image XObject. The graphic is
 * rendered once at its own size, then sampled by nearest neighbour onto the object's box, which is
 * reduced proportionally when it would exceed a pixel limit.
 */
#include "kpPDF/PdfImage.h"

#include "base/Errors.h"

#include <cmath>
#include <memory>

#include "picture/PictureSource.h"

namespace pressel {

namespace {

// The graphic at its own size with transparent pixels turned white; nullptr when it
// cannot be read.
std::shared_ptr<const TBitmap32> GraphicOnWhite(const TPicture &picture) {
    return RenderGraphic(picture);
}

} // namespace

std::string PdfImageRgb(const TPicture &picture, int width, int height, int64_t maxPixels,
                        TImageSize &size) {
    if (picture.Empty() || width <= 0 || height <= 0) {
        // An empty picture or a box without area gives one white pixel, which is three 0xFF bytes.
        size = {1, 1};
        return std::string(3, '\xFF');
    }
    auto src = GraphicOnWhite(picture);
    if (!src)
        throw EKPError("Invalid picture data");
    int64_t pw = width, ph = height;
    if (maxPixels > 0 && pw * ph > maxPixels) {
        // The factor keeps the proportions: with a limit of 1<<24, 8000 × 4000 (32,000,000 pixels)
        // gives f ≈ 0.724, so the image becomes 5792 × 2896 = 16,773,632 pixels.
        double f = std::sqrt(double(maxPixels) / (double(pw) * double(ph)));
        pw = std::max<int64_t>(1, int64_t(pw * f));
        ph = std::max<int64_t>(1, int64_t(ph * f));
    }
    size = {int(pw), int(ph)};
    const int64_t sw = src->Width(), sh = src->Height();
    // Source columns are computed once per image: sw 100 and pw 50 give xs[x] = 2x.
    std::vector<int32_t> xs(pw);
    for (int64_t x = 0; x < pw; ++x)
        xs[x] = int32_t(x * sw / pw);
    std::string rgb(size_t(pw * ph * 3), '\0');
    char *o = rgb.data();
    for (int64_t y = 0; y < ph; ++y) {
        const TPixel32 *row = src->Scanline(int(y * sh / ph));
        for (int64_t x = 0; x < pw; ++x) {
            // Bits 16–23 become red, 8–15 green and 0–7 blue.
            TPixel32 p = row[xs[x]];
            *o++ = char((p >> 16) & 0xFF);
            *o++ = char((p >> 8) & 0xFF);
            *o++ = char(p & 0xFF);
        }
    }
    return rgb;
}

} // namespace pressel
