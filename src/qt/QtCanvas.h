// Canvases over QPainter: TQtCanvas draws on any painter (widgets, printers, images),
// TQtRasterCanvas owns a QImage, TQtCanvasFactory makes those for the core.
#pragma once
#include "canvas/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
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
    // screens and images; printers get plain text drawing.
    void SetKeepShapedText(bool keep) { keepShaped_ = keep; }
    // Keeps the widths of the texts measured, so the fixed texts of a form printed record
    // after record are measured once (printers).
    void SetKeepTextWidths(bool keep) { keepWidths_ = keep; }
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
    std::optional<QFontMetrics> metrics_;
    // The metrics without the font's advance stretch, when it has one (TextExtent's), and
    // those of the stretched fonts seen lately.
    const QFontMetrics *plainMetrics_ = nullptr;
    std::vector<std::pair<TCanvasFont, QFontMetrics>> plainFonts_;
    // Texts converted before, looked up by their bytes without a copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> texts_;

    // Shaped texts: the glyph runs with their baseline at y = 0, keyed by the font's number
    // and the text's bytes.
    struct Shaped {
        QList<QGlyphRun> Runs;
    };
    const Shaped &Shape(std::string_view text, const QString &s);
    void WidthKey(std::string_view text); // shapeKey_ for text in the current font
    bool keepShaped_ = false;
    bool keepWidths_ = false;
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> widths_;
    std::shared_ptr<TQtKeptImages> keptImages_;
    int fontNumber_ = 0;
    std::vector<std::pair<TCanvasFont, int32_t>> fonts_; // font and character extra by number
    std::unordered_map<std::string, Shaped, TextHash, std::equal_to<>> shaped_;
    std::string shapeKey_;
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
