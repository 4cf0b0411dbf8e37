#include "picture/PictureSource.h"

#include "canvas/Canvas.h"
#include "metafile/MetafilePlayer.h"

#include <algorithm>
#include <list>
#include <vector>

#include "picture/PictureDecode.h"

namespace pressel {

namespace {

std::vector<TPictureDecoder> &Decoders() {
    static std::vector<TPictureDecoder> list = [] {
        std::vector<TPictureDecoder> v;
        v.push_back(&DecodePicture);
        return v;
    }();
    return list;
}

// Painting converts the same background on every paint; keeping the last few results
// makes repeated paints cheap without changing what is drawn.
struct CacheEntry {
    std::string cls;
    std::shared_ptr<const std::string> data; // shared with the picture: no copy of the bytes
    std::shared_ptr<const TBitmap32> bitmap;
    size_t bytes = 0;
};
// A few page backgrounds at most: a batch run makes a new barcode bitmap on every page, so
// a large cache only grows with the run and makes every lookup compare more entries.
constexpr size_t kCacheBytes = size_t(24) << 20;
constexpr size_t kCacheEntries = 16;

std::list<CacheEntry> &Cache() {
    static std::list<CacheEntry> cache;
    return cache;
}

void OntoWhite(TBitmap32 &b) {
    for (int y = 0; y < b.Height(); ++y) {
        TPixel32 *p = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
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
}

} // namespace

void AddPictureDecoder(TPictureDecoder decoder) {
    if (decoder)
        Decoders().push_back(decoder);
    Cache().clear();
}

void RemovePictureDecoder(TPictureDecoder decoder) {
    auto &list = Decoders();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it == decoder) {
            list.erase(std::next(it).base());
            break;
        }
    Cache().clear();
}

void ClearPictureDecoders() {
    Decoders().clear();
    Cache().clear();
}

int PictureDecoderCount() {
    return static_cast<int>(Decoders().size());
}

std::shared_ptr<const TBitmap32> RenderGraphic(const TPicture &picture) {
    if (picture.Empty() || picture.Data().empty())
        return nullptr;
    auto &cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->cls == picture.GraphicClass() &&
            (it->data == picture.SharedData() || *it->data == picture.Data())) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().bitmap;
        }
    }
    auto bitmap = std::make_shared<TBitmap32>();
    bool ok = false;
    for (TPictureDecoder d : Decoders()) {
        try {
            ok = d(picture, *bitmap);
        } catch (...) {
            ok = false; // a decoder that throws reads nothing
        }
        if (ok && !bitmap->Empty())
            break;
        ok = false;
    }
    if (!ok) {
        // A metafile has no pixels of its own: play it on a raster canvas at its size
        // (the PDF writer and other raster users need the pixels).
        auto metafile = PlayableMetafile(picture);
        TCanvasFactory *factory = TCanvasFactory::Current();
        int w = picture.Width(), h = picture.Height();
        if (!metafile || !factory || w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26))
            return nullptr;
        auto canvas = factory->CreateRaster(w, h);
        if (!canvas || !PlayMetafile(*canvas, TRect{0, 0, w, h}, *metafile))
            return nullptr;
        canvas->ReadPixels(*bitmap);
        if (bitmap->Empty())
            return nullptr;
    }
    OntoWhite(*bitmap);
    size_t bytes = size_t(bitmap->Width()) * bitmap->Height() * 4 + picture.Data().size();
    // The newest result is kept whatever its size: a scan larger than the cache is still
    // converted once for all the pages it is printed on (and a PDF sees the same image).
    cache.push_front({picture.GraphicClass(), picture.SharedData(), bitmap, bytes});
    size_t total = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it != cache.begin() &&
            (total + it->bytes > kCacheBytes || cache.size() > kCacheEntries)) {
            it = cache.erase(it);
        } else {
            total += it->bytes;
            ++it;
        }
    }
    return bitmap;
}

std::shared_ptr<const std::string> PlayableMetafile(const TPicture &picture) {
    if (picture.GraphicClass() != kGraphicMetafile)
        return nullptr;
    return PlayableMetafileData(picture.Data());
}

TSize GraphicSize(const TPicture &picture, const TBitmap32 *rendered) {
    if (picture.Width() > 0 && picture.Height() > 0)
        return {picture.Width(), picture.Height()};
    if (rendered)
        return {rendered->Width(), rendered->Height()};
    return {};
}

TPreparedGraphic PrepareGraphic(const TPicture &picture) {
    TPreparedGraphic g;
    g.Metafile = PlayableMetafile(picture);
    if (!g.Metafile)
        g.Bitmap = RenderGraphic(picture);
    if (g)
        g.Size = GraphicSize(picture, g.Bitmap.get());
    return g;
}

void TPreparedGraphic::Draw(TCanvas &canvas, const TRect &r) const {
    if (Bitmap) {
        canvas.StretchDrawShared(r, Bitmap);
    } else if (Metafile) {
        TCanvasBrush brush = canvas.Brush;
        canvas.Brush = {clWhite, bsSolid};
        canvas.FillRect(r);
        canvas.Brush = brush;
        PlayMetafile(canvas, r, *Metafile);
    }
}

bool DrawGraphicStretched(TCanvas &canvas, const TRect &r, const TPicture &picture) {
    TPreparedGraphic g = PrepareGraphic(picture);
    if (!g)
        return false;
    g.Draw(canvas, r);
    return true;
}

} // namespace pressel
