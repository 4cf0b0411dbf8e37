/*
 * Checks the exact bytes the PDF converter writes for small forms, read back through pdftest::Doc:
 * object numbers, dictionaries, the cross-reference table and inflated content streams. Most tests
 * build an engine, convert it with the fixed creation date of pdftest::Convert and compare a
 * page's content stream with kHead plus the expected operators. Design y is turned upside down on
 * a letter page 1056 pixels tall at 96 ppi, so a box with top t and height h is written at 1055 -
 * t - h. Other tests cover SaveFormFile, failed saves that keep the old file, and the fonts added
 * for multi-byte text.
 */
#include "PdfTestSupport.h"
#include "base/Errors.h"
#include "canvas/Canvas.h"
#include "kpclasses/FormFiles.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace pressel;
using pdftest::Doc;

namespace {

// Every content stream opens with a saved state and the scale 0.75, 72/96, so the operators after
// it are in design pixels of a 96 ppi form.
const std::string kHead = "q\r\n0.750 0 0 0.750 0 0 cm\r\n";

// The picture of a small BMP: top-left red, top-right green, bottom-left blue,
// bottom-right grey.
TPicture FourColours() {
    // SetPixel takes colours through PixelFromColor from TColor, red in the lowest byte, so
    // 0x0000FF is the red corner.
    TBitmap32 b(2, 2);
    b.SetPixel(0, 0, PixelFromColor(0x0000FF));
    b.SetPixel(1, 0, PixelFromColor(0x00FF00));
    b.SetPixel(0, 1, PixelFromColor(0xFF0000));
    b.SetPixel(1, 1, PixelFromColor(0x808080));
    TPicture p;
    p.SetGraphic("TBitmap", EncodeBmp(b, 24));
    return p;
}

// Object 8 is the first page's content when only the seven base fonts come before it; documents
// with the multi-byte font must pass 11.
std::string PageContent(TKPEngine &e, int contentObject = 8) {
    return Doc(pdftest::Convert(e)).Stream(contentObject);
}

// The frame's box is 100 by 50 at (10, 20), written as 10 985 100 50 re since 1055 - 20 - 50 =
// 985.
TKPFrame *Frame(TKPPage *p, TkpFrameType type) {
    TKPFrame *f = p->AddFrame();
    f->SetFrameType(type);
    f->SetLeft(10);
    f->SetTop(20);
    f->SetWidth(100);
    f->SetHeight(50);
    return f;
}

} // namespace

// An empty letter form gives twelve objects: fonts 1 to 7, content 8, page 9, tree 10, catalog 11,
// information 12; the table has 13 entries with free entry 0, and object 1 begins at byte 12,
// right after the 10-byte version line and a blank line.
TEST(PdfWriter, EmptyLetterFormLayout) {
    TKPEngine e;
    Doc d(pdftest::Convert(e));
    ASSERT_EQ(d.Count(), 12);
    EXPECT_TRUE(d.bytes.starts_with("%PDF-1.2\r\n\r\n1 0 obj\r\n"));
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(d.Object(n).substr(0, std::to_string(n).size() + 8),
                  std::to_string(n) + " 0 obj\r\n");
    // F21 is bold Helvetica, a Type1 base font in WinAnsiEncoding with no font file embedded.
    EXPECT_EQ(d.Object(6), "6 0 obj\r\n<<\r\n/Type /Font /Subtype /Type1 /Name /F21 /BaseFont "
                           "/Helvetica-Bold\r\n/Encoding /WinAnsiEncoding >>\r\nendobj\r\n");
    // Even an empty page has a bare S before its closing Q, where the line group is stroked.
    EXPECT_EQ(d.Stream(8), kHead + "S\r\nQ\r\n");
    // The parent number is written with at least four digits, 0010;
    // ParentsOfLargeDocumentsKeepAllTheirDigits checks that a fifth is kept.
    EXPECT_EQ(d.Object(9), "9 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 0010 0 R\r\n/Resources <<\r\n"
                           "  /ProcSet [/PDF /Text]\r\n"
                           "  /Font << /F1 1 0 R /F2 2 0 R /F3 3 0 R /F4 4 0 R /F11 5 0 R "
                           "/F21 6 0 R /F31 7 0 R >>\r\n>>\r\n/MediaBox [ 0 0 612 792 ]\r\n"
                           "/Contents 8 0 R\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(d.Object(10), "10 0 obj\r\n<<\r\n/Type /Pages\r\n/Count 1\r\n/Kids [ 9 0 R ]\r\n"
                            ">>\r\nendobj\r\n");
    EXPECT_EQ(d.Object(11),
              "11 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 10 0 R\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(d.Object(12), "12 0 obj\r\n<<\r\n/CreationDate (D:20240101120000+08'00')\r\n"
                            "/Creator (Pressel)\r\n/Producer (Pressel)\r\n>>\r\nendobj\r\n");
    // x is where the table starts; its first entry after the free one gives object 1 at offset 12,
    // and the trailer must repeat x after startxref.
    size_t x = d.bytes.find("xref\r\n");
    EXPECT_EQ(d.bytes.substr(x, 42), "xref\r\n0 13\r\n0000000000 65535 f\r\n0000000012");
    size_t t = d.bytes.find("trailer");
    EXPECT_EQ(d.bytes.substr(t),
              "trailer\r\n<<\r\n/Size 13\r\n/Root 11 0 R\r\n/Info 12 0 R\r\n>>\r\n"
              "startxref\r\n" +
                  std::to_string(x) + "\r\n%%EOF");
}

