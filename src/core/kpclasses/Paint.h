// Shared pieces of page and object painting: device coordinates, border rings, fonts,
// line splitting and wrapping, and the printer geometry the design aids show.
#pragma once
#include "canvas/Canvas.h"
#include "kpclasses/KPObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace pressel {

// The printer state the last printer initialisation left (module-wide; the print
// pipeline sets it, the printable-area frame of the design views reads it).
struct TPrinterGeometry {
    std::string Name;
    int32_t ResolutionX = 0, ResolutionY = 0; // dots per inch
    int32_t OffsetX = 0, OffsetY = 0;         // unprintable margins, device pixels
};
TPrinterGeometry &LastPrinterGeometry();

// origin + trunc(s * v), kept inside the 32-bit range whatever the form holds.
int32_t DeviceCoord(int32_t origin, double s, double v);
// trunc(s * v), kept inside the 32-bit range.
int32_t ScaleTrunc(double s, double v);

// Number of border rings for a pen width at scale s: trunc(s * width), or 1 when that
// gives 0 while s * width is above 0.249.
int32_t RingCount(double s, int32_t penWidth);

// The device box of an object: its bounds through the virtual readers, scaled.
TRect DeviceBox(const TKPObject &o, const TRect &pageRect, double s);

// The start every kind's painting shares: brush and pen from the object (brush clear
// without kpPrintShading, pen clear when it would vanish in the brush); returns the box.
TRect PaintCommonStart(const TKPObject &o, TCanvas &canvas, const TRect &pageRect, double s);

// n outlines of the shape, the first on b, each next one shrunk by a pixel on every side.
enum TRingShape { rsRectangle, rsRoundRect, rsEllipse };
void DrawRings(TCanvas &canvas, const TRect &b, int32_t n, TRingShape shape, int32_t corner);

// The object's font at the given device height.
TCanvasFont ObjectFont(const TKPObject &o, int32_t height);

// The engine's paint options for an object's or page's form (defaults without engine).
TkpPaintOptions PaintOptionsOf(const TKPForm *form);
inline bool HasOption(TkpPaintOptions set, TkpPaintOption o) {
    return (set >> o) & 1;
}

// Splits text at CR LF, CR or LF; a final line break adds no empty line.
void SplitLines(std::string_view text, std::vector<std::string> &lines);

// Word-wraps text to the width of r as measured on the canvas (see PaintText.cpp).
void WrapLines(std::string_view text, std::vector<std::string> &lines, TCanvas &canvas,
               const TRect &r);

// The text block of texts and fields: lines (or one line) written into the text box T.
struct TTextBlock {
    TRect T; // the box grown by one pixel
    TkpAlignment Alignment = kpLeft;
    bool Unclipped = false; // Autosize: plain TextOut instead of clipping to T
    int32_t LineStep = 0;   // distance between lines
};
// Several lines, LineStep apart; justified lines but the last are stretched to T.
void WriteTextLines(TCanvas &canvas, const TTextBlock &b, const std::vector<std::string> &lines);

} // namespace pressel
