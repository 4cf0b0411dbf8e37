// Painting of a page: colour, background picture, the design grid and printable-area
// frame, then its objects as the paint mode and options allow.
#include "base/Errors.h"
#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "kpclasses/RulerUnits.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace pressel {

namespace {
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kTeal = 0x808000;

bool IsDesignMode(TkpPaintMode m) {
    return m == kpPaintDesign || m == kpPaintPrintDesign;
}

TCanvasFont AidFont(TCanvas &c, TColor color, TFontStyles style) {
    TCanvasFont f;
    f.Name = "Arial Narrow";
    f.Height = FontHeightForPoints(8, c.PixelsPerInch());
    f.Style = style;
    f.Color = color;
    return f;
}

void DrawBackground(TCanvas &c, const TRect &r, double s, const TPicture &pic,
                    TkpBackgroundAlign align) {
    TPreparedGraphic graphic = PrepareGraphic(pic);
    if (!graphic)
        return; // unreadable data draws nothing
    TSize g = graphic.Size;
    switch (align) {
    case kpNormal:
        graphic.Draw(c, {r.Left, r.Top, DeviceCoord(r.Left, s, g.cx), DeviceCoord(r.Top, s, g.cy)});
        break;
    case kpStretch:
        graphic.Draw(c, r);
        break;
    case kpTile: {
        int32_t tw = ScaleTrunc(s, g.cx), th = ScaleTrunc(s, g.cy);
        // A picture smaller than a device pixel at this scale cannot be tiled.
        if (tw <= 0 || th <= 0)
            return;
        int64_t cols = r.Width() / tw + 1, rows = r.Height() / th + 1;
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < cols; ++x) {
                int32_t left = static_cast<int32_t>(r.Left + x * tw);
                int32_t top = static_cast<int32_t>(r.Top + y * th);
                graphic.Draw(c, {left, top, left + tw, top + th});
            }
        break;
    }
    }
}

void DrawGrid(TCanvas &c, const TRect &r, double s, int32_t width, int32_t height, int32_t ppi,
              TkpRulerUnits units) {
    c.Pen = TCanvasPen{kSilver, psSolid, 1, pmCopy};
    c.Font = AidFont(c, kSilver, 0);
    ForEachRulerTick(units, ppi, width, [&](const TRulerTick &t) {
        int32_t x = DeviceCoord(r.Left, s, t.Position);
        c.Pen.Style = t.Major ? psSolid : psDot;
        c.Line(x, r.Top, x, r.Bottom);
        if (t.Major)
            c.TextOut(x + 2, r.Top, std::to_string(t.Label));
    });
    ForEachRulerTick(units, ppi, height, [&](const TRulerTick &t) {
        int32_t y = DeviceCoord(r.Top, s, t.Position);
        c.Pen.Style = t.Major ? psSolid : psDot;
        c.Line(r.Left, y, r.Right, y);
        if (t.Major)
            c.TextOut(r.Left, y - 2, std::to_string(t.Label));
    });
}

void DrawPrintableArea(TCanvas &c, const TRect &r, double s, int32_t width, int32_t height,
                       int32_t ppi) {
    const TPrinterGeometry &g = LastPrinterGeometry();
    if (g.ResolutionX <= 0 || g.ResolutionY <= 0 || g.OffsetX <= 0 || g.OffsetY <= 0)
        return;
    double mx = double(g.OffsetX) * ppi / g.ResolutionX;
    double my = double(g.OffsetY) * ppi / g.ResolutionY;
    c.Pen = TCanvasPen{kTeal, psDot, 1, pmCopy};
    c.Brush.Style = bsClear;
    TRect f{DeviceCoord(r.Left, s, mx), DeviceCoord(r.Top, s, my),
            DeviceCoord(r.Left, s, width - mx), DeviceCoord(r.Top, s, height - my)};
    c.Rectangle(f);
    c.Font = AidFont(c, kTeal, 1 << fsItalic);
    c.TextOut(f.Left + 4, f.Top, g.Name);
}

} // namespace

TPrinterGeometry &LastPrinterGeometry() {
    static TPrinterGeometry geometry;
    return geometry;
}

void TKPPage::PaintPage(TCanvas &canvas, const TRect &r, TkpPaintMode mode) {
    if (Width() == 0)
        throw EKPError("Page width is zero");
    double s = double(r.Right - r.Left) / Width();
    TKPEngine *engine = Form() ? Form()->Engine() : nullptr;
    TkpPaintOptions opts = PaintOptionsOf(Form());
    int32_t ppi = Form() && Form()->PixelsPerInch() > 0 ? Form()->PixelsPerInch() : 96;
    const TPicture &bg = std::as_const(*this).Background();

    bool showBackground = mode == kpPaintPrint ? HasOption(opts, kpPrintBackground)
                                               : HasOption(opts, kpShowBackground);
    // A background that cannot be decoded draws nothing: the page's colour shows instead
    // (the commands that paint name it).
    bool drawsBackground = !bg.Empty() && showBackground && PrepareGraphic(bg);
    if (bg.Empty() || BackgroundAlign() == kpNormal || (showBackground && !drawsBackground)) {
        canvas.Brush = TCanvasBrush{Color(), bsSolid};
        canvas.FillRect(
            {r.Left, r.Top, DeviceCoord(r.Left, s, Width()), DeviceCoord(r.Top, s, Height())});
    }
    if (drawsBackground)
        DrawBackground(canvas, r, s, bg, BackgroundAlign());
    canvas.Brush.Style = bsClear;

    if (IsDesignMode(mode) && HasOption(opts, kpShowRulers))
        DrawGrid(canvas, r, s, Width(), Height(), ppi, engine ? engine->RulerUnits() : kpInches);
    if (IsDesignMode(mode) && HasOption(opts, kpShowMargins) && !PrinterStretch())
        DrawPrintableArea(canvas, r, s, Width(), Height(), ppi);

    for (int i = 0; i < ChildCount(); ++i) {
        auto *o = dynamic_cast<TKPObject *>(Child(i));
        if (!o)
            continue;
        if (!o->Visible() && !IsDesignMode(mode))
            continue;
        if (!o->Prints() && (mode == kpPaintPrint || mode == kpPaintPrintDesign))
            continue;
        bool isField = o->Is<TKPField>();
        if (isField && !HasOption(opts, kpShowFields))
            continue;
        if (!isField && !HasOption(opts, kpShowForm))
            continue;
        o->PaintObject(canvas, r, mode, s);
    }
}

} // namespace pressel