// The parentheses of Author are escaped, a cleared Creator is left out, and the keys come in the
// order Author, CreationDate, Producer, Title, Subject; each comment line becomes a % line right
// after the version line.
TEST(PdfWriter, InformationAndCommentsAreWritten) {
    TKPEngine e;
    TKP6toPDFConverter c;
    c.TimeZoneSuffix = "Z";
    c.CreationDate = 45292.0;
    c.Author = "A(1)";
    c.Title = "T";
    c.Subject = "S";
    c.Creator.clear();
    c.CommentLines = {"first", "second"};
    c.Convert(&e);
    Doc d(c.SaveToString());
    EXPECT_TRUE(d.bytes.starts_with("%PDF-1.2\r\n%first\r\n%second\r\n\r\n1 0 obj"));
    EXPECT_EQ(d.Object(12), "12 0 obj\r\n<<\r\n/Author (A\\(1\\))\r\n/CreationDate "
                            "(D:20240101000000Z)\r\n/Producer (Pressel)\r\n/Title (T)\r\n"
                            "/Subject (S)\r\n>>\r\nendobj\r\n");
}

TEST(PdfWriter, InformationBeyondAsciiIsWrittenAsUnicode) {
    TKPEngine e;
    TKP6toPDFConverter c;
    c.Title = "\xCC\xD7\xB1\xED\xB4\xF2\xD3\xA1 1"; // 套表打印 in code page 936
    c.Convert(&e);
    Doc d(c.SaveToString());
    // A title with bytes beyond ASCII is converted from the system code page and written as a
    // UTF-16 hex string led by the byte order mark FEFF.
    EXPECT_NE(d.Object(12).find("/Title <FEFF595788686253537000200031>"), std::string::npos)
        << d.Object(12);
}

TEST(PdfWriter, MediaBoxFollowsThePageSizeAtTheFormResolution) {
    struct {
        TkpPaperSize paper;
        TkpOrientation orientation;
        int ppi;
        const char *box;
    } cases[] = {
        {kpLetter, kpPortrait, 96, "/MediaBox [ 0 0 612 792 ]"},
        {kpLegal, kpPortrait, 96, "/MediaBox [ 0 0 612 1008 ]"},
        {kpLetter, kpLandscape, 96, "/MediaBox [ 0 0 792 612 ]"},
        {kpLetter, kpPortrait, 120, "/MediaBox [ 0 0 612 792 ]"},
    };
    // The box comes from the paper in points, not from the resolution: 120 ppi still gives 612 by
    // 792, and landscape swaps the two sides.
    for (auto &c : cases) {
        TKPEngine e;
        e.Form()->SetPixelsPerInch(c.ppi);
        e.Pages(0)->SetPaperSize(c.paper);
        e.Pages(0)->SetOrientation(c.orientation);
        EXPECT_NE(Doc(pdftest::Convert(e)).Object(9).find(c.box), std::string::npos) << c.box;
    }
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->SetPaperSize(kpA4);
    // Width and Height are design pixels at 96 ppi; three quarters of them, truncated by integer
    // division, are the points the box must show.
    int w = p->Width() * 3 / 4, h = p->Height() * 3 / 4;
    EXPECT_NEAR(w, 595, 1);
    EXPECT_NEAR(h, 842, 1);
    std::string box = "/MediaBox [ 0 0 " + std::to_string(w) + " " + std::to_string(h) + " ]";
    EXPECT_NE(Doc(pdftest::Convert(e)).Object(9).find(box), std::string::npos);
}

