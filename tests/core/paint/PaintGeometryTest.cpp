/*
 * Paints page objects of the PaintTest fixture onto its recording fake canvas and checks the
 * geometry of what lands there: scaled boxes, border rings, pen widths, text placement, fonts,
 * justification, line steps, fields, buttons, word wrapping and the zero-width page error. Each
 * test adds objects with the fixture's Add or Text. It then calls PaintObject with a page
 * rectangle from R(s, ox, oy) and the same scale, and reads the recorded calls back through Of and
 * Texts. Loops clear canvas.Calls before each case because one canvas serves every case. The text
 * numbers rest on the fake metrics: font height -10 measures 5 pixels a byte and 10 high.
 */
#include "PaintFixture.h"

#include "base/Errors.h"
#include "text/CodePage.h"

using namespace pressel;
using namespace pressel::test;

// Left edges scale the page coordinate and truncate, then add the origin: 10 at 1.5 is 100 + 15 =
// 115, 11 at 0.5 is 100 + int(5.5) = 105, and 3 at 0.3 is 100 + int(0.9) = 100.
TEST_F(PaintTest, BoxesAreScaledAndTruncatedFromThePageOrigin) {
    struct Case {
        int left;
        double s;
        int32_t want;
    } cases[] = {{10, 1.5, 115}, {11, 1.5, 116}, {11, 0.5, 105}, {3, 0.3, 100}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        auto *f = Add<TKPFrame>(c.left, c.left, 50, 50);
        f->PaintObject(canvas, R(c.s, 100, 100), kpPaintView, c.s);
        ASSERT_EQ(canvas.Of("Rectangle").size(), 1u);
        EXPECT_EQ(canvas.Of("Rectangle")[0].Rect.Left, c.want) << c.left << " at " << c.s;
        // The right edge is computed the same way from the page coordinate left + 50, not by
        // adding a scaled width to the truncated left.
        EXPECT_EQ(canvas.Of("Rectangle")[0].Rect.Right, 100 + int32_t((c.left + 50) * c.s));
        f->Release();
    }
}

// Each ring is drawn with a one-unit pen, one unit further inside the device box. The count
// follows the scaled pen width: pen 3 at 1.5 gives 4 rings and pen 2 at 2 gives 4. A one-unit pen
// gives 1 ring at 0.25 and none at 0.2, and pen 0 gives none.
TEST_F(PaintTest, BorderRingsGrowInwardAndFollowTheScaledPenWidth) {
    struct Case {
        double s;
        int pen;
        size_t rings;
    } cases[] = {{0.5, 1, 1}, {0.2, 1, 0}, {0.25, 1, 1}, {1, 3, 3},
                 {2, 2, 4},   {1, 0, 0},   {1.5, 3, 4}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        auto *f = Add<TKPFrame>(20, 20, 40, 40);
        f->SetPenWidth(c.pen);
        f->PaintObject(canvas, R(c.s), kpPaintView, c.s);
        auto rects = canvas.Of("Rectangle");
        ASSERT_EQ(rects.size(), c.rings) << c.s << " x " << c.pen;
        // DeviceBox is the reference box for this rectangle and scale; ring i must equal it shrunk
        // by i on every side.
        TRect b = DeviceBox(*f, R(c.s), c.s);
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].Rect, b.Inflated(-int32_t(i)));
            EXPECT_EQ(rects[i].Pen.Width, 1);
        }
        f->Release();
    }
}

TEST_F(PaintTest, FrameShapesAndTheCommonPenAndBrushRules) {
    auto *f = Add<TKPFrame>(0, 0, 40, 40);
    f->SetFrameType(kpRound);
    f->SetCorner(10);
    f->SetBrushStyle(bsSolid);
    f->SetBrushColor(0x00FF00);
    f->PaintObject(canvas, R(1.5), kpPaintView, 1.5);
    ASSERT_EQ(canvas.Of("RoundRect").size(), 1u);
    // The corner of 10 is scaled with the page: 10 at 1.5 is 15.
    EXPECT_EQ(canvas.Of("RoundRect")[0].Corner, 15);
    EXPECT_EQ(canvas.Of("RoundRect")[0].Brush, (TCanvasBrush{0x00FF00, bsSolid}));
    EXPECT_EQ(canvas.Of("RoundRect")[0].Pen.Style, psSolid);

    // Pen in the brush's colour over a solid brush disappears.
    canvas.Calls.clear();
    // The brush is still solid and green, so a green pen matches it and must come out as psClear.
    f->SetFrameType(kpEllipse);
    f->SetPenColor(0x00FF00);
    f->PaintObject(canvas, R(1), kpPaintView, 1);
    ASSERT_EQ(canvas.Of("Ellipse").size(), 1u);
    EXPECT_EQ(canvas.Of("Ellipse")[0].Pen.Style, psClear);

    // Without shading the brush is clear, and the pen stays.
    engine.SetPaintOptions(engine.PaintOptions() & ~(1 << kpPrintShading));
    canvas.Calls.clear();
    f->PaintObject(canvas, R(1), kpPaintView, 1);
    EXPECT_EQ(canvas.Of("Ellipse")[0].Brush.Style, bsClear);
    EXPECT_EQ(canvas.Of("Ellipse")[0].Pen.Style, psSolid);
}

