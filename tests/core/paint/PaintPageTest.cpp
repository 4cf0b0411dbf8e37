/*
 * Tests page painting against the fixture's recording canvas, which stores each drawing call with
 * its operation name, rectangle, points, pen, brush and text. Each test builds objects on the
 * fixture page, calls PaintPage or PaintObject, then counts or matches the recorded calls. Engine
 * paint options, ruler units, the last printer's geometry and the Designing flag are shared state
 * that a test sets before painting. Looped cases clear the call list first, so each check sees
 * only that paint's calls.
 */
#include "PaintFixture.h"

#include <algorithm>

using namespace pressel;
using namespace pressel::test;

namespace {
// Needs an exact match, so "1" finds only a label that is "1" alone, not "12.50" or "10".
bool HasText(const FakeCanvas &c, const std::string &text) {
    auto t = c.Texts();
    return std::any_of(t.begin(), t.end(), [&](const FakeCall &k) { return k.Text == text; });
}
} // namespace

TEST_F(PaintTest, WhatEachModeDraws) {
    // Rulers and margins add the grid and the printable-area frame, and the frame's caption is the
    // printer name "Office", which is how the frame is found.
    engine.SetPaintOptions(engine.PaintOptions() | (1 << kpShowRulers) | (1 << kpShowMargins));
    LastPrinterGeometry() = {"Office", 600, 600, 100, 120};
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(200);
    page->SetHeight(100);
    Text("plain");
    Text("hidden")->SetVisible(false);
    Text("paperless")->SetPrints(false);
    // A 40 x 16 field at (10, 50) shows its data "12.50" or its reference "<Amount>", depending on
    // the mode.
    auto *f = Add<TKPField>(10, 50, 40, 16);
    f->SetFieldNameRaw("Amount");
    f->SetData("12.50");
    // A fixed 13 x 13 checkbox either draws its cross as lines or shows the reference "<Paid>",
    // depending on the mode.
    auto *box = Add<TKPField>(60, 50, 13, 13);
    box->SetFormat(kpCheckbox);
    box->SetAutosize(false);
    box->SetFieldNameRaw("Paid");
    box->SetAsBoolean(true);
    // With no picture, design modes draw a dashed rectangle over the logo's bounds {100, 10, 130,
    // 40}.
    Add<TKPLogo>(100, 10, 30, 30); // no picture

    // One row per mode says whether a grid label, the printer frame, the hidden text, the
    // non-printing text, field references, the checkbox cross and the logo placeholder appear.
    struct Row {
        TkpPaintMode mode;
        bool grid, frame, hidden, paperless, reference, cross, placeholder;
    } rows[] = {
        {kpPaintView, false, false, false, true, false, true, false},
        {kpPaintDesign, true, true, true, true, true, false, true},
        {kpPaintActive, false, false, false, true, false, true, false},
        {kpPaintPrint, false, false, false, false, false, true, false},
        {kpPaintPrintDesign, true, true, true, false, true, false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.mode));
        canvas.Calls.clear();
        // The paint rectangle matches the 200 x 100 custom page, so page and canvas coordinates
        // are the same.
        page->PaintPage(canvas, {0, 0, 200, 100}, r.mode);
        ASSERT_FALSE(canvas.Calls.empty());
        // Every mode first fills the whole paint rectangle with solid white.
        EXPECT_EQ(canvas.Calls[0].Op, "FillRect");
        EXPECT_EQ(canvas.Calls[0].Rect, (TRect{0, 0, 200, 100}));
        EXPECT_EQ(canvas.Calls[0].Brush, (TCanvasBrush{clWhite, bsSolid}));
        EXPECT_TRUE(HasText(canvas, "plain"));
        EXPECT_EQ(HasText(canvas, "1"), r.grid); // grid label of the first inch
        EXPECT_EQ(HasText(canvas, "Office"), r.frame);
        EXPECT_EQ(HasText(canvas, "hidden"), r.hidden);
        EXPECT_EQ(HasText(canvas, "paperless"), r.paperless);
        EXPECT_EQ(HasText(canvas, "<Amount>"), r.reference);
        // Data and reference never appear together for the same field.
        EXPECT_EQ(HasText(canvas, "12.50"), !r.reference);
        EXPECT_EQ(HasText(canvas, "<Paid>"), !r.cross);
        auto lines = canvas.Of("Line");
        size_t crossLines = std::count_if(lines.begin(), lines.end(), [](const FakeCall &c) {
            // Only lines that start within the checkbox's columns 60 to 72 and at or below its top
            // are counted. Grid lines start at x 0 or on a ruler mark such as 96, so they are
            // excluded.
            return c.P1.X >= 60 && c.P1.X < 73 && c.P1.Y >= 50;
        });
        EXPECT_EQ(crossLines, r.cross ? 6u : 0u);
        auto rects = canvas.Of("Rectangle");
        bool placeholder = std::any_of(rects.begin(), rects.end(), [](const FakeCall &c) {
            // The dash tells the placeholder apart from the printable-area frame, which uses a
            // dotted pen.
            return c.Rect == TRect{100, 10, 130, 40} && c.Pen.Style == psDash;
        });
        EXPECT_EQ(placeholder, r.placeholder);
    }
}

