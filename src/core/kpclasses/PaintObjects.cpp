// Painting of the object base and of lines, frames, pictures and buttons.
#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pressel {

namespace {
constexpr TColor kTeal = 0x808000; // RGB 0, 128, 128

// Converts a scaled double to a coordinate with no undefined behaviour on huge or NaN values.
int32_t Clamp32(double v) {
    // std::clamp would pass NaN through, and casting NaN to an integer is undefined.
    if (!(v == v))
        return 0; // NaN
    // Half the int32 range, so the difference of two clamped values, such as Right - Left, still
    // fits in int32.
    constexpr double lo = std::numeric_limits<int32_t>::min() / 2;
    constexpr double hi = std::numeric_limits<int32_t>::max() / 2;
    return static_cast<int32_t>(std::clamp(v, lo, hi));
}
} // namespace

int32_t ScaleTrunc(double s, double v) {
    return Clamp32(std::trunc(s * v));
}

int32_t DeviceCoord(int32_t origin, double s, double v) {
    // The origin is added in double before clamping, so the sum cannot overflow int32. For
    // example, origin 100, s 1.5 and v 7 give 100 + trunc(10.5) = 110.
    return Clamp32(double(origin) + std::trunc(s * v));
}

int32_t RingCount(double s, int32_t penWidth) {
    double w = s * penWidth;
    int32_t n = ScaleTrunc(s, penWidth);
    // With s 0.3 and width 1, trunc(0.3) is 0 but 0.3 > 0.249, so one ring is drawn; s 0.2 gives
    // none. A negative width ends at 0.
    if (n == 0 && w > 0.249)
        n = 1;
    return std::max(n, 0);
}

TRect DeviceBox(const TKPObject &o, const TRect &r, double s) {
    double left = o.Left(), top = o.Top();
    // Right and Bottom scale left + width rather than adding a separately scaled width, so two
    // objects meeting at one design coordinate meet at one device coordinate.
    return {DeviceCoord(r.Left, s, left), DeviceCoord(r.Top, s, top),
            DeviceCoord(r.Left, s, left + o.Width()), DeviceCoord(r.Top, s, top + o.Height())};
}

TCanvasFont ObjectFont(const TKPObject &o, int32_t height) {
    TCanvasFont f;
    f.Name = o.FontName();
    f.Height = height;
    f.Style = o.FontStyle();
    f.Charset = o.FontCharset();
    f.Color = o.FontColor();
    f.Escapement = 0;
    return f;
}

// Without a form or an engine, the defaults apply.
TkpPaintOptions PaintOptionsOf(const TKPForm *form) {
    if (form && form->Engine())
        return form->Engine()->PaintOptions();
    return kDefaultPaintOptions;
}

namespace {

// Brush, pen and box every kind starts from.
TRect CommonStart(const TKPObject &o, TCanvas &c, const TRect &r, double s) {
    TkpPaintOptions opts = PaintOptionsOf(o.Form());
    c.Brush.Color = o.BrushColor();
    // Without kpPrintShading every fill is dropped, whatever the object's brush style.
    c.Brush.Style = HasOption(opts, kpPrintShading) ? o.BrushStyle() : bsClear;
    // The pen width is 1 because thick borders are drawn as one-pixel rings; lines set their own
    // width afterwards.
    c.Pen.Width = 1;
    c.Pen.Color = o.PenColor();
    c.Pen.Style = o.PenStyle();
    if (c.Pen.Color == c.Brush.Color && c.Brush.Style != bsClear)
        c.Pen.Style = psClear;
    return DeviceBox(o, r, s);
}

} // namespace

