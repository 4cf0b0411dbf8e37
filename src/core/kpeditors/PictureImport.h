// Pictures for the picture editor: loading a file into a graphic the form files store
// (scans in PNG and TIFF become bitmaps), what the file says about its resolution, and
// placing the picture on pages and logos at true size when the resolution is known.
#pragma once
#include "canvas/Bitmap.h"
#include "picture/Picture.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

class TKorvanStream;

// A picture as the editor holds it, with the resolution its file stated (0: not stated).
struct TPictureChoice {
    TPicture Picture;
    double DpiX = 0, DpiY = 0;
    bool HasResolution() const { return DpiX > 0 && DpiY > 0; }
};

// Pixels of a raster file the form files cannot hold as it is (PNG, TIFF).
using TRasterReader = std::function<bool(std::string_view bytes, TBitmap32 &out)>;

// The resolution a picture file states: the pixels per metre of a BMP, the density of a
// JPEG (JFIF), the physical pixel size of a PNG (pHYs), the X/YResolution of a TIFF (first
// image). False when the file states none.
bool FileResolution(std::string_view bytes, double &dpiX, double &dpiY);

// How a raster without a stored kind is stored: two colours as a 1-bit bitmap, up to 256
// colours as an 8-bit bitmap with a palette, more as a 24-bit bitmap; transparent pixels
// become white. The BMP states the resolution when one is given.
std::string EncodeScanBitmap(const TBitmap32 &pixels, double dpiX, double dpiY);

// Loads a picture file by its extension: .bmp, .jpg, .jpeg, .gif, .ico, .emf and .wmf are
// kept as they are, .png, .tif and .tiff are read with reader and stored as bitmaps. The
// whole graphic must be readable. Errors: "Unknown picture file extension .xyz", the file
// system's error, "Invalid picture data" (the text says nothing else, the file's name is
// the caller's to show). The resolution is taken from scans (PNG, TIFF) only.
TPictureChoice LoadPictureChoice(const std::string &path, const TRasterReader &reader);

// Scales the pixels to width x height by averaging the pixels each new one covers.
TBitmap32 ResampleBitmap(const TBitmap32 &source, int width, int height);

// Writes the picture to the objects: pages get it as Background, logos and barcodes as
// Picture (copies). With a stated resolution it lies at true size: a logo is sized to it
// (Width, Height in form pixels, Stretch on); a page whose size it matches within 2 per
// cent stretches it over the page, any other page shows it from its top left corner
// (BackgroundAlign kpNormal) scaled to the form's pixels per inch.
void AssignPictureChoice(const TPictureChoice &choice, const std::vector<TKorvanStream *> &objects);

} // namespace pressel
