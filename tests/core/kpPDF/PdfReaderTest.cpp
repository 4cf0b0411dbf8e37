// What the PDF writer produces, read by real readers: qpdf checks the structure, poppler
// renders the pages and finds the texts where the design put them.
#include "PdfTestSupport.h"
#include "kpclasses/FormFiles.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

using namespace pressel;
using pdftest::RunTool;

namespace {

// Expands to an unbraced if, so it must stand as a whole statement at the top of a test body;
// GTEST_SKIP returns from the body, which then counts as skipped rather than failed when command
// -v cannot find the tool.
#define REQUIRE_TOOL(name)                                                                         \
    if (!pdftest::HaveTool(name))                                                                  \
    GTEST_SKIP() << name " is not installed (scripts/setup.sh installs it)"

// Encodes a w by h bitmap of one colour as a 24-bit BMP and sets it as the picture's TBitmap
// graphic, ready for a logo.
TPicture Solid(int w, int h, TColor color) {
    TBitmap32 b(w, h, PixelFromColor(color));
    TPicture p;
    p.SetGraphic("TBitmap", EncodeBmp(b, 24));
    return p;
}

void Box(TKPObject *o, int l, int t, int w, int h) {
    o->SetLeft(l);
    o->SetTop(t);
    o->SetWidth(w);
    o->SetHeight(h);
}

// A form that uses every kind of object and operator the writer has, on pages of several
// sizes.
void BuildRichForm(TKPEngine &e) {
    // Page 1 holds the three frame types with solid, clear and cross brushes, four lines of which
    // the first starts at x -5, left of the page, a picture logo beside an empty one, a default
    // barcode, a text whose parentheses and backslash need escaping, a text turned by 30 degrees,
    // a two-line memo and an autosize field. Page 2 is A4 landscape with one text; page 3 is a 600
    // by 300 custom page with no objects.
    TKPPage *p = e.Pages(0);
    for (int t = 0; t < 3; ++t) {
        TKPFrame *f = p->AddFrame();
        f->SetFrameType(TkpFrameType(t));
        f->SetCorner(16);
        f->SetBrushStyle(TBrushStyle(t == 0 ? bsSolid : t == 1 ? bsClear : bsCross));
        f->SetPenStyle(t == 2 ? psDashDot : psSolid);
        Box(f, 20 + 120 * t, 20, 100, 60);
    }
    const TPenStyle styles[] = {psSolid, psSolid, psDashDot, psDot};
    for (int i = 0; i < 4; ++i) {
        TKPLine *l = p->AddLine();
        l->SetPenStyle(styles[i]);
        // TColor keeps red in its lowest byte, so 0x0000FF draws the last line red.
        l->SetPenColor(i == 3 ? 0x0000FF : clBlack);
        l->SetX1(-5 + 50 * i);
        l->SetY1(100);
        l->SetX2(40 + 50 * i);
        l->SetY2(140);
    }
    Box(p->AddLogo(), 400, 20, 80, 40);
    p->Logos(0)->SetPicture(Solid(4, 2, 0x00FF00));
    p->AddLogo(); // empty
    TKPBarCode *bc = p->AddBarCode();
    bc->SetLeft(400);
    bc->SetTop(100);
    TKPText *t = p->AddText();
    t->SetText("Rich (text) \\ here");
    t->SetLeft(20);
    t->SetTop(200);
    TKPText *r = p->AddText();
    r->SetText("Turned");
    r->SetAngle(30);
    Box(r, 300, 300, 50, 20);
    TKPField *f = p->AddField();
    f->SetFormat(kpMemo);
    f->SetData("memo one\r\nmemo two");
    Box(f, 20, 400, 200, 40);
    TKPField *g = p->AddField();
    g->SetAutosize(true);
    g->SetData("auto");
    Box(g, 20, 500, 50, 20);

    TKPPage *a4 = e.AddPage();
    a4->SetPaperSize(kpA4);
    a4->SetOrientation(kpLandscape);
    a4->AddText()->SetText("Second page");
    TKPPage *custom = e.AddPage();
    custom->SetPaperSize(kpCustomPaper);
    custom->SetWidth(600);
    custom->SetHeight(300);
}

// Saving goes through SaveFormFile, which picks the PDF writer by the .pdf extension, so the
// readers see the same file a user's save would give.
std::string WritePdf(TKPEngine &e, const std::filesystem::path &dir) {
    std::string f = (dir / "form.pdf").string();
    SaveFormFile(e, f);
    return f;
}

// A rendered page as a binary PPM, with its pixels addressable.
struct Ppm {
    int w = 0, h = 0;
    std::string px;
    // Stream extraction reads the header, then in.get() swallows the one whitespace byte after the
    // maximum value so that tellg points at the first pixel; the size check holds only with one
    // byte per channel, a maximum value of at most 255.
    explicit Ppm(const std::string &file) {
        std::string b = ReadFileBytes(file);
        std::istringstream in(b);
        std::string magic;
        int maxv;
        in >> magic >> w >> h >> maxv;
        in.get();
        px = b.substr(size_t(in.tellg()));
        EXPECT_EQ(magic, "P6");
        EXPECT_EQ(px.size(), size_t(w) * h * 3);
    }
    // Packs the pixel as 0xRRGGBB, the reverse of TColor's order: a frame of TColor 0x0000FF reads
    // back here as 0xFF0000.
    uint32_t At(int x, int y) const {
        size_t i = (size_t(y) * w + x) * 3;
        return uint8_t(px[i]) << 16 | uint8_t(px[i + 1]) << 8 | uint8_t(px[i + 2]);
    }
};

// One word's box in points, with y growing downward from the page's top, as pdftotext reports it.
struct Word {
    double xMin, yMin, xMax, yMax;
};

// Words of page 1 as pdftotext -bbox finds them (points, y from the top).
std::map<std::string, Word> Words(const std::string &pdf) {
    // pdftotext -bbox writes an HTML page with one word element per line; the leading space of the
    // pattern skips the indentation and %255[^<] takes the word up to its closing tag. Lines that
    // do not yield all five fields are skipped, and a word found twice keeps its last box.
    // Standard error is merged into html so a failed run shows its messages.
    int st;
    std::string html = RunTool("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>&1", st);
    EXPECT_EQ(st, 0) << html;
    std::map<std::string, Word> words;
    std::istringstream in(html);
    std::string line;
    while (std::getline(in, line)) {
        Word w;
        char text[256];
        if (std::sscanf(line.c_str(),
                        " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
                        &w.xMin, &w.yMin, &w.xMax, &w.yMax, text) == 5)
            words[text] = w;
    }
    return words;
}

} // namespace

