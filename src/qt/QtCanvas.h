// Canvases over QPainter: TQtCanvas draws on any painter (widgets, printers, images),
// TQtRasterCanvas owns a QImage, TQtCanvasFactory makes those for the core.
#pragma once
#include "canvas/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRectF>
#include <QPainter>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace pressel {

// The images handed to a painter for shared bitmaps (TCanvas::StretchDrawShared) during one
// document: a PDF writer given the same image again refers to the one it holds, so a scan
// printed on every page is in the file once. Keeps the last few.
class TQtKeptImages {
public:
    QImage Image(const std::shared_ptr<const TBitmap32> &bitmap);

private:
    std::vector<std::pair<std::shared_ptr<const TBitmap32>, QImage>> kept_; // newest last
};

// What canvases keep of the texts they measure and draw: the fonts made, the texts converted,
// the widths measured and the glyphs shaped. A printer hands it from one page's canvas to the
// next, so the fixed texts of a form printed record after record are worked out once.
struct TQtTextCache {
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V> using Map = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
    struct Font {
        TCanvasFont Canvas;
        int32_t Extra = 0; // the character extra it was made with
        QFont Qt;
        QFontMetrics Metrics;
        // Without the advances' stretch, when the font has one (TextExtent measures so).
        std::optional<QFontMetrics> Plain;
        int PlainHeight = 0; // the cell height TextExtent gives
        // The text measured last in this font and its width (-1: none yet).
        std::string LastText;
        int LastWidth = -1;
    };
    // A text laid out as drawText lays it out: glyph runs with their baseline at y = 0 and
    // the width drawText advances by.
    struct Shaped {
        QList<QGlyphRun> Runs;
        int Width = 0;
        std::optional<QRectF> Ink; // the glyphs' bounds, once asked for
    };
    std::vector<std::unique_ptr<Font>> Fonts; // by font number
    Map<QString> Texts;                       // texts converted, by their bytes
    // By font number and text (see Key): widths measured, shaped texts, and the texts drawn
    // once without being shaped for later.
    Map<int> Widths;
    Map<Shaped> Shapes;
    Map<bool> Drawn;
    std::string Key;
};

// The GDI-like operations over a painter. Base is TCanvas or TRasterCanvas.
template <class Base> class TQtCanvasOps : public Base {
public:
    int PixelsPerInch() const override { return ppi_; }
    void SetPixelsPerInch(int ppi) { ppi_ = ppi > 0 ? ppi : 96; }
    TDotGrid DotGrid() const override { return dotGrid_; }
    // Printers set the grid of their dots (barcodes are drawn on it).
    void SetDotGrid(const TDotGrid &grid) { dotGrid_ = grid; }

    void FillRect(const TRect &r) override;
    // Solid rectangles go to the painter in one call.
    void FillRects(const TRect *rects, int count) override;
    void Rectangle(const TRect &r) override;
    void RoundRect(const TRect &r, int32_t cw, int32_t ch) override;
    void Ellipse(const TRect &r) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Polyline(const TPoint *points, int count) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) override;
    void SetTextJustification(int32_t extra, int32_t breakCount) override;
    void SetTextCharacterExtra(int32_t extra) override;
    void SetTextAlign(uint32_t flags) override { align_ = flags; }
    void StretchDraw(const TRect &r, const TBitmap32 &bitmap) override;
    void StretchDrawShared(const TRect &r, const std::shared_ptr<const TBitmap32> &bitmap) override;
    void SetClipRect(const TRect &r) override;
    void ResetClip() override;

    // The Qt font a canvas font resolves to (family mapping, pixel height, style).
    static QFont MakeFont(const TCanvasFont &f, int32_t charExtra);

    // Keeps the shaped glyphs of the texts drawn, so a page painted again (scrolling,
    // zooming back, the next record of a preview) does not shape its texts anew. For
    // screens and images; printers shape as SetKeepTextWidths tells.
    void SetKeepShapedText(bool keep) { keepShaped_ = keep; }
    // Keeps the widths of the texts measured, so the fixed texts of a form printed record
    // after record are measured once, and shapes a text once for its measure and its
    // drawing; a text drawn a second time is drawn from its kept shape (printers).
    void SetKeepTextWidths(bool keep) { keepWidths_ = keep; }
    // The glyph runs of text in the canvas's font as it draws them (baseline at y = 0), from
    // its shape kept when it was measured; nullptr when the text is not drawn from a shape.
    const QList<QGlyphRun> *ShapedRuns(std::string_view text);
    // The cache of fonts and texts (shared with the canvas of the next page).
    const std::shared_ptr<TQtTextCache> &TextCache() const { return cache_; }
    void SetTextCache(std::shared_ptr<TQtTextCache> cache);
    // Shared bitmaps are drawn through these images (printers: one per document).
    void SetKeptImages(std::shared_ptr<TQtKeptImages> images) { keptImages_ = std::move(images); }