TEST(PdfWriter, FramesOfEachShape) {
    struct {
        TkpFrameType type;
        TBrushStyle brush;
        TPenStyle pen;
        TColor penColor;
        std::string ops;
    } cases[] = {
        {kpSquare, bsSolid, psSolid, 0xFF0000,
         "0.000 0.000 1.000 RG\r\n1.000 0.000 0.000 rg\r\n2 w\r\n[] 0 d\r\n"
         "10 985 100 50 re\r\nB\r\n"},
        {kpSquare, bsClear, psClear, clBlack, "0.000 G\r\n2 w\r\n10 985 100 50 re\r\nS\r\n"},
        {kpRound, bsClear, psDashDot, clBlack,
         "0.000 G\r\n2 w\r\n[24 8] 0 d\r\n10 1025 m\r\n10 1035 20 1035 v\r\n100 1035 l\r\n"
         "110 1035 110 1025 v\r\n110 995 l\r\n110 985 100 985 v\r\n20 985 l\r\n"
         "10 985 10 995 v\r\ns\r\n"},
        {kpEllipse, bsCross, psDot, clBlack,
         "0.000 G\r\n2 w\r\n10 1010 m\r\n10 1035 60 1035 v\r\n110 1035 110 1010 v\r\n"
         "110 985 60 985 v\r\n10 985 10 1010 v\r\nb\r\n"},
    };
    // Corner 20 makes a radius of 10: with the top at 1035 and the bottom at 985 the round path
    // starts at 10 1025 and turns each corner with one v curve. A solid brush fills with B and the
    // brush colour, a clear one only strokes, cross closes with b; psDashDot writes [24 8],
    // psSolid [], and psClear and psDot no dash.
    for (auto &c : cases) {
        TKPEngine e;
        TKPFrame *f = Frame(e.Pages(0), c.type);
        f->SetCorner(20);
        f->SetBrushStyle(c.brush);
        f->SetBrushColor(0x0000FF);
        f->SetPenStyle(c.pen);
        f->SetPenColor(c.penColor);
        // Pen colour 0xFF0000 is blue, hence 0.000 0.000 1.000 RG in the first case, while the
        // brush 0x0000FF fills red.
        f->SetPenWidth(2);
        EXPECT_EQ(PageContent(e), kHead + c.ops + "S\r\nQ\r\n") << int(c.type);
    }
}

TEST(PdfWriter, LinesAreStrokedInRunsOfTheSamePen) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    auto add = [&](int x1, int y1, int x2, int y2, TColor color, TPenStyle style) {
        TKPLine *l = p->AddLine();
        l->SetX1(x1);
        l->SetY1(y1);
        l->SetX2(x2);
        l->SetY2(y2);
        l->SetPenColor(color);
        l->SetPenStyle(style);
        l->SetPenWidth(1);
    };
    add(37, 10, 100, 10, clBlack, psSolid);
    add(40, 20, 40, 200, clBlack, psSolid);
    add(-37, 5, 0, 0, 0x0000FF, psDashDot);
    // Lines with the same colour, style and width join one path stroked once; a new pen writes its
    // colour and dash before its run. The dash phase is the first x1 modulo 32, the length of the
    // 24 8 pattern: 37 gives 5, -37 gives -5. y flips as for boxes, 1055 - 10 = 1045.
    EXPECT_EQ(PageContent(e), kHead + "0.000 G\r\n1 w\r\n[] 5 d\r\n37 1045 m\r\n100 1045 l\r\n"
                                      "40 1035 m\r\n40 855 l\r\n"
                                      "s\r\n1.000 0.000 0.000 RG\r\n[24 8] -5 d\r\n"
                                      "-37 1050 m\r\n0 1055 l\r\nS\r\nQ\r\n");
}

