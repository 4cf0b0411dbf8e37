#include "barcode/BarcodeDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pressel {

namespace {

constexpr int64_t kLimit = INT32_MAX / 2; // canvas coordinates stay well inside 32 bits

// The bitmap's colour rule (see BarcodeGenerator.h).
TColor SymbolColor(TColor c, bool background) {
    if (c == clNone)
        return background ? clWhite : clBlack;
    if (static_cast<uint32_t>(c) & 0x80000000u) {
        uint32_t rgb = static_cast<uint32_t>(ColorToRGB(c));
        int light =
            int(rgb & 0xFF) * 299 + int((rgb >> 8) & 0xFF) * 587 + int((rgb >> 16) & 0xFF) * 114;
        return light >= 128 * 1000 ? clWhite : clBlack;
    }
    return c & 0xFFFFFF;
}

// The grid line nearest to v.
int64_t Snap(int64_t v, int64_t origin, int64_t unit) {
    int64_t d = v - origin;
    int64_t k = d >= 0 ? (d + unit / 2) / unit : -((-d + unit / 2) / unit);
    return origin + k * unit;
}

} // namespace

int32_t BarcodeTextHeight(int32_t barHeight) {
    return std::max<int32_t>(1, int32_t(std::lround(barHeight / 8.0)));
}

TRect DrawBarcodeSymbol(TCanvas &canvas, const TBarcodeSymbol &symbol, const TBarcodeDrawing &d) {
    const int rows = symbol.Rows();
    if (symbol.columns <= 0 || rows <= 0 ||
        symbol.modules.size() != size_t(symbol.columns) * size_t(rows))
        return {};
    const int64_t unit = std::max<int32_t>(1, d.Grid.UnitsPerDot);
    const int64_t module = int64_t(std::max<int32_t>(1, d.ModuleDots)) * unit;
    const int64_t left = Snap(d.Left, d.Grid.Origin.X, unit);
    const int64_t top = Snap(d.Top, d.Grid.Origin.Y, unit);

    // Row edges, top to bottom.
    std::vector<int64_t> edges{top};
    for (int r = 0; r < rows; ++r) {
        int64_t h = symbol.Linear() ? int64_t(std::max<int32_t>(1, d.BarHeightDots)) * unit
                                    : int64_t(std::max(1, symbol.rowHeights[size_t(r)])) * module;
        edges.push_back(edges.back() + h);
        if (edges.back() - top > kLimit)
            return {};
    }
    const int64_t width = int64_t(symbol.columns) * module;
    const int64_t barsBottom = edges.back();
    const bool hasText = symbol.Linear() && !symbol.text.empty();

    // The text's font and place, worked out first so the background covers it.
    int64_t textCell = 0, textTop = barsBottom;
    if (hasText) {
        int64_t cell = int64_t(BarcodeTextHeight(std::max<int32_t>(1, d.BarHeightDots))) * unit;
        canvas.Font = TCanvasFont();
        canvas.Font.Name = kBarcodeTextFont;
        canvas.Font.Color = SymbolColor(d.Bar, false);
        canvas.Font.Height = int32_t(std::min<int64_t>(cell, kLimit));
        int64_t textWidth = canvas.TextWidth(symbol.text);
        if (textWidth > width && textWidth > 0) {
            cell = std::max<int64_t>(1, cell * width / textWidth);
            canvas.Font.Height = int32_t(cell);
            // Rounding of glyph widths can still overshoot by a little: one more step.
            textWidth = canvas.TextWidth(symbol.text);
            if (textWidth > width && textWidth > 0) {
                cell = std::max<int64_t>(1, cell * width / textWidth);
                canvas.Font.Height = int32_t(cell);
            }
        }
        textCell = cell;
        textTop = barsBottom + std::max<int64_t>(unit, Snap(cell / 10, 0, unit));
    }
    const int64_t bottom = hasText ? textTop + textCell : barsBottom;
    if (std::max(std::abs(left), std::abs(left + width)) > kLimit ||
        std::max(std::abs(top), std::abs(bottom)) > kLimit)
        return {};
    const TRect box{int32_t(left), int32_t(top), int32_t(left + width), int32_t(bottom)};

    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = SymbolColor(d.Background, true);
    canvas.FillRect(box);
    canvas.Brush.Color = SymbolColor(d.Bar, false);
    // Every run of dark modules in a row is one rectangle, made taller instead where the row
    // above has the same run; all go to the canvas at once.
    std::vector<TRect> bars;
    std::vector<size_t> above, here; // the rectangles that end at the row's top, its bottom
    for (int r = 0; r < rows; ++r) {
        const int32_t top = int32_t(edges[size_t(r)]), bottom = int32_t(edges[size_t(r) + 1]);
        size_t k = 0; // runs of the row above, left to right
        for (int c = 0; c < symbol.columns;) {
            if (!symbol.Dark(r, c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < symbol.columns && symbol.Dark(r, end))
                ++end;
            const int32_t x0 = int32_t(left + c * module), x1 = int32_t(left + end * module);
            while (k < above.size() && bars[above[k]].Left < x0)
                ++k;
            if (k < above.size() && bars[above[k]].Left == x0 && bars[above[k]].Right == x1) {
                bars[above[k]].Bottom = bottom;
                here.push_back(above[k]);
            } else {
                bars.push_back({x0, top, x1, bottom});
                here.push_back(bars.size() - 1);
            }
            c = end;
        }
        above.swap(here);
        here.clear();
    }
    canvas.FillRects(bars.data(), int(bars.size()));
    if (hasText) {
        canvas.Brush.Style = bsClear;
        canvas.SetTextAlign(taCenter | taTop);
        canvas.TextOut(int32_t(left + width / 2), int32_t(textTop), symbol.text);
        canvas.SetTextAlign(taLeft | taTop);
    }
    return box;
}

} // namespace pressel