protected:
    void Attach(QPainter *painter);
    QPainter *painter_ = nullptr;

private:
    bool ApplyPen();
    bool ApplyBrush();
    void ApplyMode();
    void ApplyFont();
    bool PrepareText();
    const QString &ToQt(std::string_view text);
    void DrawText(double x, double y, std::string_view text);

    int ppi_ = 96;
    TDotGrid dotGrid_;
    uint32_t align_ = 0;
    int32_t justExtra_ = 0, justCount_ = 0, charExtra_ = 0;
    std::optional<TCanvasPen> pen_;
    std::optional<TCanvasBrush> brush_;
    std::optional<TCanvasFont> font_;
    int32_t fontExtra_ = 0;
    TPenMode mode_ = pmCopy;
    bool textPen_ = false;

    using Shaped = TQtTextCache::Shaped;
    // The current font's entry, its metrics, and those without the advance stretch (the
    // same unless the font has one).
    const TQtTextCache::Font &CurrentFont() const { return *cache_->Fonts[size_t(fontNumber_)]; }
    const QFontMetrics &Metrics() const { return CurrentFont().Metrics; }
    const QFontMetrics &PlainMetrics() const {
        const TQtTextCache::Font &f = CurrentFont();
        return f.Plain ? *f.Plain : f.Metrics;
    }
    // The text's shape in the current font, made when not kept; nullptr when the text is
    // drawn and measured as plain text (control characters).
    const Shaped *Shape(std::string_view text, const QString &s);
    Shaped *KeptShape(std::string_view text);
    // Whether the text drawn at (x, y) lies inside box with room to spare, so that a printer
    // need not clip it (known for upright texts kept shaped, not italic, without lines).
    bool InkInside(const QRect &box, double x, double y, std::string_view text);
    void TextKey(std::string_view text); // cache_->Key for text in the current font
    bool keepShaped_ = false;
    bool keepWidths_ = false;
    std::shared_ptr<TQtKeptImages> keptImages_;
    std::shared_ptr<TQtTextCache> cache_ = std::make_shared<TQtTextCache>();
    int fontNumber_ = 0;
};

class TQtCanvas : public TQtCanvasOps<TCanvas> {
public:
    // Draws on painter, which must outlive the canvas.
    explicit TQtCanvas(QPainter *painter) { Attach(painter); }
};

class TQtRasterCanvas : public TQtCanvasOps<TRasterCanvas> {
public:
    TQtRasterCanvas(int32_t w, int32_t h);
    ~TQtRasterCanvas() override;
    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    void ReadPixels(TBitmap32 &out) override;
    // Copies straight into the image when nothing (clip, exclusive-or) stands between.
    void StretchDraw(const TRect &r, const TBitmap32 &bitmap) override;
    // The image; drawing stops for good (the painter ends).
    QImage &FinishImage();

private:
    QImage image_;
    QPainter ownPainter_;
};

class TQtCanvasFactory : public TCanvasFactory {
public:
    std::unique_ptr<TRasterCanvas> CreateRaster(int32_t w, int32_t h) override;
};

} // namespace pressel