TEST(PdfWriter, TextsAndFieldsChooseTheirBaseFont) {
    struct {
        const char *name;
        TFontStyles style;
        const char *font;
    } cases[] = {
        {"Arial", 0, "/F2 "},
        {"Arial", 1 << fsBold, "/F21 "},
        {"Courier New", (1 << fsBold) | (1 << fsItalic), "/F11 "},
        {"courier", 0, "/F1 "},
        {"Times New Roman", 1 << fsItalic, "/F3 "},
        {"Times New Roman", 1 << fsBold, "/F31 "},
        {"\xCB\xCE\xCC\xE5", 0, "/F2 "}, // a Chinese face falls back to Helvetica
        {"Symbol", 1 << fsBold, "/F4 "},
    };
    for (auto &c : cases) {
        TKPEngine e;
        TKPText *t = e.Pages(0)->AddText();
        t->SetFontName(c.name);
        t->SetFontStyle(c.style);
        t->SetFontHeight(-11);
        TKPField *f = e.Pages(0)->AddField();
        f->SetFontName(c.name);
        f->SetFontStyle(c.style);
        f->SetFontHeight(-11);
        std::string s = PageContent(e);
        // FontHeight -11 pixels is 8.25 points at 96 ppi, written as size 8; the font must be
        // named twice, once for the text and once for the field, so both kinds map the face alike.
        std::string tf = std::string(c.font) + "8 Tf";
        size_t first = s.find(tf);
        EXPECT_NE(first, std::string::npos) << c.name << "\n" << s;
        EXPECT_NE(s.find(tf, first + 1), std::string::npos) << c.name;
    }
}

TEST(PdfWriter, TextPlacementAndRotation) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->SetAutosize(false);
    t->SetLeft(30);
    t->SetTop(40);
    t->SetFontHeight(-11);
    t->SetFontColor(0x808080);
    t->SetText("Hi (x)\r\n2");
    TKPText *r = e.Pages(0)->AddText();
    r->SetLeft(30);
    r->SetTop(40);
    r->SetFontSize(10);
    r->SetAngle(90);
    r->SetText("R");
    // The first baseline is 1055 - 40 - 11 = 1004, and the 1.333 matrix undoes kHead's 0.75 so the
    // size is in points; CR and LF stay escaped inside one Tj. The turned text rotates the matrix
    // but its origin still moves down by its font height, 13 pixels for 10 points: 1055 - 40 - 13
    // = 1002.
    EXPECT_EQ(PageContent(e), kHead +
                                  "S\r\n"
                                  "BT\r\n0.502 g\r\n/F2 8 Tf\r\n1.333 0 0 1.333 30 1004 Tm\r\n"
                                  "(Hi \\(x\\)\\r\\n2) Tj\r\nET\r\n"
                                  "BT\r\n0.000 g\r\n/F2 10 Tf\r\n"
                                  "0.000 1.333 -1.333 0.000 30 1002 Tm\r\n(R) Tj\r\nET\r\nQ\r\n");
}

TEST(PdfWriter, FieldsAreClippedAndMemosWrittenLineByLine) {
    struct {
        TkpFieldformat format;
        bool autosize;
        std::string data, ops;
    } cases[] = {
        {kpText, false, "a(b)c\\d",
         "50 974 200 20 re\r\nW*\r\nn\r\nBT\r\n0.000 g\r\n/F2 8 Tf\r\n"
         "1.333 0 0 1.333 50 984 Tm\r\n(a\\(b\\)c\\\\d) Tj\r\nET\r\n"},
        {kpText, true, "x",
         "50 974 765 20 re\r\nW*\r\nn\r\nBT\r\n0.000 g\r\n/F2 8 Tf\r\n"
         "1.333 0 0 1.333 50 984 Tm\r\n(x) Tj\r\nET\r\n"},
        {kpMemo, false, "l1\r\nl2\nl3",
         "50 974 200 20 re\r\nW*\r\nn\r\nBT\r\n0.000 g\r\n/F2 8 Tf\r\n"
         "1.333 0 0 1.333 50 983 Tm\r\n(l1) Tj\r\n1.333 0 0 1.333 50 972 Tm\r\n(l2) Tj\r\n"
         "1.333 0 0 1.333 50 961 Tm\r\n(l3) Tj\r\nET\r\n"},
    };
    // The expected clips are those of an unmeasured autosize field: no measuring canvas,
    // whatever factory an earlier test of this program installed.
    TScopedCanvasFactory noFactory(nullptr);
    // Each field is clipped with W* and n inside its own q and Q, the clip starting at y 974. A
    // one-line baseline is 1055 - 60 - 11 = 984; a memo's first line is 983 and each further one
    // 11 lower, CRLF and bare LF both ending a line. Autosize widens the clip to 765, reaching 50
    // + 765 = 815.
    for (auto &c : cases) {
        TKPEngine e;
        TKPField *f = e.Pages(0)->AddField();
        f->SetFormat(c.format);
        f->SetLeft(50);
        f->SetTop(60);
        f->SetWidth(200);
        f->SetHeight(20);
        f->SetFontName("Arial");
        f->SetFontHeight(-11);
        f->SetAutosize(c.autosize);
        f->SetData(c.data);
        EXPECT_EQ(PageContent(e), kHead + "S\r\nq\r\n" + c.ops + "Q\r\nQ\r\n") << c.data;
    }
}