TEST_F(PaintTest, FormAndFieldOptionsHideTheirObjects) {
    Text("static");
    Add<TKPField>(10, 50, 40, 16)->SetData("value");
    struct Case {
        TkpPaintOptions off;
        bool text, field;
    } cases[] = {{0, true, true}, {1 << kpShowForm, false, true}, {1 << kpShowFields, true, false}};
    for (const auto &c : cases) {
        // Each case clears one option bit from the defaults, and the first case clears none.
        engine.SetPaintOptions(kDefaultPaintOptions & ~c.off);
        canvas.Calls.clear();
        page->PaintPage(canvas, R(1), kpPaintView);
        EXPECT_EQ(HasText(canvas, "static"), c.text);
        EXPECT_EQ(HasText(canvas, "value"), c.field);
    }
}

TEST_F(PaintTest, GridLinesAndLabelsPerRulerUnit) {
    engine.SetPaintOptions(engine.PaintOptions() | (1 << kpShowRulers));
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(200);
    page->SetHeight(100);
    struct Case {
        TkpRulerUnits units;
        std::vector<int> xMajor, xMinor;
        std::vector<std::string> labels;
    } cases[] = {
        {kpInches, {96, 192}, {48, 144}, {"1", "2", "1"}},
        // A centimetre is 37.795 pixels: the lines lie on the nearest pixel, no error adds up.
        {kpCentimeters, {38, 76, 113, 151, 189}, {}, {"1", "2", "3", "4", "5", "1", "2"}},
        {kpMillimeters,
         {38, 76, 113, 151, 189},
         {19, 57, 94, 132, 170},
         {"10", "20", "30", "40", "50", "10", "20"}},
        {kpPixels, {100, 200}, {50, 150}, {"100", "200", "100"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.units));
        engine.SetRulerUnits(c.units);
        canvas.Calls.clear();
        // Page x is recovered as (canvas x - 10) / 2. Labels are numbered along the top first and
        // then down the side, for example "1", "2", then "1" for the 100-pixel height.
        page->PaintPage(canvas, {10, 0, 410, 200}, kpPaintDesign); // s = 2
        std::vector<int> major, minor;
        for (const auto &l : canvas.Of("Line"))
            if (l.P1.X == l.P2.X && l.P1.Y == 0) {
                // Vertical grid lines span the whole paint height, in light grey. A solid pen
                // marks a major line and any other pen a minor one.
                EXPECT_EQ(l.P2.Y, 200);
                EXPECT_EQ(l.Pen.Color, 0xC0C0C0);
                (l.Pen.Style == psSolid ? major : minor).push_back((l.P1.X - 10) / 2);
            }
        EXPECT_EQ(major, c.xMajor);
        EXPECT_EQ(minor, c.xMinor);
        std::vector<std::string> labels;
        for (const auto &t : canvas.Texts())
            labels.push_back(t.Text);
        EXPECT_EQ(labels, c.labels);
        auto texts = canvas.Texts();
        // The first label sits 2 pixels right of the first major line at the top edge. For inches
        // that is 10 + 192 + 2 = 204.
        EXPECT_EQ(texts[0].P1, (TPoint{10 + 2 * c.xMajor[0] + 2, 0}));
        EXPECT_EQ(texts[0].Font.Name, "Arial Narrow");
    }
}