// Line ends are origin plus truncated scaled coordinates, for example (5 + 300, 7 + 30) at 3. The
// pen width scales too: 2 at 3 is 6, 3 at 1.5 is 4, and 1 at 0.2 drops to 0.
TEST_F(PaintTest, LinesUseTheScaledPenWidth) {
    struct Case {
        double s;
        int pen;
        int32_t width;
    } cases[] = {{1, 1, 1}, {3, 2, 6}, {0.5, 1, 1}, {0.2, 1, 0}, {1.5, 3, 4}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        auto *l = static_cast<TKPLine *>(page->AddObject(TKPLine::StaticClass()));
        l->SetX1(100);
        l->SetY1(10);
        l->SetX2(11);
        l->SetY2(61);
        l->SetPenWidth(c.pen);
        l->PaintObject(canvas, R(c.s, 5, 7), kpPaintView, c.s);
        auto lines = canvas.Of("Line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].P1, (TPoint{5 + int32_t(100 * c.s), 7 + int32_t(10 * c.s)}));
        EXPECT_EQ(lines[0].P2, (TPoint{5 + int32_t(11 * c.s), 7 + int32_t(61 * c.s)}));
        EXPECT_EQ(lines[0].Pen.Width, c.width) << c.s;
        EXPECT_EQ(lines[0].Brush.Style, bsClear);
        l->Release();
    }
}

// T is the box grown by one on each side, (9, 9, 111, 31), and is also the clip. For right
// alignment, "abcd" starts at 9 + 80 and ends at 109. Centred it starts at 9 + (100 - 20) / 2.
// Centred "abc" starts at 9 + 42, since 85 / 2 truncates. Thirty bytes measure 150, wider than T,
// so right and centred fall back to the left offset.
TEST_F(PaintTest, SingleLineAlignmentOffsetsAndClipping) {
    // Box 100 wide, so T is 102 wide; "abcd" measures 20.
    struct Case {
        TkpAlignment a;
        std::string text;
        int32_t d;
    } cases[] = {{kpLeft, "abcd", 1},
                 {kpRight, "abcd", 80},
                 {kpCentered, "abcd", 40},
                 {kpCentered, "abc", 42},
                 {kpRight, std::string(30, 'x'), 1},
                 {kpCentered, std::string(30, 'x'), 1}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        auto *t = Text(c.text, 10, 10, 100, 20);
        t->SetAlignment(c.a);
        t->PaintObject(canvas, R(1), kpPaintView, 1);
        auto texts = canvas.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Op, "TextRect");
        EXPECT_EQ(texts[0].Rect, (TRect{9, 9, 111, 31}));
        EXPECT_EQ(texts[0].P1, (TPoint{9 + c.d, 9})) << int(c.a) << " " << c.text;
        EXPECT_EQ(texts[0].Brush.Style, bsClear);
        t->Release();
    }
    // Autosize writes unclipped.
    canvas.Calls.clear();
    auto *t = Text("abcd");
    t->SetAutosize(true);
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    EXPECT_EQ(canvas.Texts().at(0).Op, "TextOut");
}

TEST_F(PaintTest, FontIsScaledAndTruncated) {
    auto *t = Text("a");
    t->SetFontHeight(-11);
    t->SetFontName("Times New Roman");
    t->SetFontStyle(1 << fsItalic);
    t->SetFontColor(0x0000FF);
    t->PaintObject(canvas, R(1.5), kpPaintView, 1.5);
    TCanvasFont f = canvas.Texts().at(0).Font;
    // Height -11 at 1.5 is -16.5, truncated toward zero to -16.
    EXPECT_EQ(f.Height, -16);
    EXPECT_EQ(f.Name, "Times New Roman");
    EXPECT_EQ(f.Style, 1 << fsItalic);
    EXPECT_EQ(f.Color, 0x0000FF);
}

