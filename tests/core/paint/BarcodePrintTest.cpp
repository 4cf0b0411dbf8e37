// Barcodes on a printer's canvas: the symbol in whole printer dots from the encoding, the
// bitmap everywhere else, nothing for a text that cannot be encoded.
#include "FakeCanvas.h"
#include "barcode/BarcodeDraw.h"
#include "canvas/MappedCanvas.h"
#include "kpclasses/DrawProblems.h"
#include "kpclasses/KPEngine.h"

#include <gtest/gtest.h>

namespace pressel::test {
namespace {

class GridCanvas : public FakeCanvas {
public:
    TDotGrid Grid;
    TDotGrid DotGrid() const override { return Grid; }
};

TBarcodeSymbol Symbol(int columns, std::vector<int> rowHeights, const std::string &bits,
                      std::string text = {}) {
    TBarcodeSymbol s;
    s.columns = columns;
    s.rowHeights = std::move(rowHeights);
    for (char c : bits)
        s.modules.push_back(c == '1');
    s.text = std::move(text);
    return s;
}

std::vector<TRect> Rects(const FakeCanvas &c) {
    std::vector<TRect> r;
    for (const FakeCall &f : c.Of("FillRect"))
        r.push_back(f.Rect);
    return r;
}

TEST(BarcodeDraw, BarsAndRowsInWholeDotsOnTheGrid) {
    struct Case {
        const char *name;
        TBarcodeSymbol symbol;
        TDotGrid grid;
        int32_t left, top, moduleDots, barHeightDots;
        std::vector<TRect> expected; // background first, then the bars
    };
    const Case cases[] = {
        // Runs of dark modules are one bar; the corner moves to the nearest dot (11, 20).
        {"linear",
         Symbol(7, {0}, "1101001"),
         {600, 2, {1, 0}},
         10,
         19,
         3,
         5,
         {{11, 20, 53, 30}, {11, 20, 23, 30}, {29, 20, 35, 30}, {47, 20, 53, 30}}},
        // Rows are their module count of modules high; every module is square.
        {"2D",
         Symbol(3, {1, 2}, "101011"),
         {600, 1, {0, 0}},
         0,
         0,
         4,
         99,
         {{0, 0, 12, 12}, {0, 0, 4, 4}, {8, 0, 12, 4}, {4, 4, 12, 12}}},
        // A dot of three units whose grid starts before the canvas origin.
        {"negative origin",
         Symbol(2, {0}, "11"),
         {300, 3, {-4, -4}},
         -1,
         0,
         1,
         2,
         {{-1, -1, 5, 5}, {-1, -1, 5, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridCanvas canvas;
        TBarcodeDrawing d;
        d.Left = c.left;
        d.Top = c.top;
        d.Grid = c.grid;
        d.ModuleDots = c.moduleDots;
        d.BarHeightDots = c.barHeightDots;
        TRect box = DrawBarcodeSymbol(canvas, c.symbol, d);
        EXPECT_EQ(Rects(canvas), c.expected);
        EXPECT_EQ(box, c.expected[0]);
        EXPECT_TRUE(canvas.Texts().empty());
    }
}

TEST(BarcodeDraw, TextIsCentredUnderTheBarsAndFitsTheirWidth) {
    struct Case {
        std::string text;
        int32_t fontHeight; // the cell height the text gets, canvas units
    };
    // Bars 400 dots high: a cell of 50 dots, 100 units; the fake canvas measures 50 units
    // a byte at that size. 20 modules of 5 dots are 200 units wide.
    const Case cases[] = {{"AB", 100}, {"ABCDEFGH", 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        GridCanvas canvas;
        TBarcodeDrawing d;
        d.Grid = {600, 2, {0, 0}};
        d.ModuleDots = 5;
        d.BarHeightDots = 400;
        d.Bar = 0x0000FF;
        TRect box = DrawBarcodeSymbol(canvas, Symbol(20, {0}, std::string(20, '1'), c.text), d);
        auto texts = canvas.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, c.text);
        EXPECT_EQ(texts[0].Font.Name, kBarcodeTextFont);
        EXPECT_EQ(texts[0].Font.Height, c.fontHeight);
        EXPECT_EQ(texts[0].Font.Color, 0x0000FF);
        EXPECT_LE(int32_t(c.text.size()) * c.fontHeight / 2, 200);
        EXPECT_EQ(texts[0].P1.X, 100); // the bars' middle, the canvas centres the text
        const int32_t textTop = texts[0].P1.Y;
        EXPECT_GT(textTop, 800); // below the bars
        EXPECT_LE(textTop, 800 + c.fontHeight / 10 + 2);
        EXPECT_EQ(box.Bottom, textTop + c.fontHeight); // the background covers the text
    }
}

TEST(BarcodeDraw, ColoursResolveAsTheBitmapsDo) {
    GridCanvas canvas;
    TBarcodeDrawing d;
    d.Bar = clNone;
    d.Background = static_cast<TColor>(0x80000005); // window background: light
    DrawBarcodeSymbol(canvas, Symbol(1, {0}, "1"), d);
    auto fills = canvas.Of("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].Brush.Color, clWhite);
    EXPECT_EQ(fills[1].Brush.Color, clBlack);
    EXPECT_EQ(fills[1].Brush.Style, bsSolid);
}

class BarcodePaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar = engine.Pages(0)->AddBarCode();
        bar->SetLeft(10);
        bar->SetTop(20);
        bar->SetStyle(bsCode128C);
        bar->SetText("1234");
        bar->SetBarWidthMM(0.25f);
        bar->SetHeightMM(10);
        canvas.Grid = {600, 2, {0, 0}};
    }
    void Paint(TkpPaintMode mode) { bar->PaintObject(canvas, {0, 0, 8160, 10560}, mode, 10.0); }
    ScopedFakeCanvasFactory canvases;
    TKPEngine engine;
    TKPBarCode *bar = nullptr;
    GridCanvas canvas;
};

TEST_F(BarcodePaintTest, APrinterGetsTheEncodingInItsDots) {
    Paint(kpPaintPrint);
    EXPECT_TRUE(canvas.Of("StretchDraw").empty());
    TBarcodeSymbol symbol;
    std::string error;
    ASSERT_TRUE(bar->Generator().Encode(symbol, error));
    auto rects = Rects(canvas);
    ASSERT_GT(rects.size(), 1u);
    // 0.25 mm at 600 dpi is 6 dots of 2 units; the bars are 10 mm, 236 dots.
    const TRect &box = rects[0];
    EXPECT_EQ(box.Left, 100);
    EXPECT_EQ(box.Top, 200);
    EXPECT_EQ(box.Width(), symbol.columns * 12);
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_EQ((rects[i].Left - 100) % 12, 0);
        EXPECT_EQ(rects[i].Width() % 12, 0);
        EXPECT_EQ(rects[i].Top, 200);
        EXPECT_EQ(rects[i].Height(), 472);
    }
    ASSERT_EQ(canvas.Texts().size(), 1u);
    EXPECT_EQ(canvas.Texts()[0].Text, "1234");
}

// A printer's offset and scale correction moves the symbol, and its modules stay whole dots.
TEST_F(BarcodePaintTest, AMovedAndStretchedCanvasKeepsTheDots) {
    TMappedCanvas mapped(canvas, {1.01, 0.99, 71, -56});
    bar->PaintObject(mapped, {0, 0, 8160, 10560}, kpPaintPrint, 10.0);
    auto rects = Rects(canvas);
    ASSERT_GT(rects.size(), 1u);
    // (100, 200) lands on (172, 142), a dot's corner.
    EXPECT_EQ(rects[0].Left, 172);
    EXPECT_EQ(rects[0].Top, 142);
    TBarcodeSymbol symbol;
    std::string error;
    ASSERT_TRUE(bar->Generator().Encode(symbol, error));
    EXPECT_EQ(rects[0].Width(), symbol.columns * 12);
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_EQ((rects[i].Left - 172) % 12, 0);
        EXPECT_EQ(rects[i].Width() % 12, 0);
        EXPECT_EQ(rects[i].Height(), 472);
    }
    EXPECT_EQ(canvas.Texts().size(), 1u);
}

// Record after record a printer draws the encoding: the bitmap is never made, yet the
// autosized object has the bitmap's size, and the picture is the new bitmap when read.
TEST_F(BarcodePaintTest, APrinterNeverMakesTheBitmapAndAutosizeKeepsItsSize) {
    ASSERT_TRUE(bar->Autosize());
    for (const char *text : {"12", "123456", "12345678901234"}) {
        SCOPED_TRACE(text);
        bar->SetText(text);
        const TRect bounds = bar->BoundsRect();
        Paint(kpPaintPrint);
        EXPECT_TRUE(BarcodeProblems(engine).empty());
        EXPECT_TRUE(bar->Generator().Stale()); // nothing asked for the bitmap
        const TPicture &picture = std::as_const(*bar).Picture();
        EXPECT_FALSE(bar->Generator().Stale());
        EXPECT_EQ(picture.Data(), bar->Generator().BmpData());
        EXPECT_EQ(bounds.Width(), picture.Width());
        EXPECT_EQ(bounds.Height(), picture.Height());
        EXPECT_EQ(bar->BoundsRect().Width(), bounds.Width());
    }
}

TEST_F(BarcodePaintTest, ScreensAndImagesGetTheBitmap) {
    canvas.Grid = {};
    Paint(kpPaintPrint);
    EXPECT_EQ(canvas.Of("StretchDraw").size(), 1u);
    EXPECT_TRUE(canvas.Of("FillRect").empty());
}

TEST_F(BarcodePaintTest, AnUnencodableTextPrintsNothingAndIsReported) {
    bar->SetText("123"); // Code 128 C takes pairs of digits
    Paint(kpPaintPrint);
    EXPECT_EQ(canvas.Ops(), "");
    Paint(kpPaintPrintDesign); // the design aids show where it would be
    EXPECT_EQ(canvas.Ops(), "Rectangle");
    EXPECT_EQ(BarcodeProblems(engine).size(), 1u);

    // A bitmap read from a file clears the generator's error but not the encoding's.
    bar->Generator().AdoptResult(bar->Generator().BmpData());
    ASSERT_TRUE(bar->Generator().LastError().empty());
    auto problems = BarcodeProblems(engine);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("even number of digits"), std::string::npos) << problems[0];
}

} // namespace
} // namespace pressel::test