TEST(PdfWriter, KindsAreWrittenGroupByGroup) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->AddField()->SetData("FIELD");
    p->AddText()->SetText("TEXT");
    p->AddLogo()->SetPicture(FourColours());
    p->AddLine();
    Frame(p, kpSquare);
    p->AddButton(); // not written
    // Objects come out grouped as frames, lines, pictures, texts and fields whatever order they
    // were added in; the button leaves no trace.
    std::string s = PageContent(e);
    size_t frame = s.find(" re\r\nS\r\n"), line = s.find(" l\r\nS\r\n"), pic = s.find(" Do"),
           text = s.find("(TEXT)"), field = s.find("(FIELD)");
    EXPECT_LT(frame, line);
    EXPECT_LT(line, pic);
    EXPECT_LT(pic, text);
    EXPECT_LT(text, field);
    EXPECT_NE(field, std::string::npos);
    EXPECT_EQ(s.find("Button"), std::string::npos);
}

TEST(PdfWriter, PicturesBecomeNumberedRgbImages) {
    TKPEngine e;
    TKPPage *p1 = e.Pages(0);
    TKPLogo *a = p1->AddLogo();
    a->SetLeft(10);
    a->SetTop(20);
    a->SetWidth(100);
    a->SetHeight(50);
    a->SetPicture(FourColours());
    p1->AddLogo(); // no graphic: an image object, but nothing placed
    TKPPage *p2 = e.AddPage();
    TKPLogo *b = p2->AddLogo();
    b->SetAutosize(true);
    b->SetPicture(FourColours());
    Doc d(pdftest::Convert(e));
    // fonts 1-7; page 1: content 8, images 9 and 10, page 11; page 2: 12, 13, 14; tree 15.
    ASSERT_EQ(d.Count(), 17);
    // The unit image square is scaled to the 100 by 50 box with its bottom at 1055 - 20 - 50 =
    // 985.
    EXPECT_EQ(d.Stream(8), kHead + "S\r\nq\r\n100 0 0 50 10 985 cm\r\n/Im1 Do\r\nQ\r\nQ\r\n");
    EXPECT_NE(d.Object(11).find("  /ProcSet [/PDF /Text /ImageC]\r\n"
                                "  /XObject << /Im1 9 0 R /Im2 10 0 R >>\r\n"),
              std::string::npos);
    EXPECT_NE(d.Object(11).find("/Parent 0015 0 R"), std::string::npos);
    // Image names count on across pages, Im3 on page 2, while each page lists only its own images.
    EXPECT_NE(d.Object(14).find("/XObject << /Im3 13 0 R >>"), std::string::npos);
    EXPECT_NE(d.Object(15).find("/Kids [ 11 0 R 14 0 R ]"), std::string::npos);
    // The autosize logo keeps the picture's 2 by 2 size at (0, 0): 1055 - 2 = 1053.
    EXPECT_NE(d.Stream(12).find("2 0 0 2 0 1053 cm\r\n/Im3 Do"), std::string::npos);

    EXPECT_NE(d.Object(9).find("/Name /Im1\r\n/Width 100\r\n/Height 50\r\n/BitsPerComponent 8\r\n"
                               "/ColorSpace /DeviceRGB\r\n/Filter /FlateDecode\r\n/Length "),
              std::string::npos);
    // The picture is resampled to the box's 100 by 50 pixels of three bytes each, rows from the
    // top; px indexes it by column and row.
    std::string rgb = d.Stream(9);
    ASSERT_EQ(rgb.size(), 100u * 50 * 3);
    auto px = [&](int x, int y) { return rgb.substr((size_t(y) * 100 + x) * 3, 3); };
    EXPECT_EQ(px(0, 0), std::string("\xFF\x00\x00", 3)); // top row first
    EXPECT_EQ(px(99, 0), std::string("\x00\xFF\x00", 3));
    EXPECT_EQ(px(0, 49), std::string("\x00\x00\xFF", 3));
    EXPECT_EQ(px(50, 25), std::string("\x80\x80\x80", 3)); // stretched by plain copies
    // A logo with no graphic still gets an image of one white pixel.
    EXPECT_NE(d.Object(10).find("/Width 1\r\n/Height 1\r\n"), std::string::npos);
    EXPECT_EQ(d.Stream(10), "\xFF\xFF\xFF");
    EXPECT_EQ(d.Stream(13).size(), 2u * 2 * 3);
}