// Each stretched line gets the width of T less the line's width and 2 as extra, spread over its
// blanks. "a b c" is 25 wide with 2 blanks, giving 75, and "d e" is 15 wide with 1 blank, giving
// 85. The last line keeps count 0 and starts at the box's left, 10.
TEST_F(PaintTest, JustifiedLinesButTheLastAreStretched) {
    auto *t = Text("a b c\r\nd e\r\nf g h", 10, 10, 100, 60);
    t->SetAlignment(kpJustified);
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].JustExtra, 102 - (25 + 2));
    EXPECT_EQ(texts[0].JustCount, 2);
    EXPECT_EQ(texts[1].JustExtra, 102 - (15 + 2));
    EXPECT_EQ(texts[1].JustCount, 1);
    EXPECT_EQ(texts[2].JustCount, 0);
    EXPECT_EQ(texts[2].P1.X, 10); // ragged, from the left

    // A single justified line is stretched; a line without blanks is not.
    canvas.Calls.clear();
    t->SetText("a b");
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    EXPECT_EQ(canvas.Texts().at(0).JustCount, 1);
    EXPECT_EQ(canvas.Texts().at(0).JustExtra, 102 - 17);
    canvas.Calls.clear();
    t->SetText("ab");
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    EXPECT_EQ(canvas.Texts().at(0).JustCount, 0);
    // The justification does not leak into what is drawn next.
    canvas.TextOut(0, 0, "x");
    EXPECT_EQ(canvas.Calls.back().JustCount, 0);
}

// With spacing 0 the step is the scaled line height plus 2: 10 + 2 at scale 1 and 20 + 2 at scale
// 2. A nonzero spacing is scaled and used as it is: 20 at 1.5 is 30, and 1 stays 1 even though the
// lines then overlap. The first line sits at int(10 s) - 1.
TEST_F(PaintTest, LineSpacingAndLineHeight) {
    struct Case {
        int spacing;
        double s;
        int32_t step;
    } cases[] = {{0, 1, 12}, {0, 2, 22}, {20, 1.5, 30}, {1, 1, 1}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        auto *t = Text("a\r\nb\r\nc");
        t->SetLineSpacing(c.spacing);
        t->PaintObject(canvas, R(c.s), kpPaintView, c.s);
        auto texts = canvas.Texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1].P1.Y - texts[0].P1.Y, c.step) << c.spacing << " at " << c.s;
        EXPECT_EQ(texts[2].P1.Y - texts[1].P1.Y, c.step);
        EXPECT_EQ(texts[0].P1.Y, int32_t(10 * c.s) - 1);
        t->Release();
    }
}

// At 90 degrees a single line is one TextOut at T's corner (9, 9) with escapement 900. The
// character spacing does not split it into pieces, and the canvas font is set back to escapement 0
// afterwards.
TEST_F(PaintTest, AngleTurnsOnlySingleLines) {
    auto *t = Text("abc");
    t->SetAngle(90);
    t->SetCharSpacing(7); // ignored for turned text
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Op, "TextOut");
    EXPECT_EQ(texts[0].Font.Escapement, 900);
    EXPECT_EQ(texts[0].P1, (TPoint{9, 9}));
    EXPECT_EQ(canvas.Font.Escapement, 0); // restored

    canvas.Calls.clear();
    // Text with a line break is not turned: both lines keep escapement 0.
    t->SetText("ab\r\ncd");
    t->PaintObject(canvas, R(1), kpPaintView, 1);
    for (const auto &c : canvas.Texts())
        EXPECT_EQ(c.Font.Escapement, 0);
    EXPECT_EQ(canvas.Texts().size(), 2u);
}

