// Turns a picture's graphic into pixels for painting, through decoders installed at
// start-up (raster codecs, the metafile player, a platform codec), and draws it stretched.
#pragma once
#include "canvas/Canvas.h"
#include "picture/Picture.h"
#include "canvas/Bitmap.h"

#include <memory>
#include <string>

namespace pressel {

// Fills out with the graphic's pixels at its own size (alpha 0 for transparent pixels);
// false when it cannot read the graphic. Must not throw or crash on any data.
using TPictureDecoder = bool (*)(const TPicture &, TBitmap32 &);

// Decoders are tried in the order they were added; the first that answers true wins.
// The graphics library's own decoder is in the list from the start when it is built in.
void AddPictureDecoder(TPictureDecoder decoder);
// Removes the decoder added last with that function (nothing when it is not in the list).
void RemovePictureDecoder(TPictureDecoder decoder);
void ClearPictureDecoders();
int PictureDecoderCount();

// Adds a decoder until the end of the scope.
class TScopedPictureDecoder {
public:
    explicit TScopedPictureDecoder(TPictureDecoder decoder) : decoder_(decoder) {
        AddPictureDecoder(decoder);
    }
    ~TScopedPictureDecoder() { RemovePictureDecoder(decoder_); }
    TScopedPictureDecoder(const TScopedPictureDecoder &) = delete;
    TScopedPictureDecoder &operator=(const TScopedPictureDecoder &) = delete;

private:
    TPictureDecoder decoder_;
};

// The graphic drawn onto a fresh white bitmap of its own pixel size, so transparent
// pixels show white; nullptr for an empty picture or one no decoder reads. Results are
// kept in a small cache keyed by the graphic's bytes.
std::shared_ptr<const TBitmap32> RenderGraphic(const TPicture &picture);

// Pixel size of the graphic: the picture's own when it knows it, else the rendered
// bitmap's (0 by 0 when there is none).
TSize GraphicSize(const TPicture &picture, const TBitmap32 *rendered);

// A graphic made ready for painting: a metafile is played onto the canvas as vector
// drawing (sharp on printers and in PDF files), other graphics are rendered to pixels.
struct TPreparedGraphic {
    std::shared_ptr<const TBitmap32> Bitmap;     // raster graphics
    std::shared_ptr<const std::string> Metafile; // an enhanced metafile's bytes
    TSize Size;                                  // the graphic's pixel size
    explicit operator bool() const { return Bitmap || Metafile; }
    // Draws the graphic stretched into r. A metafile is drawn over white, as it shows
    // when rendered onto a fresh bitmap.
    void Draw(TCanvas &canvas, const TRect &r) const;
};
// Nothing (false) for an empty picture or one that cannot be read; a metafile's bytes are
// good while the picture is unchanged.
TPreparedGraphic PrepareGraphic(const TPicture &picture);

// The enhanced metafile a picture of class TMetafile plays: its own bytes, or a Windows
// metafile converted (the last conversions are cached). nullptr when the picture holds
// no metafile with a readable header. The bytes of an enhanced metafile are the picture's
// own: the pointer is good while the picture is unchanged.
std::shared_ptr<const std::string> PlayableMetafile(const TPicture &picture);

// Draws the graphic into r (raster graphics by plain pixel copies); false (nothing
// drawn) when the graphic cannot be read.
bool DrawGraphicStretched(TCanvas &canvas, const TRect &r, const TPicture &picture);

} // namespace pressel