TEST(PdfReaders, QpdfFindsNoFaultInAnyObjectKind) {
    REQUIRE_TOOL("qpdf");
    auto dir = pdftest::TempDir();
    TKPEngine e;
    BuildRichForm(e);
    std::string f = WritePdf(e, dir);
    int st;
    // qpdf must both exit with 0 and print its all-clear line; its output is attached to either
    // failure.
    std::string out = RunTool("qpdf --check '" + f + "' 2>&1", st);
    EXPECT_EQ(st, 0) << out; // 2 for errors, 3 for warnings
    EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(PdfReaders, PopplerRendersEveryPageWithoutComplaint) {
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("pdftotext");
    auto dir = pdftest::TempDir();
    TKPEngine e;
    BuildRichForm(e);
    std::string f = WritePdf(e, dir);
    int st;
    // At 36 dots per inch pdftoppm writes one PPM per page under the p prefix; with standard error
    // merged, any warning makes out non-empty. Counting the .ppm files in the fresh directory
    // checks that all three pages, the empty custom one included, were rendered.
    std::string out = RunTool("pdftoppm -r 36 '" + f + "' '" + (dir / "p").string() + "' 2>&1", st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(out, "") << "poppler reported problems";
    int pages = 0;
    for (auto &entry : std::filesystem::directory_iterator(dir))
        pages += entry.path().extension() == ".ppm";
    EXPECT_EQ(pages, 3);
    std::string text = RunTool("pdftotext '" + f + "' - 2>&1", st);
    EXPECT_EQ(st, 0);
    // Each literal must come back whole: the escaped parentheses and backslash unescaped, and both
    // memo lines.
    for (const char *s : {"Rich (text) \\ here", "memo one", "memo two", "auto", "Second page"})
        EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
    std::string info = RunTool("pdfinfo '" + f + "' 2>&1", st);
    // pdfinfo pads each field name to a fixed column, hence the run of spaces; the value is the
    // converter's default Creator.
    EXPECT_NE(info.find("Creator:         Pressel"), std::string::npos) << info;
    std::filesystem::remove_all(dir);
}

TEST(PdfReaders, TextLandsAtItsDesignPosition) {
    REQUIRE_TOOL("pdftotext");
    // Design (x, y) at r pixels per inch: the text's left edge x·72/r points from the left,
    // its baseline |FontHeight| pixels below y.
    struct {
        int ppi;
        TkpPaperSize paper;
        int x, y;
    } cases[] = {{96, kpLetter, 96, 192}, {96, kpA4, 300, 1000}, {120, kpLetter, 240, 600}};
    for (auto &c : cases) {
        auto dir = pdftest::TempDir();
        TKPEngine e;
        e.Form()->SetPixelsPerInch(c.ppi);
        TKPPage *p = e.Pages(0);
        p->SetPaperSize(c.paper);
        TKPText *t = p->AddText();
        t->SetText("PLACE");
        t->SetFontSize(12);
        t->SetLeft(c.x);
        t->SetTop(c.y);
        TKPField *f = p->AddField();
        f->SetData("FIELD");
        f->SetFontSize(12);
        // The field's box lies one inch, ppi pixels, below the text, so each case checks both
        // object kinds.
        Box(f, c.x, c.y + c.ppi, 300, 40);
        auto words = Words(WritePdf(e, dir));
        // k turns design pixels into points: 0.75 at 96 ppi, 0.6 at 120. In the first case PLACE
        // must start at 96·0.75 = 72 points, in the last at 240·0.6 = 144.
        double k = 72.0 / c.ppi;
        for (auto [word, top] :
             {std::pair<const char *, int>{"PLACE", c.y}, {"FIELD", c.y + c.ppi}}) {
            ASSERT_TRUE(words.count(word)) << word;
            // The writer puts the baseline at height - 1 - top - |FontHeight| pixels from the
            // bottom; measured from the top in points that is (top + |FontHeight| + 1)·k. The
            // text's FontHeight serves for FIELD too, as both are 12 points.
            Word w = words[word];
            // The page's top line is its height - 1: design y 0 is one pixel below the edge.
            double baseline = (top - t->FontHeight() + 1) * k; // FontHeight is negative
            EXPECT_NEAR(w.xMin, c.x * k, 0.01) << word;
            EXPECT_LT(w.yMin, baseline - 6) << word; // cap height of 12 points above
            EXPECT_GT(w.yMax, baseline) << word;
            EXPECT_LT(w.yMax, baseline + 4) << word; // descent below
        }
        std::filesystem::remove_all(dir);
    }
}

TEST(PdfReaders, ShapesAndPicturesRenderWhereDesigned) {
    REQUIRE_TOOL("pdftoppm");
    auto dir = pdftest::TempDir();
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPFrame *f = p->AddFrame();
    f->SetBrushStyle(bsSolid);
    f->SetBrushColor(0x0000FF); // red
    f->SetPenColor(0x0000FF);
    Box(f, 96, 96, 96, 96); // one inch square one inch from the corner
    TKPLogo *l = p->AddLogo();
    l->SetPicture(Solid(3, 3, 0xFF0000)); // blue
    // At 96 ppi this box becomes 288, 360, 144 by 72 points, and at 72 dpi the same pixel numbers;
    // the 3 by 3 picture is stretched over all of it.
    Box(l, 384, 480, 192, 96);
    std::string pdf = WritePdf(e, dir);
    int st;
    RunTool("pdftoppm -r 72 -singlefile '" + pdf + "' '" + (dir / "r").string() + "' 2>&1", st);
    ASSERT_EQ(st, 0);
    Ppm img((dir / "r.ppm").string());
    // At 72 dpi the letter page's 612 by 792 points render to as many pixels, so points can be
    // read as pixel positions.
    ASSERT_EQ(img.w, 612);
    ASSERT_EQ(img.h, 792);
    // The frame spans pixels 72 to 144 both ways, so 120 is inside and 60 and 200 outside; its
    // TColor 0x0000FF reads back as 0xFF0000.
    EXPECT_EQ(img.At(120, 120), 0xFF0000u); // inside the frame
    EXPECT_EQ(img.At(60, 60), 0xFFFFFFu);   // outside it
    EXPECT_EQ(img.At(200, 120), 0xFFFFFFu);
    EXPECT_EQ(img.At(288 + 72, 360 + 36), 0x0000FFu); // inside the picture
    EXPECT_EQ(img.At(288 + 2, 360 + 2), 0x0000FFu);
    // Three pixels left of the picture and three below its bottom at 432 must stay white, so the
    // picture keeps to its box.
    EXPECT_EQ(img.At(288 - 3, 360 + 36), 0xFFFFFFu);
    EXPECT_EQ(img.At(288 + 72, 360 + 72 + 3), 0xFFFFFFu);
    std::filesystem::remove_all(dir);
}

TEST(PdfReaders, ChineseTextIsExtractedPlacedAndRendered) {
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdftoppm");
    // Each code page is made the system one before the form is built, so the text bytes are those
    // of that code page; the bytes lambda turns the UTF-8 literals into them.
    for (const char *cp : {"936", "65001"}) {
        CodePage::SetSystem(cp);
        auto bytes = [](const char *utf8) { return CodePage::System().FromUtf8(utf8); };
        auto dir = pdftest::TempDir();
        TKPEngine e;
        TKPPage *p = e.Pages(0);
        TKPText *t = p->AddText();
        t->SetText(bytes("订单NO.123 张三"));
        t->SetFontSize(12);
        t->SetLeft(96);
        t->SetTop(192);
        TKPField *f = p->AddField();
        f->SetData(bytes("中文NO.456 订单"));
        f->SetFontSize(12);
        Box(f, 96, 288, 300, 40);
        TKPText *r = p->AddText();
        r->SetText(bytes("北京"));
        r->SetAngle(90);
        r->SetLeft(400);
        r->SetTop(400);
        std::string pdf = WritePdf(e, dir);
        // Put back right after writing, so the checks below, an early return from a failed
        // assertion included, leave the system code page at 936.
        CodePage::SetSystem("936");

        int st;
        std::string out = RunTool("qpdf --check '" + pdf + "' 2>&1", st);
        EXPECT_EQ(st, 0) << cp << out;
        std::string text = RunTool("pdftotext '" + pdf + "' - 2>&1", st);
        // pdftotext writes UTF-8, so its output is compared with the UTF-8 literals whatever code
        // page wrote the file.
        for (const char *s : {"订单NO.123 张三", "中文NO.456 订单", "北京"})
            EXPECT_NE(text.find(s), std::string::npos) << cp << ": " << s << " in\n" << text;

        // The runs follow one another from the object's left edge: two em squares of the
        // Chinese run, then Helvetica's widths of "NO.123 " (3724/1000 em), at the size
        // the text matrix (1.333) and the page scale (0.75) give.
        auto words = Words(pdf);
        // pdftotext splits words at the space, so the first text gives two words.
        ASSERT_TRUE(words.count("订单NO.123") && words.count("张三") && words.count("中文NO.456"))
            << cp;
        EXPECT_NEAR(words["订单NO.123"].xMin, 72, 0.01) << cp;
        // (2000 + 3724)·12/1000 = 68.688 text units, scaled by 1.333·0.75 = 0.99975 because the
        // matrix is written with three decimals: 68.671, so the second word starts near 140.67
        // points.
        EXPECT_NEAR(words["张三"].xMin, 72 + (2000 + 3724) * 12 / 1000.0 * 1.333 * 0.75, 0.01)
            << cp;
        EXPECT_NEAR(words["中文NO.456"].xMin, 72, 0.01) << cp;
        // The formula of TextLandsAtItsDesignPosition with k 0.75; yMax is the box bottom, a
        // descent below the baseline, hence the 4-point tolerance.
        double baseline = (192 - t->FontHeight() + 1) * 0.75;
        EXPECT_NEAR(words["订单NO.123"].yMax, baseline, 4) << cp;

        out = RunTool(
            "pdftoppm -r 72 -singlefile '" + pdf + "' '" + (dir / "r").string() + "' 2>&1", st);
        EXPECT_EQ(out, "") << cp << ": poppler reported problems";
        Ppm img((dir / "r.ppm").string());
        int ink = 0; // dark pixels in the box of the two Chinese characters
        // Rows from 11 pixels above the baseline to 1 below and columns 72 to 95: 24 pixels, the
        // two 12-point em squares at 72 dpi. A pixel counts as ink when its blue byte is under 128
        // on the white page.
        for (int y = int(baseline) - 11; y <= int(baseline) + 1; ++y)
            for (int x = 72; x < 96; ++x)
                ink += (img.At(x, y) & 0xFF) < 128;
        EXPECT_GT(ink, 30) << cp;
        std::filesystem::remove_all(dir);
    }
}