TEST_F(PaintTest, PrintableAreaFrameFromTheLastPrinter) {
    engine.SetPaintOptions(engine.PaintOptions() | (1 << kpShowMargins));
    // 150 / 600 = 0.25 inch, which is 24 pixels on the 816 x 1056 page at scale 1.
    LastPrinterGeometry() = {"Office", 600, 300, 150, 75}; // a quarter inch each
    page->PaintPage(canvas, R(1), kpPaintDesign);
    auto rects = canvas.Of("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Rect, (TRect{24, 24, 816 - 24, 1056 - 24}));
    EXPECT_EQ(rects[0].Pen, (TCanvasPen{0x808000, psDot, 1, pmCopy}));
    // The frame's caption is placed 4 pixels inside its left edge.
    EXPECT_EQ(canvas.Texts().at(0).P1, (TPoint{28, 24}));

    // Three cases draw no frame: a zero horizontal resolution, a zero horizontal offset, and
    // printer stretch turned on.
    struct Case {
        TPrinterGeometry g;
        bool stretch;
    } none[] = {{{"P", 0, 600, 100, 100}, false},
                {{"P", 600, 600, 0, 100}, false},
                {{"P", 600, 600, 100, 100}, true}};
    for (const auto &c : none) {
        canvas.Calls.clear();
        LastPrinterGeometry() = c.g;
        page->SetPrinterStretch(c.stretch);
        page->PaintPage(canvas, R(1), kpPaintDesign);
        EXPECT_TRUE(canvas.Of("Rectangle").empty());
    }
}

TEST_F(PaintTest, BackgroundNormalStretchAndTiles) {
    TPicture pic;
    // The 408 x 528 picture is exactly half the page in each direction.
    pic.SetGraphic("TBitmap", MakeBmp(408, 528)); // half the page
    page->SetBackground(pic);
    struct Case {
        TkpBackgroundAlign align;
        size_t draws;
        TRect first;
        bool fill;
    } cases[] = {
        {kpNormal, 1, {5, 5, 5 + 408, 5 + 528}, true},
        {kpStretch, 1, {5, 5, 5 + 816, 5 + 1056}, false},
        {kpTile, 9, {5, 5, 5 + 408, 5 + 528}, false},
    };
    // Normal draws once at the picture's own size and fills the rest of the page first. Stretch
    // covers the page with one draw. Tile draws 3 x 3 copies starting at 5, 413 and 821 on the x
    // axis.
    for (const auto &c : cases) {
        canvas.Calls.clear();
        page->SetBackgroundAlign(c.align);
        page->PaintPage(canvas, R(1, 5, 5), kpPaintView);
        auto draws = canvas.Of("StretchDraw");
        ASSERT_EQ(draws.size(), c.draws) << int(c.align);
        EXPECT_EQ(draws[0].Rect, c.first);
        EXPECT_EQ(draws[0].Bitmap, (TSize{408, 528}));
        EXPECT_EQ(canvas.Of("FillRect").size(), c.fill ? 1u : 0u);
    }
    // The last row and column of tiles stick out of the page rectangle.
    EXPECT_EQ(canvas.Of("StretchDraw").back().Rect, (TRect{5 + 816, 5 + 1056, 5 + 1224, 5 + 1584}));

    // Printing needs kpPrintBackground; the displays kpShowBackground.
    struct Mode {
        TkpPaintMode mode;
        TkpPaintOptions opts;
        bool drawn;
    } modes[] = {
        {kpPaintPrint, kDefaultPaintOptions, false},
        {kpPaintPrint, kDefaultPaintOptions | (1 << kpPrintBackground), true},
        {kpPaintView, kDefaultPaintOptions & ~(1 << kpShowBackground), false},
        {kpPaintPrintDesign, kDefaultPaintOptions, true},
    };
    for (const auto &m : modes) {
        canvas.Calls.clear();
        engine.SetPaintOptions(m.opts);
        // Print design shows the background under default options, while plain print leaves it out
        // until kpPrintBackground is set.
        page->PaintPage(canvas, R(1), m.mode);
        EXPECT_EQ(canvas.Of("StretchDraw").empty(), !m.drawn) << int(m.mode);
    }
}

TEST_F(PaintTest, PicturesAtTheirSizeOrStretchedAndAutosized) {
    auto *logo = Add<TKPLogo>(10, 20, 100, 50);
    TPicture pic;
    pic.SetGraphic("TBitmap", MakeBmp(30, 12));
    logo->SetPicture(pic);
    // The unstretched picture draws at its own 30 x 12 size times the scale of 2, giving 60 x 24
    // from (20, 40). Stretched, it fills the logo's 100 x 50 bounds, giving 200 x 100.
    logo->PaintObject(canvas, R(2), kpPaintView, 2);
    EXPECT_EQ(canvas.Of("StretchDraw").at(0).Rect, (TRect{20, 40, 80, 64}));
    canvas.Calls.clear();
    logo->SetStretch(true);
    logo->PaintObject(canvas, R(2), kpPaintView, 2);
    EXPECT_EQ(canvas.Of("StretchDraw").at(0).Rect, (TRect{20, 40, 220, 140}));
    EXPECT_TRUE(canvas.Of("Rectangle").empty());
}

TEST_F(PaintTest, UnreadablePicturesDrawNothingOrThePlaceholder) {
    const std::string hostile[] = {std::string("BM\xff\xff\xff\x7f", 6), std::string(60, '\xff'),
                                   MakeBmp(4, 4).substr(0, 60), std::string("GIF89a\x00\x00", 8)};
    for (const auto &data : hostile) {
        auto *logo = Add<TKPLogo>(10, 20, 30, 30);
        TPicture pic;
        pic.SetGraphic("TBitmap", data);
        logo->SetPicture(pic);
        // The same bytes also go to a stretched page background, so both the logo path and the
        // background path see them.
        page->Background()->SetGraphic("TBitmap", data);
        page->SetBackgroundAlign(kpStretch);
        for (TkpPaintMode m : {kpPaintView, kpPaintDesign, kpPaintPrint}) {
            canvas.Calls.clear();
            page->PaintPage(canvas, R(1), m);
            EXPECT_TRUE(canvas.Of("StretchDraw").empty());
            // Only design mode draws the placeholder for a logo whose picture cannot be drawn.
            EXPECT_EQ(canvas.Of("Rectangle").size(), m == kpPaintDesign ? 1u : 0u);
            // A stretched background shown but not drawable leaves the page's colour, not
            // whatever the canvas held (print leaves backgrounds out by default).
            EXPECT_EQ(canvas.Of("FillRect").size(), m == kpPaintPrint ? 0u : 1u) << int(m);
        }
        // Releasing this logo keeps the next data set's page at one logo, which the placeholder
        // count of one relies on.
        logo->Release();
    }
}

// With the fixture's metrics, width is 5 per character plus 2 and height is 12 per line. "abcd"
// gives 4 x 5 + 2 = 22, and empty text is measured as one character, giving 7. Only CR LF breaks a
// line, so "a\nb" counts 3 characters, giving 17. A line spacing of 20 replaces the 12 per line,
// so two lines give 40.
TEST_F(PaintTest, AutosizeMeasuresTextsAndWritesTheSizeBack) {
    struct Case {
        std::string text;
        int spacing;
        int32_t w, h;
    } cases[] = {{"abcd", 0, 22, 12},
                 {"", 0, 7, 12},
                 {"ab\r\nabcd\r\nx", 0, 22, 36},
                 {"ab\r\nabcd", 20, 22, 40},
                 {"a\nb", 0, 17, 12}};
    for (const auto &c : cases) {
        auto *t = Text(c.text);
        t->SetLineSpacing(c.spacing);
        t->SetAutosize(true);
        EXPECT_EQ(t->Width(), c.w) << c.text;
        EXPECT_EQ(t->Height(), c.h) << c.text;
        // Turning autosize off keeps the last measured size as the stored size, so changing the
        // text no longer resizes the object.
        t->SetAutosize(false);
        EXPECT_EQ(t->Width(), c.w); // stored
        t->SetText("a much longer text than before");
        EXPECT_EQ(t->Width(), c.w);
    }
    // An object on no page keeps its stored size.
    TKPText loose;
    loose.SetWidth(33);
    EXPECT_EQ(loose.Width(), 33);
}

TEST_F(PaintTest, AutosizeOfFields) {
    auto *f = Add<TKPField>(0, 0, 100, 16);
    f->SetFontHeight(-10);
    f->SetAutosize(true);
    f->SetFieldNameRaw("Qty");
    f->SetData("12");
    // Outside design the field measures its data: "12" gives 2 x 5 + 2 = 12.
    EXPECT_EQ(f->Width(), 12);
    EXPECT_EQ(f->Height(), 12);
    engine.Designing = true;
    // While designing, the field measures its reference "<Qty>" instead.
    EXPECT_EQ(f->Width(), 5 * 5 + 2); // <Qty>
    f->SetActive(true);
    EXPECT_EQ(f->Width(), 27);
    engine.Designing = false;
    // An active field outside design is widened to at least 80.
    EXPECT_EQ(f->Width(), 80); // ActiveMinWidth
    f->SetFormat(kpCheckbox);
    EXPECT_EQ(f->Width(), 13);
    EXPECT_EQ(f->Height(), 13);
    f->SetFormat(kpMemo);
    f->SetData("a\r\nb\r\nc");
    f->SetLineSpacing(14);
    // Three memo lines at a spacing of 14 give 42.
    EXPECT_EQ(f->Height(), 42);
}

TEST_F(PaintTest, AutosizedObjectsPaintAtTheirMeasuredSize) {
    auto *t = Text("abcd", 10, 10);
    t->SetAutosize(true);
    t->SetPenWidth(1);
    t->SetPenStyle(psSolid);
    t->PaintObject(canvas, R(2), kpPaintView, 2);
    // The measured 22 x 12 size is scaled with the position, so (10, 10) at scale 2 gives a 44 x
    // 24 frame from (20, 20).
    EXPECT_EQ(canvas.Of("Rectangle").at(0).Rect, (TRect{20, 20, 20 + 44, 20 + 24}));
}
