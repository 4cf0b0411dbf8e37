/*
 * Wraps another canvas and forwards each drawing call to it, with coordinates mapped through two
 * per-axis transforms, x_ and y_, built from the TCanvasMap. Before each call, the wrapper's pen
 * and brush are copied onto the inner canvas. Text calls also copy the font, but only when it has
 * changed, and with AdvanceScale multiplied by the horizontal scale. Text-state calls, corner
 * sizes and TextExtent results pass through unmapped, in the inner canvas's units.
 */
#include "canvas/MappedCanvas.h"

#include <algorithm>
#include <cmath>

#include <vector>

namespace pressel {

TMappedCanvas::TAxis::TAxis(double scale, double offset) {
    // Fixed point with 24 fractional bits: a scale of 1.5 is stored as 25165824, and the offset is
    // stored with an extra half unit added.
    constexpr double kOne = 1 << 24;
    scale = std::clamp(scale, -64.0, 64.0);
    offset = std::clamp(offset, -2147483648.0, 2147483648.0);
    Scale = std::llround(scale * kOne);
    Offset = std::llround((offset + 0.5) * kOne);
}

TMappedCanvas::TMappedCanvas(TCanvas &inner, const TCanvasMap &map)
    : inner_(inner), map_(map), x_(map.ScaleX, map.OffsetX), y_(map.ScaleY, map.OffsetY) {
    // Starting from the inner canvas's state means an unchanged pen, brush or font draws as it did
    // before.
    Pen = inner.Pen;
    Brush = inner.Brush;
    Font = inner.Font;
}

TCanvas &TMappedCanvas::Synced() {
    // Pen and brush are copied on every call; the font is left to SyncedForText.
    inner_.Pen = Pen;
    inner_.Brush = Brush;
    return inner_;
}

TCanvas &TMappedCanvas::SyncedForText() {
    inner_.Brush = Brush;
    // When innerFontSet_ is false the font is always copied; otherwise it is copied only when Font
    // differs from the last one copied (font_).
    if (!innerFontSet_ || !(font_ == Font)) {
        font_ = Font;
        inner_.Font = Font;
        // Glyph advances stretch with the horizontal scale: AdvanceScale 1 on a map with ScaleX 2
        // gives 2. Height is passed on as it is.
        inner_.Font.AdvanceScale = Font.AdvanceScale * map_.ScaleX;
        innerFontSet_ = true;
    }
    return inner_;
}

TCanvas &TMappedCanvas::RigidCanvas(TPoint &anchor) {
    // The anchor is mapped into inner units first, and the inner canvas may move it again.
    anchor = Map(anchor);
    SyncedForText();
    // The font cache is dropped so that the next text call copies the font again.
    innerFontSet_ = false; // what is drawn there may set the inner canvas's font
    return Synced().RigidCanvas(anchor);
}

void TMappedCanvas::FillRect(const TRect &r) {
    Synced().FillRect(Map(r));
}
void TMappedCanvas::FillRects(const TRect *rects, int count) {
    // A negative count maps nothing.
    std::vector<TRect> mapped(rects, rects + std::max(count, 0));
    for (TRect &r : mapped)
        r = Map(r);
    Synced().FillRects(mapped.data(), int(mapped.size()));
}
void TMappedCanvas::Rectangle(const TRect &r) {
    Synced().Rectangle(Map(r));
}
void TMappedCanvas::RoundRect(const TRect &r, int32_t cornerWidth, int32_t cornerHeight) {
    Synced().RoundRect(Map(r), cornerWidth, cornerHeight);
}
void TMappedCanvas::Ellipse(const TRect &r) {
    Synced().Ellipse(Map(r));
}
void TMappedCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Synced().Line(x_(x1), y_(y1), x_(x2), y_(y2));
}
void TMappedCanvas::Polyline(const TPoint *points, int count) {
    std::vector<TPoint> mapped(points, points + std::max(count, 0));
    for (TPoint &p : mapped)
        p = Map(p);
    Synced().Polyline(mapped.data(), count);
}
void TMappedCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    SyncedForText().TextOut(x_(x), y_(y), text);
}
void TMappedCanvas::TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) {
    SyncedForText().TextRect(Map(clip), x_(x), y_(y), text);
}
TSize TMappedCanvas::TextExtent(std::string_view text) {
    // The extent is in the inner canvas's units and is not mapped back.
    return SyncedForText().TextExtent(text); // measured without the stretch
}
void TMappedCanvas::SetTextJustification(int32_t extra, int32_t breakCount) {
    // Justification, character extra and alignment go straight to the inner canvas, unscaled.
    inner_.SetTextJustification(extra, breakCount);
}
void TMappedCanvas::SetTextCharacterExtra(int32_t extra) {
    inner_.SetTextCharacterExtra(extra);
}
void TMappedCanvas::SetTextAlign(uint32_t flags) {
    inner_.SetTextAlign(flags);
}
void TMappedCanvas::StretchDraw(const TRect &r, const TBitmap32 &bitmap) {
    Synced().StretchDraw(Map(r), bitmap);
}
void TMappedCanvas::StretchDrawShared(const TRect &r,
                                      const std::shared_ptr<const TBitmap32> &bitmap) {
    Synced().StretchDrawShared(Map(r), bitmap);
}
void TMappedCanvas::SetClipRect(const TRect &r) {
    // Clipping needs no pen or brush, so it skips Synced.
    inner_.SetClipRect(Map(r));
}
void TMappedCanvas::ResetClip() {
    inner_.ResetClip();
}

} // namespace pressel
