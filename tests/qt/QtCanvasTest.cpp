// The Qt canvas with real fonts: pixels land where the geometry says, fonts resolve to
// metric-compatible or CJK fonts, and the GDI-like text operations behave.
#include "QtCanvas.h"
#include "QtPlatform.h"
#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace pressel;

namespace {

// Counts a pixel as ink when its Qt gray value is below 128, so light anti-aliased edge pixels are
// not counted.
bool Dark(const QImage &img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}
// Exact match with pure white, so any anti-aliased gray counts as non-white in Ink.
bool White(const QImage &img, int x, int y) {
    return img.pixel(x, y) == qRgb(255, 255, 255);
}

// Bounding box of the non-white pixels.
QRect Ink(const QImage &img) {
    // Starts as an empty QRect and is grown by 1x1 rects; uniting with an empty rect yields the
    // other rect, so an all-white image gives an empty result, which KeptShapesDrawAsPlainText
    // checks against.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!White(img, x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Sets only the name and height; every other TCanvasFont field keeps its default.
TCanvasFont Font(const std::string &name, int32_t height) {
    TCanvasFont f;
    f.Name = name;
    f.Height = height;
    return f;
}

// The tests that use these bytes call CodePage::SetSystem("936") first, so the canvas reads them
// in that code page.
const std::string kSongTi = "\xCB\xCE\xCC\xE5";   // 宋体 in code page 936
const std::string kZhongWen = "\xD6\xD0\xCE\xC4"; // 中文

} // namespace

// Several families are accepted for the Chinese names because the font matched depends on which
// CJK fonts are installed; the Latin names must map to their metric-compatible Liberation fonts.
TEST(QtFonts, WindowsAndChineseNamesResolveToInstalledFonts) {
    CodePage::SetSystem("936");
    struct Case {
        std::string name;
        QStringList families;
    } cases[] = {
        {"Arial", {"Liberation Sans"}},
        {"Times New Roman", {"Liberation Serif"}},
        {"Courier New", {"Liberation Mono"}},
        {kSongTi, {"WenQuanYi Zen Hei", "Noto Serif CJK SC", "Noto Sans CJK SC"}},
        {"SimHei", {"WenQuanYi Zen Hei", "Noto Sans CJK SC"}},
    };
    for (const auto &c : cases) {
        QFont f = TQtCanvas::MakeFont(Font(c.name, -16), 0);
        // QFontInfo reports the family actually matched rather than the requested one, so this
        // checks the substitution.
        QString family = QFontInfo(f).family();
        EXPECT_TRUE(c.families.contains(family)) << c.name << " -> " << family.toStdString();
    }
    QFont song = TQtCanvas::MakeFont(Font(kSongTi, -16), 0);
    // Besides the family name, the resolved font must really contain a CJK ideograph.
    EXPECT_TRUE(QFontMetrics(song).inFont(QChar(0x4E2D)));
}

// As with GDI, a negative height asks for that character height and a positive one for that cell
// height.
TEST(QtFonts, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
    TQtRasterCanvas c(10, 10);
    c.Font = Font("Arial", -20);
    int cell = c.TextHeight("Xy");
    // Arial at -20 gives a cell of about 20 * 1.15 = 23 pixels, hence the range 22 to 24.
    EXPECT_GE(cell, 22); // Arial's cell is about 1.15 em
    EXPECT_LE(cell, 24);
    // Feeding the measured cell back as a positive height must reproduce the same cell within one
    // pixel.
    c.Font.Height = cell;
    EXPECT_NEAR(c.TextHeight("Xy"), cell, 1);
    EXPECT_EQ(QFontInfo(TQtCanvas::MakeFont(Font("Arial", -20), 0)).pixelSize(), 20);
    // Liberation Sans has Arial's widths: "Hello" is 4 + 0.556 * 4 - 0.222 em... roughly 2.5 em.
    c.Font.Height = -100;
    // Advances in em for H, e, l, l, o sum to 2.278, so at 100 pixels "Hello" is about 228 pixels
    // wide.
    EXPECT_NEAR(c.TextWidth("Hello"), 100 * (0.722 + 0.556 + 0.222 + 0.222 + 0.556), 3);
}

TEST(QtCanvas, ChineseTextPaintsGlyphs) {
    CodePage::SetSystem("936");
    TQtRasterCanvas c(80, 40);
    c.Font = Font(kSongTi, -24);
    c.TextOut(4, 4, kZhongWen);
    // The image is read only after FinishImage; the reference stays valid while the canvas lives.
    QImage &img = c.FinishImage();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += Dark(img, x, y);
    // More than 60 dark pixels shows real glyph strokes were drawn.
    EXPECT_GT(dark, 60);
    QRect ink = Ink(img);
    // No ink may land above or left of the (4, 4) origin.
    EXPECT_GE(ink.left(), 4);
    EXPECT_GE(ink.top(), 4);
    // Two glyphs of about 24 pixels each give roughly 48; 36 leaves slack.
    EXPECT_GT(ink.width(), 36); // two glyphs about an em wide each
}

TEST(QtCanvas, ShapesCoverTheirPixelsLikeTheClassicDevice) {
    TQtRasterCanvas c(40, 40);
    c.Pen = {clBlack, psSolid, 1, pmCopy};
    // Colors are 0x00BBGGRR, so 0x0000FF is red and shows as qRgb(255, 0, 0).
    c.Brush = {0x0000FF, bsSolid}; // red
    // Right and bottom edges are exclusive: {10, 10, 20, 16} covers x 10..19 and y 10..15, with a
    // one-pixel black border around the red inside.
    c.Rectangle({10, 10, 20, 16});
    c.Brush.Style = bsClear;
    c.Line(0, 30, 10, 30); // the last point is left out
    c.Brush = {0x00FF00, bsSolid};
    // FillRect draws no border: {25, 25, 30, 28} fills x 25..29 and y 25..27 with green.
    c.FillRect({25, 25, 30, 28});
    QImage &img = c.FinishImage();
    EXPECT_TRUE(Dark(img, 10, 10));
    EXPECT_TRUE(Dark(img, 19, 15));
    // Pixel (20, 15) and pixel (19, 16) lie just past the exclusive edges.
    EXPECT_TRUE(White(img, 20, 15));
    EXPECT_TRUE(White(img, 19, 16));
    EXPECT_EQ(img.pixel(15, 12), qRgb(255, 0, 0));
    EXPECT_TRUE(Dark(img, 9, 30));
    EXPECT_TRUE(White(img, 10, 30));
    EXPECT_EQ(img.pixel(25, 25), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(29, 27), qRgb(0, 255, 0));
    EXPECT_TRUE(White(img, 30, 27));
    EXPECT_TRUE(White(img, 29, 28));
}

TEST(QtCanvas, ExclusiveOrPenUndoesItself) {
    TQtRasterCanvas c(20, 20);
    c.Pen = {clBlack, psSolid, 1, pmXor};
    // ReadPixels is used instead of FinishImage so drawing can continue between reads.
    c.Line(0, 5, 19, 5);
    TBitmap32 once;
    c.ReadPixels(once);
    EXPECT_EQ(once.Pixel(3, 5), 0xFFFFFFFFu); // black xor white stays white
    c.Pen.Color = 0xFFFFFF;
    // A white pen xored onto white gives 0xFFFFFF ^ 0xFFFFFF = 0, black; drawing the same line
    // again restores white.
    c.Line(0, 5, 19, 5);
    c.ReadPixels(once);
    // TBitmap32 pixels are 0xAARRGGBB with opaque alpha here.
    EXPECT_EQ(once.Pixel(3, 5), 0xFF000000u);
    c.Line(0, 5, 19, 5);
    c.ReadPixels(once);
    EXPECT_EQ(once.Pixel(3, 5), 0xFFFFFFFFu);
}

TEST(QtCanvas, StretchDrawCopiesPixelsWithoutSmoothing) {
    TBitmap32 b(2, 1);
    b.SetPixel(0, 0, 0xFF000000u);
    b.SetPixel(1, 0, 0x00FF0000u); // red, alpha ignored
    TQtRasterCanvas c(12, 3);
    // The 2-pixel bitmap fills the 10 columns x 1..10, 5 per source pixel; without smoothing no
    // blended column appears between x 5 and x 6.
    c.StretchDraw({1, 0, 11, 3}, b);
    QImage &img = c.FinishImage();
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(img.pixel(x, 1), qRgb(0, 0, 0)) << x;
    for (int x = 6; x < 11; ++x)
        EXPECT_EQ(img.pixel(x, 1), qRgb(255, 0, 0)) << x;
    EXPECT_TRUE(White(img, 0, 1));
    EXPECT_TRUE(White(img, 11, 1));

    // One to one and partly off the canvas: pixel (x, y) of the bitmap lands at (x - 2, y - 1).
    TBitmap32 p(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            p.SetPixel(x, y, uint32_t(x * 40) << 16 | uint32_t(y * 60));
    TQtRasterCanvas d(4, 4);
    // {-2, -1, 3, 3} is 5 by 4, the bitmap's own size, so no scaling happens. Canvas pixel (0, 0)
    // shows source (2, 1): red 80, blue 60.
    d.StretchDraw({-2, -1, 3, 3}, p);
    QImage &out = d.FinishImage();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out.pixel(x, y), qRgb((x + 2) * 40, 0, (y + 1) * 60)) << x << "," << y;
    // Column 3 and row 3 lie past the exclusive right and bottom edges of the destination, so they
    // stay white.
    EXPECT_TRUE(White(out, 3, 0));
    EXPECT_TRUE(White(out, 0, 3));
}

TEST(QtCanvas, JustificationEscapementAndClipping) {
    TQtRasterCanvas c(300, 200);
    c.Font = Font("Arial", -20);
    int w = c.TextWidth("I I");
    // 100 extra pixels spread over the one break character of "I I" push the right end of the line
    // out by 100.
    c.SetTextJustification(100, 1);
    c.TextOut(10, 10, "I I");
    // Reset so the rotated and clipped texts below are not justified.
    c.SetTextJustification(0, 0);
    // Escapement is in tenths of a degree; 900 turns the text a quarter turn so it runs upwards.
    c.Font.Escapement = 900;
    c.TextOut(150, 190, "WWWW");
    c.Font.Escapement = 0;
    // The clip box {10, 100, 20, 140} must keep all ink within columns 10..19 even though "WWWW"
    // is far wider.
    c.TextRect({10, 100, 20, 140}, 10, 100, "WWWW");
    QImage &img = c.FinishImage();
    // Each region is cropped so the three texts are measured apart; translated puts the boxes back
    // in canvas coordinates.
    QRect line = Ink(img.copy(0, 0, 140, 50));
    EXPECT_NEAR(line.right(), 10 + w + 100, 4);
    QRect turned = Ink(img.copy(140, 50, 60, 150)).translated(140, 50);
    EXPECT_LT(turned.width(), 30); // runs upwards from its origin
    EXPECT_GT(turned.height(), 35);
    EXPECT_LE(turned.bottom(), 190);
    QRect clipped = Ink(img.copy(0, 90, 140, 60)).translated(0, 90);
    EXPECT_GE(clipped.left(), 10);
    EXPECT_LE(clipped.right(), 19);
}

// The page is painted at zoom 100 and 200, and s scales every expected position.
TEST(QtCanvas, AFormPaintsWhereItsObjectsLie) {
    TQtCanvasFactory factory;
    TScopedCanvasFactory installed(&factory);
    TKPEngine engine;
    TKPPage *page = engine.Pages(0);
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(200);
    page->SetHeight(100);
    // 0xFFFF00 in 0x00BBGGRR order is cyan, qRgb(0, 255, 255).
    page->SetColor(0xFFFF00); // cyan
    auto *frame = page->AddFrame();
    frame->SetLeft(10);
    frame->SetTop(10);
    frame->SetWidth(40);
    frame->SetHeight(20);
    frame->SetBrushStyle(bsSolid);
    frame->SetBrushColor(0x0000FF);
    frame->SetPenWidth(2);
    auto *text = page->AddText();
    text->SetLeft(100);
    text->SetTop(50);
    text->SetText("Hello");
    text->SetFontHeight(-20);
    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        int s = zoom / 100;
        TQtRasterCanvas c(200 * s, 100 * s);
        page->PaintPage(c, {0, 0, 200 * s, 100 * s}, kpPaintView);
        QImage &img = c.FinishImage();
        EXPECT_EQ(img.pixel(5, 5), qRgb(0, 255, 255));
        EXPECT_TRUE(Dark(img, 10 * s, 10 * s));             // outer ring
        // A pen of width 2 is 2s pixels wide, so at s = 2 the innermost ring is column 23.
        EXPECT_TRUE(Dark(img, 10 * s + 2 * s - 1, 20 * s)); // innermost ring
        EXPECT_EQ(img.pixel(30 * s, 20 * s), qRgb(255, 0, 0));
        // The frame ends at 10 + 40 = 50, so (50s, 20s) already shows the page color.
        EXPECT_EQ(img.pixel(50 * s, 20 * s), qRgb(0, 255, 255));
        QRect ink;
        // Scanning starts at (95s, 45s) so the frame's ink is left out.
        for (int y = 45 * s; y < 100 * s; ++y)
            for (int x = 95 * s; x < 200 * s; ++x)
                if (Dark(img, x, y))
                    ink |= QRect(x, y, 1, 1);
        EXPECT_GE(ink.left(), 100 * s);
        EXPECT_GE(ink.top(), 50 * s);
        EXPECT_NEAR(ink.right(), 100 * s + text->Width() * s, 4 * s);
    }
    // 20 * 2.278 = 45.56, plus 2 gives about 47.6 pixels for "Hello".
    EXPECT_NEAR(text->Width(), 2 + 20 * (0.722 + 0.556 + 0.222 + 0.222 + 0.556), 2);
}