TEST(PdfWriter, ParentsOfLargeDocumentsKeepAllTheirDigits) {
    TKPEngine e;
    for (int i = 1; i < 5000; ++i)
        e.AddPage();
    Doc d(pdftest::Convert(e));
    // 7 fonts + 2 objects per page: the page tree is object 10008.
    ASSERT_EQ(d.Count(), 10010);
    EXPECT_NE(d.Object(9).find("/Parent 10008 0 R"), std::string::npos);
    EXPECT_NE(d.Object(10008).find("/Count 5000"), std::string::npos);
}

TEST(PdfWriter, ConverterWritesOnceAndOnlyAfterConvert) {
    auto dir = pdftest::TempDir();
    std::string f = (dir / "a.pdf").string();
    TKP6toPDFConverter c;
    // SaveToFile writes only after Convert of a real engine, and only once: before Convert, after
    // Convert(nullptr) and after a completed save it leaves the path alone.
    c.SaveToFile(f); // before Convert
    EXPECT_FALSE(std::filesystem::exists(f));
    c.Convert(nullptr);
    c.SaveToFile(f);
    EXPECT_FALSE(std::filesystem::exists(f));
    TKPEngine e;
    c.Convert(&e);
    c.SaveToFile(f);
    EXPECT_TRUE(std::filesystem::exists(f));
    std::filesystem::remove(f);
    c.SaveToFile(f); // the document was finished
    EXPECT_FALSE(std::filesystem::exists(f));
    std::filesystem::remove_all(dir);
}

TEST(PdfWriter, BadInputFailsAndLeavesTheTargetAlone) {
    auto dir = pdftest::TempDir();
    std::string f = (dir / "out.pdf").string();
    struct {
        const char *what;
        std::function<void(TKPEngine &)> spoil;
        const char *message;
    } cases[] = {
        {"undecodable picture",
         [](TKPEngine &e) {
             TPicture pic;
             pic.SetGraphic("TJPEGImage", std::string("\xFF\xD8\xFF\xC0garbage", 10));
             e.AddPage()->AddLogo()->SetPicture(pic);
         },
         "Invalid picture data"},
        {"page width 0",
         [](TKPEngine &e) {
             TKPPage *p = e.AddPage();
             p->SetPaperSize(kpCustomPaper);
             p->SetWidth(0);
         },
         "Page width is zero"},
        {"no pages", [](TKPEngine &e) { e.Pages(0)->Release(); }, "Maximum pages not set!"},
    };
    for (auto &c : cases) {
        // Each case starts from a file holding old and a form with one text, spoils it, and
        // expects SaveFormFile to throw EKPError with the given message while the file keeps its
        // old bytes.
        WriteFileAtomic(f, "old");
        TKPEngine e;
        e.Pages(0)->AddText();
        c.spoil(e);
        try {
            SaveFormFile(e, f);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EKPError &x) {
            EXPECT_STREQ(x.what(), c.message) << c.what;
        }
        EXPECT_EQ(ReadFileBytes(f), "old") << c.what;
    }
    // Only out.pdf may remain, so no temporary file from the failed saves is left beside the
    // target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "temporary left";

    TKPEngine e;
    // A missing directory is reported as a std::exception whose text joins the path and the
    // system's error message.
    std::string bad = (dir / "no" / "such.pdf").string();
    try {
        SaveFormFile(e, bad);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &x) {
        EXPECT_EQ(std::string(x.what()),
                  "Cannot create file " + bad + ": No such file or directory");
    }
    std::filesystem::remove_all(dir);
}