// Rings grow inward from the box, so a thick border keeps its outer edge in place.
void DrawRings(TCanvas &c, const TRect &b, int32_t n, TRingShape shape, int32_t corner) {
    for (int32_t i = 0; i < n; ++i) {
        // Ring i is b shrunk by i pixels on each side. A 10 by 10 box with n 8 draws rings 0 to 4
        // and stops at i 5, where the width reaches 0.
        TRect ring = b.Inflated(-i);
        if (ring.Right <= ring.Left || ring.Bottom <= ring.Top)
            break;
        switch (shape) {
        case rsRectangle:
            c.Rectangle(ring);
            break;
        case rsRoundRect:
            // Every ring uses the same corner size.
            c.RoundRect(ring, corner, corner);
            break;
        case rsEllipse:
            c.Ellipse(ring);
            break;
        }
    }
}

TRect PaintCommonStart(const TKPObject &o, TCanvas &c, const TRect &r, double s) {
    return CommonStart(o, c, r, s);
}

void TKPObject::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode, double s) {
    CommonStart(*this, canvas, r, s);
}

void TKPLine::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode, double s) {
    // A line fills nothing, so the brush goes clear after the common start. The thickness comes
    // from one wide pen with RingCount's rounding rule rather than from rings.
    CommonStart(*this, canvas, r, s);
    canvas.Brush.Style = bsClear;
    int32_t w = ScaleTrunc(s, PenWidth());
    if (w == 0 && s * PenWidth() > 0.249)
        w = 1;
    canvas.Pen.Width = std::max(w, 0);
    canvas.Line(DeviceCoord(r.Left, s, X1()), DeviceCoord(r.Top, s, Y1()),
                DeviceCoord(r.Left, s, X2()), DeviceCoord(r.Top, s, Y2()));
}

void TKPFrame::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode, double s) {
    TRect b = CommonStart(*this, canvas, r, s);
    // Any FrameType other than round or ellipse falls back to a rectangle.
    TRingShape shape = FrameType() == kpRound     ? rsRoundRect
                       : FrameType() == kpEllipse ? rsEllipse
                                                  : rsRectangle;
    // The corner is scaled and truncated like the coordinates.
    DrawRings(canvas, b, RingCount(s, PenWidth()), shape, ScaleTrunc(s, Corner()));
}

void TKPLogo::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode mode, double s) {
    TRect b = CommonStart(*this, canvas, r, s);
    // This dashed pen is used only to outline a logo without a graphic in the design modes.
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = kTeal;
    canvas.Pen.Style = psDash;
    // Graphics that no decoder can read (broken or hostile data) count as no graphic.
    const TPicture &pic = std::as_const(*this).Picture();
    TPreparedGraphic graphic = PrepareGraphic(pic);
    if (graphic) {
        TRect target = b;
        // When not stretched, the graphic keeps its own size scaled by s from the box's top-left
        // corner. For example, 200 by 100 at s 0.5 takes 100 by 50 device pixels, whatever the
        // box's size.
        if (!Stretch()) {
            target.Right = DeviceCoord(b.Left, s, graphic.Size.cx);
            target.Bottom = DeviceCoord(b.Top, s, graphic.Size.cy);
        }
        graphic.Draw(canvas, target);
    } else if (mode == kpPaintDesign || mode == kpPaintPrintDesign) {
        canvas.Rectangle(b);
    }
}

void TKPButton::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode, double s) {
    TRect b = CommonStart(*this, canvas, r, s);
    int32_t n = RingCount(s, PenWidth());
    DrawRings(canvas, b, n, rsRectangle, 0);
    // The caption is written over the rings without a fill.
    canvas.Brush.Style = bsClear;
    canvas.Font = ObjectFont(*this, ScaleTrunc(s, FontHeight()));
    int32_t w = canvas.TextWidth(Caption());
    int32_t h = canvas.TextHeight("Xy");
    // The caption is centred with the text counted two pixels wider and taller. A 100-pixel box
    // and a 40-pixel caption give x = Left + (100 - 42) / 2 = Left + 29.
    int32_t x = b.Left + (b.Width() - (w + 2)) / 2;
    int32_t y = b.Top + (b.Height() - (h + 2)) / 2;
    // The text is clipped to the box inside the n rings, so it does not overwrite the border.
    canvas.TextRect(b.Inflated(-n), x, y, Caption());
}

} // namespace pressel
