// canvas/ is the bottom of the drawing folders: this surface, the raster-canvas factory,
// the mapped canvas (form units to device pixels), geometry and drawing types, 32-bit
// bitmaps with their BMP writer and the device-independent bitmap reader, and the
// bounds-checked byte reads. It includes base/ only; metafile/, picture/ and barcode/
// build on it.
//
// The drawing surface painting works on: GDI-like pen, brush and font state and the
// operations pages and objects need. The Qt layer implements it over QPainter; core
// tests use a recording fake. Texts are byte strings in the system code page.
#pragma once
#include "base/ScopedInstall.h"
#include "canvas/Bitmap.h"
#include "canvas/DrawingTypes.h"
#include "canvas/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

namespace pressel {

// How the pen combines with what is there: plain, or exclusive-or for rubber bands
// that a second drawing removes.
enum TPenMode : uint8_t { pmCopy, pmXor, pmNotXor };

struct TCanvasPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int32_t Width = 1; // 0 draws one device pixel, as 1 does
    TPenMode Mode = pmCopy;
    bool operator==(const TCanvasPen &) const = default;
};

struct TCanvasBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TCanvasBrush &) const = default;
};

constexpr uint8_t DEFAULT_CHARSET = 1;

struct TCanvasFont {
    std::string Name = "Arial"; // in the system code page
    // Device pixels; a negative value is the character (em) height, a positive one the
    // cell height (ascent + descent), 0 a default size.
    int32_t Height = -11;
    TFontStyles Style = 0;
    uint8_t Charset = DEFAULT_CHARSET;
    TColor Color = clBlack;
    int32_t Escapement = 0; // tenths of a degree, counter-clockwise
    // Glyph advances are stretched by this factor when the text is drawn (a printer's scale
    // correction, so every glyph lands where the stretched page puts it); TextExtent
    // measures without it. Canvases that cannot stretch advances draw them as they are.
    double AdvanceScale = 1;
    bool operator==(const TCanvasFont &) const = default;
};

// Text reference point flags (the values of the Windows text alignment).
enum : uint32_t {
    taLeft = 0,
    taRight = 2,
    taCenter = 6,
    taTop = 0,
    taBottom = 8,
    taBaseline = 24,
};

// Font height in pixels for a size in points on a device of the given resolution.
int32_t FontHeightForPoints(int points, int pixelsPerInch);

// An RGB value 0x00BBGGRR for a colour: system colours (0x80000000 + index) resolve to
// the standard scheme; clNone stays clNone (the canvases then draw nothing with it).
TColor ColorToRGB(TColor color);

// The dot grid of the printer a canvas draws for (a print queue, or a PDF made for printers
// of that resolution): DotsPerInch dots per inch, each dot UnitsPerDot canvas units, the
// dots' edges at Origin + k x UnitsPerDot on either axis. Drawing that keeps to the grid
// lands on whole printer dots. DotsPerInch 0: no printer (screens and images).
struct TDotGrid {
    int32_t DotsPerInch = 0;
    int32_t UnitsPerDot = 1;
    TPoint Origin;
    bool operator==(const TDotGrid &) const = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    // The current drawing state; operations use it as it is when they are called.
    TCanvasPen Pen;
    TCanvasBrush Brush;
    TCanvasFont Font;

    // Device resolution, for fonts given in points.
    virtual int PixelsPerInch() const { return 96; }
    // The printer's dot grid; none by default.
    virtual TDotGrid DotGrid() const { return {}; }
    // The canvas for a piece that must keep its size in this canvas's units (a barcode
    // symbol, whose modules are whole printer dots), anchored at anchor; anchor is set to
    // where the piece's anchor lands on the canvas returned. This canvas and the same point
    // unless the canvas moves and stretches what is drawn on it.
    virtual TCanvas &RigidCanvas(TPoint &anchor) {
        (void)anchor;
        return *this;
    }

    // Fills r (right and bottom exclusive) with the brush; no outline.
    virtual void FillRect(const TRect &r) = 0;
    // Fills count rectangles with the brush, as FillRect one by one does.
    virtual void FillRects(const TRect *rects, int count) {
        for (int i = 0; i < count; ++i)
            FillRect(rects[i]);
    }
    // Outline with the pen on the edge pixels of r, interior filled with the brush.
    virtual void Rectangle(const TRect &r) = 0;
    virtual void RoundRect(const TRect &r, int32_t cornerWidth, int32_t cornerHeight) = 0;
    virtual void Ellipse(const TRect &r) = 0;
    // A line without its last point.
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void Polyline(const TPoint *points, int count) = 0;

    // Text at (x, y) as the text alignment places it, transparent background.
    virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;
    // The same, clipped to clip.
    virtual void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) = 0;
    // Advance width and cell height of the text in the current font (no justification).
    virtual TSize TextExtent(std::string_view text) = 0;
    int32_t TextWidth(std::string_view text) { return TextExtent(text).cx; }
    int32_t TextHeight(std::string_view text) { return TextExtent(text).cy; }
    // Spreads extra pixels over the next texts' breakCount blanks; (0, 0) resets.
    virtual void SetTextJustification(int32_t extra, int32_t breakCount) = 0;
    // Extra pixels after every character.
    virtual void SetTextCharacterExtra(int32_t extra) = 0;
    virtual void SetTextAlign(uint32_t flags) = 0;

    // Copies the bitmap into r, scaled by plain pixel replication (no smoothing, no
    // blending: alpha is ignored).
    virtual void StretchDraw(const TRect &r, const TBitmap32 &bitmap) = 0;
    // The same for a bitmap that does not change while it is shared (a converted picture
    // kept for later paints): a canvas that keeps what it draws (a PDF) may recognise it when
    // it comes again and keep it once.
    virtual void StretchDrawShared(const TRect &r, const std::shared_ptr<const TBitmap32> &bitmap) {
        if (bitmap)
            StretchDraw(r, *bitmap);
    }

    // Limits all drawing to r until ResetClip.
    virtual void SetClipRect(const TRect &r) = 0;
    virtual void ResetClip() = 0;
};

// An off-screen canvas of a fixed pixel size whose pixels can be read back.
class TRasterCanvas : public TCanvas {
public:
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The pixels drawn so far (finishes pending drawing first).
    virtual void ReadPixels(TBitmap32 &out) = 0;
};

// Makes raster canvases: core asks for them to measure text and to export pages.
class TCanvasFactory {
public:
    virtual ~TCanvasFactory() = default;
    // A canvas of w by h pixels filled white.
    virtual std::unique_ptr<TRasterCanvas> CreateRaster(int32_t w, int32_t h) = 0;

    // The factory in force (nullptr before one is installed); not owned.
    static TCanvasFactory *Current();
    static void Install(TCanvasFactory *factory);
};

// Installs a canvas factory until the end of the scope.
using TScopedCanvasFactory = TScopedInstall<TCanvasFactory>;

} // namespace pressel
