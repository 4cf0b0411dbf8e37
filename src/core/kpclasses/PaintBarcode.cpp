// Painting of barcodes: the bitmap on screens and images, the symbol in printer dots on a
// printer's canvas.
#include "graphics/BarcodeDraw.h"
#include "kpclasses/Paint.h"

namespace pressel {

void TKPBarCode::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode mode, double s) {
    const TDotGrid grid = canvas.DotGrid();
    if (grid.DotsPerInch <= 0) {
        TKPLogo::PaintObject(canvas, r, mode, s);
        return;
    }
    TRect b = PaintCommonStart(*this, canvas, r, s);
    TBarcodeSymbol symbol;
    std::string error;
    if (!generator_.Encode(symbol, error)) {
        // Nothing where the bars would be; the design aids still show the object's place.
        if (mode == kpPaintDesign || mode == kpPaintPrintDesign) {
            canvas.Brush.Style = bsClear;
            canvas.Pen.Color = 0x808000;
            canvas.Pen.Style = psDash;
            canvas.Rectangle(b);
        }
        return;
    }
    TBarcodeDrawing d;
    d.Left = b.Left;
    d.Top = b.Top;
    d.Grid = grid;
    d.ModuleDots = generator_.ModuleDots(grid.DotsPerInch);
    d.BarHeightDots = generator_.BarHeightDots(grid.DotsPerInch);
    d.Bar = ColorBar();
    d.Background = ColorBK();
    DrawBarcodeSymbol(canvas, symbol, d);
}

} // namespace pressel