// With character spacing every character is drawn separately, and the double-byte one stays one
// piece. Scaling -10 by 1.5 gives -15, which is 7 units a byte. The right-aligned start uses the
// plain width of the four bytes, 28, and each following character starts 15 units on, the spacing
// 10 scaled by 1.5.
TEST_F(PaintTest, CharacterSpacingPlacesEachCharacter) {
    CodePage::SetSystem("936");
    auto *t = Text("a\xD6\xD0z"); // a, one double-byte character, z
    t->SetCharSpacing(10);
    t->SetAlignment(kpRight);
    t->PaintObject(canvas, R(1.5), kpPaintView, 1.5);
    auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].Text, "\xD6\xD0");
    TRect T = DeviceBox(*t, R(1.5), 1.5).Inflated(1);
    int32_t w = 4 * FakeCanvas::ByteWidth(-15);
    EXPECT_EQ(texts[0].P1.X, T.Left + T.Width() - w - 2);
    EXPECT_EQ(texts[1].P1.X - texts[0].P1.X, 15);
    EXPECT_EQ(texts[2].P1.X - texts[1].P1.X, 15);
}

// A checked box prints a cross with no text: six one-unit lines, each diagonal of K drawn three
// times, the copies shifted one unit across it. Unchecked it draws nothing in view mode, and in
// design mode it shows the field reference instead.
TEST_F(PaintTest, CheckboxCrossInViewAndReferenceInDesign) {
    auto *f = Add<TKPField>(10, 20, 13, 13);
    f->SetFormat(kpCheckbox);
    f->SetAutosize(false);
    f->SetAsBoolean(true);
    f->PaintObject(canvas, R(1), kpPaintPrint, 1);
    EXPECT_TRUE(canvas.Texts().empty());
    auto lines = canvas.Of("Line");
    ASSERT_EQ(lines.size(), 6u);
    // K = (11, 21, 22, 32)
    TPoint want[6][2] = {{{11, 21}, {22, 32}}, {{11, 31}, {22, 20}}, {{12, 21}, {22, 31}},
                         {{11, 22}, {21, 32}}, {{11, 30}, {21, 20}}, {{12, 31}, {22, 21}}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].P1, want[i][0]) << i;
        EXPECT_EQ(lines[i].P2, want[i][1]) << i;
        EXPECT_EQ(lines[i].Pen.Width, 1);
    }
    canvas.Calls.clear();
    f->SetAsBoolean(false);
    f->PaintObject(canvas, R(1), kpPaintView, 1);
    EXPECT_TRUE(canvas.Of("Line").empty());
    EXPECT_TRUE(canvas.Texts().empty());

    canvas.Calls.clear();
    f->PaintObject(canvas, R(1), kpPaintDesign, 1);
    ASSERT_EQ(canvas.Texts().size(), 1u);
    EXPECT_EQ(canvas.Texts()[0].Text, f->FieldReference());
}

// Only design and active modes add the styled rectangle drawn first: a solid brush in the form's
// active colour and the form's dot pen. Every other mode draws one rectangle with a clear brush,
// white colour and a clear pen.
TEST_F(PaintTest, ActiveFieldStylingInDesignAndActiveModesOnly) {
    auto *f = Add<TKPField>(10, 10, 50, 16);
    f->SetActive(true);
    f->SetData("x");
    TKPForm *form = engine.Form();
    form->SetActivePenStyle(psDot);
    form->SetActivePenWidth(2);
    struct Case {
        TkpPaintMode mode;
        bool styled;
    } cases[] = {{kpPaintView, false},
                 {kpPaintDesign, true},
                 {kpPaintActive, true},
                 {kpPaintPrint, false},
                 {kpPaintPrintDesign, false}};
    for (const auto &c : cases) {
        canvas.Calls.clear();
        f->PaintObject(canvas, R(1), c.mode, 1);
        auto rects = canvas.Of("Rectangle");
        ASSERT_EQ(rects.size(), c.styled ? 2u : 1u) << int(c.mode);
        EXPECT_EQ(rects[0].Brush.Style, c.styled ? bsSolid : bsClear);
        EXPECT_EQ(rects[0].Brush.Color, c.styled ? form->ActiveBrushColor() : clWhite);
        EXPECT_EQ(rects[0].Pen.Style, c.styled ? psDot : psClear);
    }
    // A check box gets a solid pen two pixels wide.
    f->SetFormat(kpCheckbox);
    canvas.Calls.clear();
    f->PaintObject(canvas, R(1), kpPaintActive, 1);
    EXPECT_EQ(canvas.Of("Rectangle").at(0).Pen, (TCanvasPen{clBlack, psSolid, 2, pmCopy}));
}

