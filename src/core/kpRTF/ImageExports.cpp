/*
 * Turns a page into picture bytes and writes them to a file. PageMetafile records the page into an
 * enhanced metafile of its width by height. PageBitmap paints the page into a raster canvas from
 * the current factory and reads the pixels back. ExportPicture picks one of these by kind,
 * converts or encodes the result, and writes it with WriteFileAtomic.
 */
#include "kpRTF/ImageExports.h"

#include "base/Errors.h"
#include "metafile/EmfRecorder.h"
#include "metafile/EmfToWmf.h"
#include "picture/GifEncode.h"
#include "text/StringList.h"

namespace pressel {

std::string PageMetafile(TKPPage &page) {
    TEmfRecorder recorder(page.Width(), page.Height());
    page.PaintPage(recorder, page.PageBounds(), kpPaintView);
    return recorder.Finish();
}

TBitmap32 PageBitmap(TKPPage &page) {
    if (page.Width() == 0)
        throw EKPError("Page width is zero");
    int64_t w = page.Width(), h = page.Height();
    // The size is multiplied in 64 bits, so a large width times height is compared with kMaxPixels
    // without overflowing int32.
    if (w < 0 || h <= 0 || w * h > TBitmap32::kMaxPixels)
        throw EKPError("Invalid page size for a picture");
    TCanvasFactory *factory = TCanvasFactory::Current();
    if (!factory)
        throw EKPError("No canvas to paint the page on");
    auto canvas = factory->CreateRaster(int32_t(w), int32_t(h));
    page.PaintPage(*canvas, page.PageBounds(), kpPaintView);
    TBitmap32 bitmap;
    canvas->ReadPixels(bitmap);
    return bitmap;
}

void ExportPicture(TKPPage &page, const std::string &fileName, TPictureKind kind) {
    std::string data;
    switch (kind) {
    case pkEmf:
        data = PageMetafile(page);
        break;
    case pkWmf:
        data = ConvertEmfToWmf(PageMetafile(page));
        break;
    case pkBmp:
        data = EncodeBmp(PageBitmap(page), 24);
        break;
    case pkGif:
        data = EncodeGif(PageBitmap(page));
        break;
    }
    WriteFileAtomic(fileName, data);
}

} // namespace pressel
