// Barcode symbols drawn for a printer: filled rectangles on the printer's dot grid instead of
// the bitmap a barcode shows on screen, so that every module is the same whole number of
// printer dots and a PDF holds the bars as vector rectangles.
//
// Layout, in printer dots: a module is ModuleDots wide; dark modules next to each other in
// a row are one rectangle, so every bar is a whole number of modules. A linear symbol's bars
// are BarHeightDots high; row r of a two-dimensional symbol is rowHeights[r] x ModuleDots
// high, its modules ModuleDots wide. The symbol's top left corner is the grid dot nearest to
// (Left, Top). The symbol's box is filled with the background colour first, as the bitmap
// is.
//
// Human-readable text (a linear symbol's text, when it has one) is set in the system's sans
// font, centred under the bars. Its cell height (ascent + descent) is one eighth of the bar
// height, about what the screen bitmap shows under bars of the default 20 mm; a text wider
// than the bars at that size is made smaller until it fits their width. The text starts a
// tenth of its cell height below the bars.
#pragma once
#include "barcode/BarcodeGenerator.h"
#include "canvas/Canvas.h"

namespace pressel {

struct TBarcodeDrawing {
    int32_t Left = 0, Top = 0; // canvas units
    TDotGrid Grid;             // DotsPerInch is not used; UnitsPerDot and Origin are
    int32_t ModuleDots = 1;
    int32_t BarHeightDots = 1;
    // 0x00BBGGRR or system colours; the symbol's colours resolve as the bitmap's do:
    // system colours become black or white by their lightness, clNone black for the bars
    // and white for the background.
    TColor Bar = clBlack;
    TColor Background = clWhite;
};

// The font of the human-readable text.
constexpr const char *kBarcodeTextFont = "sans-serif";
// The text's cell height for bars of barHeight (any unit): one eighth, at least 1.
int32_t BarcodeTextHeight(int32_t barHeight);

// Draws the symbol; returns the box it covers (bars and text) in canvas units, empty when
// the symbol is empty or would not fit the canvas coordinates (then nothing is drawn).
TRect DrawBarcodeSymbol(TCanvas &canvas, const TBarcodeSymbol &symbol, const TBarcodeDrawing &d);

} // namespace pressel