TEST_F(PaintTest, MemoFieldsWrapOtherFormatsPaintOneLine) {
    // "alpha beta-" is 11 bytes and fits the 12 that T allows, so the break comes after the
    // hyphen. The design reference is painted as one line. A text-format field passes its data
    // with the line break inside one text call.
    auto *f = Add<TKPField>(0, 0, 60, 40); // T is 62 wide: 12 bytes of 5 pixels
    f->SetFontHeight(-10);
    f->SetWordwrap(true);
    f->SetData("alpha beta-gamma delta");
    f->SetFormat(kpMemo);
    f->PaintObject(canvas, R(1), kpPaintView, 1);
    std::vector<std::string> got;
    for (const auto &c : canvas.Texts())
        got.push_back(c.Text);
    EXPECT_EQ(got, (std::vector<std::string>{"alpha beta-", "gamma delta"}));

    canvas.Calls.clear();
    f->PaintObject(canvas, R(1), kpPaintDesign, 1); // the reference, one line
    EXPECT_EQ(canvas.Texts().size(), 1u);

    canvas.Calls.clear();
    f->SetFormat(kpText);
    f->SetData("a\r\nb");
    f->PaintObject(canvas, R(1), kpPaintView, 1);
    ASSERT_EQ(canvas.Texts().size(), 1u);
    EXPECT_EQ(canvas.Texts()[0].Text, "a\r\nb");
}

// The button defaults to 75 by 25, and "OK" measures 10 wide and 10 high. The caption is centred
// using 12 both ways, 10 + 2. The clip is the button shrunk by one: (11, 11, 84, 34).
TEST_F(PaintTest, ButtonCaptionIsCentredInsideTheRings) {
    auto *b = static_cast<TKPButton *>(page->AddObject(TKPButton::StaticClass()));
    b->SetLeft(10);
    b->SetTop(10); // 75 by 25
    b->SetFontHeight(-10);
    b->SetCaption("OK");
    b->PaintObject(canvas, R(1), kpPaintView, 1);
    auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].P1, (TPoint{10 + (75 - 12) / 2, 10 + (25 - 12) / 2}));
    EXPECT_EQ(texts[0].Rect, (TRect{11, 11, 84, 34}));
    EXPECT_EQ(canvas.Of("Rectangle").at(0).Brush, (TCanvasBrush{clSilver, bsSolid}));
}

// Lines break after blanks and after the characters . : ; - and tab, and a break character stays
// on the line it ends. "a.b:" is 20 wide and just fits. A word wider than the width stays whole.
// Width 0 still yields the text as one line. Empty text gives one empty line. A line break always
// starts a new line.
TEST(WrapLines, BreaksAtTheBreakCharactersToTheWidth) {
    FakeCanvas c;
    c.Font.Height = -10; // 5 pixels a byte
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> want;
    } cases[] = {
        {"short", 100, {"short"}},
        {"one two three four", 50, {"one two", "three four"}},
        {"a.b:c;d-e\tf", 20, {"a.b:", "c;d-", "e\tf"}},
        {"unbreakableword and", 40, {"unbreakableword", "and"}},
        {"x", 0, {"x"}},
        {"", 10, {""}},
        {"ab\r\ncd ef", 20, {"ab", "cd", "ef"}},
    };
    for (const auto &k : cases) {
        std::vector<std::string> lines;
        WrapLines(k.text, lines, c, {0, 0, k.width, 10});
        EXPECT_EQ(lines, k.want) << k.text;
    }
}

// Width 25 allows five bytes of 5 units. Every line must hold an even number of bytes, so no
// two-byte character is split, and the text must come out as three lines.
TEST(WrapLines, NeverCutsADoubleByteCharacter) {
    CodePage::SetSystem("936");
    FakeCanvas c;
    c.Font.Height = -10;
    std::string han = "\xD6\xD0\xCE\xC4"; // two characters
    std::string text = han + " " + han + " " + han;
    std::vector<std::string> lines;
    WrapLines(text, lines, c, {0, 0, 25, 10});
    for (const auto &l : lines) {
        EXPECT_EQ(l.size() % 2, 0u) << l;
        EXPECT_LE(int(l.size()) * 5, 25);
    }
    EXPECT_EQ(lines.size(), 3u);
}

// A custom paper of width 0 makes PaintPage throw EKPError with that message before any drawing
// call reaches the canvas.
TEST_F(PaintTest, PageOfNoWidthRaises) {
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(0);
    try {
        page->PaintPage(canvas, {0, 0, 100, 100}, kpPaintView);
        FAIL();
    } catch (const EKPError &e) {
        EXPECT_STREQ(e.what(), "Page width is zero");
    }
    EXPECT_TRUE(canvas.Calls.empty());
}
