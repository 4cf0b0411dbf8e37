// Painting of barcodes: the bitmap on screens and images, the symbol in printer dots on a
// printer's canvas.
#include "barcode/BarcodeDraw.h"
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
    // The bars keep their whole dots wherever the canvas moves the symbol.
    TPoint anchor{b.Left, b.Top};
    TCanvas &target = canvas.RigidCanvas(anchor);
    TBarcodeDrawing d;
    d.Left = anchor.X;
    d.Top = anchor.Y;
    d.Grid = target.DotGrid();
    d.ModuleDots = generator_.ModuleDots(grid.DotsPerInch);
    d.BarHeightDots = generator_.BarHeightDots(grid.DotsPerInch);
    d.Bar = ColorBar();
    d.Background = ColorBK();
    DrawBarcodeSymbol(target, symbol, d);
}

} // namespace pressel
