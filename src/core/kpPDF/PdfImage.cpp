#include "kpPDF/PdfImage.h"

#include "korvanstream/Errors.h"

#include <cmath>
#include <memory>

// With the painting layer present, pictures go through its decoders (the metafile player
// among them); otherwise through the raster codecs alone.
#if __has_include("graphics/PictureSource.h")
#include "graphics/PictureSource.h"
#define PRESSEL_PDF_PICTURE_SOURCE 1
#else
#include "graphics/PictureDecode.h"
#endif

namespace pressel {

namespace {

// The graphic at its own size with transparent pixels turned white; nullptr when it
// cannot be read.
std::shared_ptr<const TBitmap32> GraphicOnWhite(const TPicture &picture) {
#ifdef PRESSEL_PDF_PICTURE_SOURCE
    return RenderGraphic(picture);
#else
    auto b = std::make_shared<TBitmap32>();
    if (!DecodePicture(picture, *b) || b->Empty())
        return nullptr;
    for (int y = 0; y < b->Height(); ++y) {
        TPixel32 *p = b->Scanline(y);
        for (int x = 0; x < b->Width(); ++x) {
            uint32_t a = p[x] >> 24;
            if (a == 255)
                continue;
            uint32_t out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t c = (p[x] >> sh) & 0xFF;
                out |= ((c * a + 255 * (255 - a) + 127) / 255) << sh;
            }
            p[x] = out;
        }
    }
    return b;
#endif
}

} // namespace

std::string PdfImageRgb(const TPicture &picture, int width, int height, int64_t maxPixels,
                        TImageSize &size) {
    if (picture.Empty() || width <= 0 || height <= 0) {
        size = {1, 1};
        return std::string(3, '\xFF');
    }
    auto src = GraphicOnWhite(picture);
    if (!src)
        throw EKPError("Invalid picture data");
    int64_t pw = width, ph = height;
    if (maxPixels > 0 && pw * ph > maxPixels) {
        double f = std::sqrt(double(maxPixels) / (double(pw) * double(ph)));
        pw = std::max<int64_t>(1, int64_t(pw * f));
        ph = std::max<int64_t>(1, int64_t(ph * f));
    }
    size = {int(pw), int(ph)};
    const int64_t sw = src->Width(), sh = src->Height();
    std::vector<int32_t> xs(pw);
    for (int64_t x = 0; x < pw; ++x)
        xs[x] = int32_t(x * sw / pw);
    std::string rgb(size_t(pw * ph * 3), '\0');
    char *o = rgb.data();
    for (int64_t y = 0; y < ph; ++y) {
        const TPixel32 *row = src->Scanline(int(y * sh / ph));
        for (int64_t x = 0; x < pw; ++x) {
            TPixel32 p = row[xs[x]];
            *o++ = char((p >> 16) & 0xFF);
            *o++ = char((p >> 8) & 0xFF);
            *o++ = char(p & 0xFF);
        }
    }
    return rgb;
}

} // namespace pressel
