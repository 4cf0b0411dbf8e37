// Bitmaps inside metafile records: the device-independent bitmap a record carries,
// decoded with the BMP reader, and the source rectangle taken out of it. The bitmap
// records of the playback are in MetafileBitmap.cpp too.
#pragma once
#include "canvas/Bitmap.h"
#include "metafile/EmfRecords.h"

#include <cstdint>

namespace pressel {

struct TRecordDib {
    TBitmap32 Pixels;     // top row first
    bool BottomUp = true; // rows stored bottom-up in the record
};

// The DIB whose header and colour table lie at offBmi (cbBmi bytes) and whose pixels lie
// at offBits (cbBits bytes) inside the record. false when a part lies outside the record,
// the colour table holds palette indexes, the pixel data is too short for the size the
// header claims, the bitmap has more than maxPixels pixels, or the BMP reader refuses it.
bool DecodeRecordDib(const TEmfRecord &r, uint32_t usage, uint32_t offBmi, uint32_t cbBmi,
                     uint32_t offBits, uint32_t cbBits, int64_t maxPixels, TRecordDib &out);

// The pixels of [x, x + w) by [y, y + h) (top-down rows) of source, clipped to it; a
// negative w or h mirrors the part. false when nothing of the bitmap is inside.
bool CropBitmap(const TBitmap32 &source, int64_t x, int64_t y, int64_t w, int64_t h,
                TBitmap32 &out);

// The mean colour of the bitmap as a colour value 0x00BBGGRR (white for an empty one).
uint32_t MeanColor(const TBitmap32 &bitmap);

} // namespace pressel
