// A canvas that moves and stretches what is drawn on it before handing it to another one:
// x' = ScaleX x + OffsetX, y' = ScaleY y + OffsetY, in the other canvas's units, every
// coordinate rounded to a whole unit. The print pipeline draws through it to apply a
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
#include "graphics/Canvas.h"

#include <cstdint>

namespace pressel {

struct TCanvasMap {
    double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
    int32_t MapX(int32_t x) const { return Map(x, ScaleX, OffsetX); }
    int32_t MapY(int32_t y) const { return Map(y, ScaleY, OffsetY); }
    TPoint Map(TPoint p) const { return {MapX(p.X), MapY(p.Y)}; }
    TRect Map(const TRect &r) const {
        return {MapX(r.Left), MapY(r.Top), MapX(r.Right), MapY(r.Bottom)};
    }

private:
    // scale v + offset, rounded half up and kept to the coordinates' range.
    static int32_t Map(int32_t v, double scale, double offset) {
        double w = scale * v + offset + 0.5;
        if (!(w > double(INT32_MIN)))
            return INT32_MIN;
        if (!(w < double(INT32_MAX)))
            return INT32_MAX;
        auto t = static_cast<int64_t>(w); // towards zero: one more than the floor below zero
        return static_cast<int32_t>(double(t) > w ? t - 1 : t);
    }
};

class TMappedCanvas : public TCanvas {
public:
    // inner outlives this canvas; its drawing state is set from this one's for every call.
    TMappedCanvas(TCanvas &inner, const TCanvasMap &map);

    int PixelsPerInch() const override { return inner_.PixelsPerInch(); }
    TDotGrid DotGrid() const override { return inner_.DotGrid(); }
    TCanvas &RigidCanvas(TPoint &anchor) override;

    void FillRect(const TRect &r) override;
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
    void SetClipRect(const TRect &r) override;
    void ResetClip() override;

private:
    // The inner canvas with this one's pen and brush, and for text its font with the
    // advances stretched.
    TCanvas &Synced();
    TCanvas &SyncedForText();

    TCanvas &inner_;
    TCanvasMap map_;
    TCanvasFont font_;        // Font as last handed on
    bool innerFontSet_ = false; // the inner canvas has it, stretched
};

} // namespace pressel