TEST(PdfWriter, SaveFormFileWritesPdfByExtension) {
    auto dir = pdftest::TempDir();
    // The upper-case .PDF still selects the PDF writer; SaveFormFile returns 0 and the file has
    // the twelve-object one-page layout.
    std::string f = (dir / "Form.PDF").string();
    TKPEngine e;
    e.Pages(0)->AddText()->SetText("hello");
    EXPECT_EQ(SaveFormFile(e, f), 0);
    Doc d(ReadFileBytes(f));
    EXPECT_EQ(d.Count(), 12);
    EXPECT_NE(d.Stream(8).find("(hello) Tj"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(PdfWriter, HugePictureBoxesAreSampledIntoABoundedImage) {
    TKPEngine e;
    TKPLogo *l = e.Pages(0)->AddLogo();
    l->SetWidth(40000);
    l->SetHeight(10000);
    TBitmap32 one(1, 1, PixelFromColor(0x0000FF));
    TPicture p;
    p.SetGraphic("TBitmap", EncodeBmp(one, 24));
    l->SetPicture(p);
    TKP6toPDFConverter c;
    // The cap shrinks both sides of the 40000 by 10000 box by the same factor 100, to 400 by 100 =
    // 40000 pixels, while the placement matrix still spans the whole box, bottom at 1055 - 10000 =
    // -8945.
    c.MaxImagePixels = 40000;
    c.Convert(&e);
    Doc d(c.SaveToString());
    EXPECT_NE(d.Object(9).find("/Width 400\r\n/Height 100\r\n"), std::string::npos);
    EXPECT_EQ(d.Stream(9).size(), 400u * 100 * 3);
    EXPECT_NE(d.Stream(8).find("40000 0 0 10000 0 -8945 cm"), std::string::npos);
}

namespace {

// Sets the system code page for one test and puts the default back afterwards.
struct CodePageScope {
    explicit CodePageScope(const std::string &cp) { CodePage::SetSystem(cp); }
    // Runs even when an assertion ends the test early, so later tests find code page 936 again.
    ~CodePageScope() { CodePage::SetSystem("936"); }
    // A UTF-8 literal in the code page in force.
    static std::string Bytes(const char *utf8) { return CodePage::System().FromUtf8(utf8); }
};

} // namespace

TEST(PdfWriter, MultiByteRunsAreWrittenInTheChineseFont) {
    for (const char *cp : {"936", "65001"}) {
        CodePageScope scope(cp);
        TKPEngine e;
        TKPText *t = e.Pages(0)->AddText();
        t->SetFontName("Arial");
        t->SetAutosize(false);
        t->SetLeft(30);
        t->SetTop(40);
        t->SetFontHeight(-11);
        t->SetText(CodePageScope::Bytes("订单NO.123 张三"));
        TKPField *f = e.Pages(0)->AddField();
        f->SetFontName("Arial");
        f->SetFormat(kpMemo);
        f->SetAutosize(false);
        f->SetLeft(50);
        f->SetTop(60);
        f->SetWidth(200);
        f->SetHeight(40);
        f->SetFontHeight(-11);
        f->SetData(CodePageScope::Bytes("张三\r\nNO.1\r\n中文"));
        // Both code pages must give the same stream: each wide run is written as the hex string
        // PdfHexUtf16 gives for it, so no code-page bytes reach the file. Each BT first selects F2
        // and switches to F5 when the first run is wide; a memo line's Tm comes before the Tf of
        // its first run.
        Doc d(pdftest::Convert(e));
        // fonts 1-7, the Chinese font 8-10, content 11, page 12, tree 13.
        ASSERT_EQ(d.Count(), 15) << cp;
        // The Type0 font over the CID font 9 and its descriptor 10 comes right after the seven
        // base fonts, pushing content, page, tree, catalog and information up by three.
        EXPECT_EQ(d.Object(8), "8 0 obj\r\n<<\r\n/Type /Font /Subtype /Type0 "
                               "/BaseFont /STSong-Light-UniGB-UTF16-H\r\n/Encoding /UniGB-UTF16-H "
                               "/DescendantFonts [ 9 0 R ] >>\r\nendobj\r\n");
        EXPECT_EQ(d.Object(9), "9 0 obj\r\n<<\r\n/Type /Font /Subtype /CIDFontType0 "
                               "/BaseFont /STSong-Light\r\n/CIDSystemInfo << /Registry (Adobe) "
                               "/Ordering (GB1) /Supplement 4 >>\r\n/FontDescriptor 10 0 R "
                               "/DW 1000 >>\r\nendobj\r\n");
        EXPECT_NE(d.Object(10).find("/Type /FontDescriptor /FontName /STSong-Light"),
                  std::string::npos);
        EXPECT_NE(d.Object(12).find("/Parent 0013 0 R\r\n"), std::string::npos);
        // The multi-byte font is named F5, listed after the base fonts.
        EXPECT_NE(d.Object(12).find("/F31 7 0 R /F5 8 0 R >>\r\n"), std::string::npos);
        EXPECT_NE(d.Object(12).find("/Contents 11 0 R"), std::string::npos);
        EXPECT_NE(d.Object(13).find("/Kids [ 12 0 R ]"), std::string::npos);
        EXPECT_NE(d.bytes.find("/Root 14 0 R\r\n/Info 15 0 R"), std::string::npos);
        // The font changes only where the run kind changes, also across memo lines.
        EXPECT_EQ(d.Stream(11), kHead +
                                    "S\r\n"
                                    "BT\r\n0.000 g\r\n/F2 8 Tf\r\n1.333 0 0 1.333 30 1004 Tm\r\n"
                                    "/F5 8 Tf\r\n<8BA25355> Tj\r\n/F2 8 Tf\r\n(NO.123 ) Tj\r\n"
                                    "/F5 8 Tf\r\n<5F204E09> Tj\r\nET\r\n"
                                    "q\r\n50 954 200 40 re\r\nW*\r\nn\r\n"
                                    "BT\r\n0.000 g\r\n/F2 8 Tf\r\n1.333 0 0 1.333 50 983 Tm\r\n"
                                    "/F5 8 Tf\r\n<5F204E09> Tj\r\n"
                                    "1.333 0 0 1.333 50 972 Tm\r\n/F2 8 Tf\r\n(NO.1) Tj\r\n"
                                    "1.333 0 0 1.333 50 961 Tm\r\n/F5 8 Tf\r\n<4E2D6587> Tj\r\n"
                                    "ET\r\nQ\r\nQ\r\n")
            << cp;
    }
}

TEST(PdfWriter, ChineseFontIsWrittenOnlyForDocumentsThatNeedIt) {
    CodePageScope scope("936");
    {
        // High single-byte characters and a Chinese font name need no Chinese font.
        TKPEngine e;
        TKPText *t = e.Pages(0)->AddText();
        // A lone 0x80 and a lead byte left at the end stay in narrow runs, as in the PdfTextRuns
        // cases, and the font name plays no part, so the twelve-object layout is kept and the
        // bytes go out in a literal string.
        t->SetText("\x80 a\xD5");
        t->SetFontName("\xCB\xCE\xCC\xE5");
        e.Pages(0)->AddField()->SetData("x\xFF");
        Doc d(pdftest::Convert(e));
        EXPECT_EQ(d.Count(), 12);
        EXPECT_EQ(d.bytes.find("STSong"), std::string::npos);
        EXPECT_NE(d.Stream(8).find("(\x80 a\xD5) Tj"), std::string::npos);
    }
    // Chinese on the last page only: every page names the font, all numbers move by three.
    TKPEngine e;
    e.Pages(0)->AddLogo()->SetPicture(FourColours());
    TKPField *f = e.AddPage()->AddField();
    f->SetFormat(kpMemo);
    f->SetData("a\r\n\xD6\xD0");
    Doc d(pdftest::Convert(e));
    // fonts 1-10; page 1: content 11, image 12, page 13; page 2: 14, 15; tree 16.
    ASSERT_EQ(d.Count(), 18);
    // Page 1 has only a picture, yet its resources list F5.
    EXPECT_NE(d.Object(13).find("/F5 8 0 R"), std::string::npos);
    EXPECT_NE(d.Object(13).find("/XObject << /Im1 12 0 R >>"), std::string::npos);
    EXPECT_NE(d.Object(13).find("/Parent 0016 0 R"), std::string::npos);
    EXPECT_NE(d.Object(15).find("/Contents 14 0 R"), std::string::npos);
    EXPECT_NE(d.Object(16).find("/Kids [ 13 0 R 15 0 R ]"), std::string::npos);
    std::string content = d.Stream(14);
    // The memo's narrow first line comes before the wide second, whose run is the last before ET.
    size_t a = content.find("(a) Tj\r\n"), zh = content.find(" Tf\r\n<4E2D> Tj\r\nET");
    EXPECT_LT(a, zh) << content;
    EXPECT_NE(zh, std::string::npos) << content;
}
