// A canvas that moves and stretches what is drawn on it before handing it to another one:
// x' = ScaleX x + OffsetX, y' = ScaleY y + OffsetY, in the other canvas's units, every
// coordinate rounded to a whole unit (halves up). Scales are taken up to 64, offsets up to
// 2^31 units. The print pipeline draws through it to apply a
// printer's offset and scale correction while the output stays in whole device units, as
// uncorrected output is, instead of asking the device for a transformation.
//
// Shapes, clips and pictures are mapped corner by corner, so their sizes follow the scale.
// Text is placed at its mapped reference point with its glyph advances stretched by ScaleX
// (TCanvasFont::AdvanceScale), so every glyph lands where the stretched page puts it; the
// glyphs themselves, the line height and pen widths keep their size (at the few tenths of a
// per cent a correction amounts to, far below a printer dot). A piece that must keep its
// size in device units (a barcode symbol, whose modules are whole printer dots) is drawn on
// RigidCanvas at its mapped anchor.
#pragma once
#include "canvas/Canvas.h"

#include <cstdint>

namespace pressel {

struct TCanvasMap {
    double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
};

class TMappedCanvas : public TCanvas {
public:
    // inner outlives this canvas; its drawing state is set from this one's for every call.
    TMappedCanvas(TCanvas &inner, const TCanvasMap &map);

    int PixelsPerInch() const override { return inner_.PixelsPerInch(); }
    TDotGrid DotGrid() const override { return inner_.DotGrid(); }
    TCanvas &RigidCanvas(TPoint &anchor) override;

    void FillRect(const TRect &r) override;
    void FillRects(const TRect *rects, int count) override;
    void Rectangle(const TRect &r) override;
    void RoundRect(const TRect &r, int32_t cornerWidth, int32_t cornerHeight) override;
    void Ellipse(const TRect &r) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Polyline(const TPoint *points, int count) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) override;
    void SetTextJustification(int32_t extra, int32_t breakCount) override;
    void SetTextCharacterExtra(int32_t extra) override;
    void SetTextAlign(uint32_t flags) override;
    void StretchDraw(const TRect &r, const TBitmap32 &bitmap) override;
    void StretchDrawShared(const TRect &r, const std::shared_ptr<const TBitmap32> &bitmap) override;
    void SetClipRect(const TRect &r) override;
    void ResetClip() override;

private:
    // The inner canvas with this one's pen and brush, and for text its font with the
    // advances stretched.
    TCanvas &Synced();
    TCanvas &SyncedForText();

    // One axis of the map in fixed point: v' = floor((v Scale + Offset) / 2^24), Offset
    // holding the half that rounds; off by less than a twentieth of a unit within a million
    // units of the origin.
    struct TAxis {
        int64_t Scale, Offset;
        explicit TAxis(double scale, double offset);
        int32_t operator()(int32_t v) const {
            int64_t w = (int64_t(v) * Scale + Offset) >> 24;
            return int32_t(w < INT32_MIN ? INT32_MIN : w > INT32_MAX ? INT32_MAX : w);
        }
    };
    TPoint Map(TPoint p) const { return {x_(p.X), y_(p.Y)}; }
    TRect Map(const TRect &r) const { return {x_(r.Left), y_(r.Top), x_(r.Right), y_(r.Bottom)}; }

    TCanvas &inner_;
    TCanvasMap map_;
    TAxis x_, y_;
    TCanvasFont font_;          // Font as last handed on
    bool innerFontSet_ = false; // the inner canvas has it, stretched
};

} // namespace pressel
