// Pages as pictures: the first page of a form saved as an enhanced or Windows metafile,
// a BMP or a GIF file, painted in the plain view mode one design pixel to one unit.
#pragma once
#include "canvas/Bitmap.h"
#include "kpclasses/KPForm.h"

#include <string>

namespace pressel {

enum TPictureKind { pkEmf, pkWmf, pkBmp, pkGif };

// The page recorded as an enhanced metafile of Width by Height pixels (0.01 mm frame at
// 96 pixels per inch). EKPError "Page width is zero" for a page of width 0.
std::string PageMetafile(TKPPage &page);
// The page painted into a raster canvas of its own size. Needs the canvas factory.
TBitmap32 PageBitmap(TKPPage &page);

// The page as a picture file of the given kind, written only once it is complete.
void ExportPicture(TKPPage &page, const std::string &fileName, TPictureKind kind);

} // namespace pressel