TEST(QtPictures, ImageReadersDecodeAndSurviveHostileData) {
    TPicture pic;
    // A 2 by 1 24-bit BMP: blue, red.
    std::string bmp("BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0"
                    "\0\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\0\xff\0\0",
                    62);
    pic.SetGraphic("TBitmap", bmp);
    TBitmap32 out;
    ASSERT_TRUE(QtDecodePicture(pic, out));
    EXPECT_EQ(out.Width(), 2);
    // Decoded pixels are read as 0xRRGGBB after masking out alpha.
    EXPECT_EQ(out.Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(out.Pixel(1, 0) & 0xFFFFFF, 0xFF0000u);

    // A truncated copy of the valid BMP, then short or filler-padded byte runs.
    std::string hostile[] = {bmp.substr(0, 40), std::string("BM") + std::string(100, '\xff'),
                             std::string("\xff\xd8\xff\xe0", 4) + std::string(50, '\0'),
                             "GIF89a\xff\xff\xff\xff", std::string(3, '\0')};
    TQtRasterCanvas c(50, 50);
    for (const auto &data : hostile) {
        // Each run is also tried under every other graphic class, so readers get data of the wrong
        // format too.
        for (const char *cls : {"TBitmap", "TJPEGImage", "TGIFImage", "TIcon"}) {
            pic.SetGraphic(cls, data);
            // The results are ignored; the test passes as long as decoding and drawing return
            // without crashing.
            QtDecodePicture(pic, out);
            DrawGraphicStretched(c, {0, 0, 50, 50}, pic);
        }
    }
}

TEST(QtCanvas, KeptShapesDrawAsPlainText) {
    CodePage::SetSystem("936");
    // The same texts drawn as plain text, from shapes kept for a screen, and as a printer
    // draws them (measured texts from their measure's shape, texts met again from the
    // shape kept the first time), over two pages that share what was kept: the pixels and
    // the measured widths must not differ.
    enum Mode { Plain, Screen, Printer };
    auto paint = [](Mode mode, std::vector<int> &widths) {
        TQtRasterCanvas page1(400, 300), page2(400, 300);
        for (TQtRasterCanvas *c : {&page1, &page2}) {
            // Screen keeps shaped text and widths, Printer keeps only widths, and Plain keeps
            // neither.
            c->SetKeepShapedText(mode == Screen);
            c->SetKeepTextWidths(mode != Plain);
        }
        // Page 2 shares page 1's cache, so its passes meet texts already kept on page 1.
        page2.SetTextCache(page1.TextCache());
        // Passes 0 and 1 draw on page 1 at y 0 and 150, and passes 2 and 3 on page 2, so each text
        // is met four times.
        for (int pass = 0; pass < 4; ++pass) {
            TQtRasterCanvas &c = pass < 2 ? page1 : page2;
            int y = pass % 2 * 150;
            TCanvasFont plain = Font("Arial", -15);
            TCanvasFont styled = Font("Times New Roman", 18);
            styled.Style =
                (1 << fsBold) | (1 << fsItalic) | (1 << fsUnderline) | (1 << fsStrikeOut);
            TCanvasFont cjk = Font(kSongTi, -16);
            c.Font = plain;
            c.SetTextAlign(taLeft | taTop);
            widths.push_back(c.TextWidth("Invoice No. 0042 AVAWAY "));
            c.TextOut(3, y + 2, "Invoice No. 0042 AVAWAY ");
            c.Font = styled;
            c.TextOut(7, y + 22, "Total due: 1,234.50");
            c.Font = cjk;
            widths.push_back(c.TextWidth(kZhongWen + " mixed " + kZhongWen + "123"));
            c.TextOut(5, y + 48, kZhongWen + " mixed " + kZhongWen + "123");
            // The extra of 3 applies to the next width and TextRect and is reset before "Fits
            // (j)".
            c.SetTextCharacterExtra(3);
            c.Font = plain;
            widths.push_back(c.TextWidth("Clipped long text"));
            c.TextRect({200, y + 2, 260, y + 20}, 200, y + 2, "Clipped long text");
            c.SetTextCharacterExtra(0);
            c.TextRect({200, y + 24, 300, y + 44}, 202, y + 26, "Fits (j)");
            // With right and baseline alignment, (390, y + 90) is the right end of the baseline.
            c.SetTextAlign(taRight | taBaseline);
            c.TextOut(390, y + 90, "12.50");
            // Stretches the advances by 1.25 for one text only.
            c.Font.AdvanceScale = 1.25;
            widths.push_back(c.TextWidth("Stretched 7"));
            c.TextOut(390, y + 110, "Stretched 7");
            c.Font.AdvanceScale = 1;
            c.SetTextAlign(taCenter | taBottom);
            c.TextOut(300, y + 120, kZhongWen);
            c.SetTextAlign(taLeft | taTop);
            widths.push_back(c.TextWidth("tab\there"));
            c.TextOut(200, y + 60, "tab\there");
            // Escapement stays 900 until the whole font is replaced by plain at the start of the
            // next pass.
            c.Font.Escapement = 900;
            c.TextOut(150, y + 140, "Up");
        }
        // Deep copies are returned so the images outlive the canvases that own them.
        QImage one = page1.FinishImage().copy(), two = page2.FinishImage().copy();
        QImage both(400, 600, QImage::Format_RGB32);
        QPainter p(&both);
        p.drawImage(0, 0, one);
        p.drawImage(0, 300, two);
        return both;
    };
    std::vector<int> plainWidths;
    QImage plain = paint(Plain, plainWidths);
    // An all-white picture would make the comparisons below pass trivially.
    EXPECT_FALSE(Ink(plain).isEmpty());
    for (Mode mode : {Screen, Printer}) {
        SCOPED_TRACE(mode);
        std::vector<int> widths;
        QImage kept = paint(mode, widths);
        // Five widths per pass over four passes give 20 entries, which must match exactly.
        EXPECT_EQ(widths, plainWidths);
        int differ = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                differ += kept.pixel(x, y) != plain.pixel(x, y);
        // Kept shapes must reproduce every pixel, with no tolerance.
        EXPECT_EQ(differ, 0);
    }
}

TEST(QtCanvas, WidthsFromShapesAreThePlainMeasure) {
    CodePage::SetSystem("936");
    // A printer measures a text from the shape it then draws: the width must be the plain
    // measure's for Latin, Chinese and mixed texts, blanks at either end, bold, italic and
    // character extra.
    const std::string texts[] = {"0",
                                 " lead",
                                 "trail  ",
                                 "AVAWAY fi fl ffi",
                                 "W.i.l.l",
                                 kZhongWen,
                                 kZhongWen + "12.50 " + kZhongWen,
                                 "NO00421216",
                                 "(x) [y] {z} 1,234.56-",
                                 "\xA3\xA8\xB5\xA5\xBC\xDB\xA3\xA9"};
    int checked = 0;
    for (const std::string &name : {std::string("Arial"), std::string("Times New Roman"), kSongTi})
        for (int height : {-11, -16, 23, -150})
            for (TFontStyles style : {0, (1 << fsBold), (1 << fsItalic)})
                for (int extra : {0, 3, -1}) {
                    // The printer canvas differs from plain only in not having
                    // SetKeepTextWidths(false) called.
                    TQtRasterCanvas plain(4, 4), printer(4, 4);
                    plain.SetKeepShapedText(false);
                    plain.SetKeepTextWidths(false);
                    printer.SetKeepShapedText(false);
                    for (TQtRasterCanvas *c : {&plain, &printer}) {
                        c->Font = Font(name, height);
                        c->Font.Style = style;
                        c->SetTextCharacterExtra(extra);
                    }
                    for (const std::string &t : texts) {
                        // ASSERT stops the test at the first mismatch, and the message names the
                        // text and the settings.
                        ASSERT_EQ(printer.TextWidth(t), plain.TextWidth(t))
                            << t << " " << name << " " << height << " " << int(style) << " "
                            << extra;
                        ++checked;
                    }
                }
    // 3 names * 4 heights * 3 styles * 3 extras * 10 texts = 1080 checks, which confirms no
    // combination was skipped.
    EXPECT_EQ(checked, 3 * 4 * 3 * 3 * 10);
}
