// The Qt printer backend read back through real PDF readers: papers map to the right
// sheets, objects land at true size from the sheet's corner on every paper and
// orientation, fonts are embedded, and failed jobs leave no file.
#include "QtPlatform.h"
#include "QtPrinter.h"
#include "canvas/Bitmap.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Papers.h"
#include "text/CodePage.h"

#include <QImage>
#include <QPageSize>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace pressel;
namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

bool HaveTool(const char *name) {
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct TempDir {
    fs::path Path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "pressel-print-XXXXXX").string();
        Path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(Path); }
    std::string operator/(const std::string &name) const { return (Path / name).string(); }
};

// Page sizes in points, as pdfinfo reports them for pages 1..n.
std::vector<std::pair<double, double>> PageSizes(const std::string &pdf, int n) {
    std::string info = Shell("pdfinfo -f 1 -l " + std::to_string(n) + " '" + pdf + "' 2>/dev/null");
    std::vector<std::pair<double, double>> r;
    std::regex re(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator i(info.begin(), info.end(), re), e; i != e; ++i)
        r.push_back({std::stod((*i)[1]), std::stod((*i)[2])});
    return r;
}

// Where the first line met along a scan of page `page` lies, in dots at 1200 dpi from the
// sheet's left edge (horizontal) or top edge: the scan starts 16 dots before (x, y) and
// runs 40 dots, 24 dots inside the frame on the other axis. The page is rasterised at
// 2400 dpi, so a line a dot wide, which a vector page centres on its coordinate, shows
// its start at a half dot; its coordinate is that start plus half a dot. -1 when none.
double LineAt(const std::string &pdf, int page, double x, double y, bool horizontal) {
    TempDir tmp;
    std::string base = tmp / "crop";
    int x0 = int(2 * x) - 32, y0 = int(2 * y) - 32;
    if (horizontal)
        y0 += 80;
    else
        x0 += 80;
    int w = horizontal ? 80 : 8, h = horizontal ? 8 : 80;
    Shell("pdftoppm -r 2400 -gray -singlefile -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " -x " + std::to_string(x0) + " -y " + std::to_string(y0) +
          " -W " + std::to_string(w) + " -H " + std::to_string(h) + " '" + pdf + "' '" + base +
          "'");
    QImage img(QString::fromStdString(base + ".pgm"));
    if (img.isNull())
        return -1;
    int n = horizontal ? img.width() : img.height();
    for (int i = 0; i < n; ++i) {
        int px = horizontal ? i : img.width() / 2, py = horizontal ? img.height() / 2 : i;
        if (qGray(img.pixel(px, py)) < 128)
            return ((horizontal ? x0 : y0) + i) / 2.0 + 0.5;
    }
    return -1;
}

struct PaperCase {
    TkpPaperSize Paper;
    TkpOrientation Orientation;
};

class PrintPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("pdftoppm") || !HaveTool("pdfinfo") || !HaveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils are not installed";
        engine.NewForm();
    }
    TKPEngine engine;
    TempDir tmp;
};

TEST_F(PrintPlacementTest, PaperCodesGiveTheTableSheets) {
    const TStdPapers &t = PaperTable();
    for (int p = 0; p < kpCustomPaper; ++p) {
        double h = 0, w = 0;
        ASSERT_TRUE(t.GetDimensions(p, h, w));
        TPrinterDeviceMode m;
        m.PaperSize = t.WindowsPaperCode(p);
        QPageLayout portrait = PageLayoutFor(m);
        QSizeF mm = portrait.fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(mm.width(), w * 25.4, 1.0) << t.Name(p);
        EXPECT_NEAR(mm.height(), h * 25.4, 1.0) << t.Name(p);
        m.Orientation = DMORIENT_LANDSCAPE;
        QSizeF turned = PageLayoutFor(m).fullRect(QPageLayout::Millimeter).size();
        EXPECT_EQ(turned, mm.transposed()) << t.Name(p);
    }
    TPrinterDeviceMode custom;
    custom.PaperSize = DMPAPER_USER;
    custom.PaperWidth = 1000;
    custom.PaperLength = 1500;
    custom.Orientation = DMORIENT_LANDSCAPE; // a free size is used as it stands
    QSizeF free = PageLayoutFor(custom).fullRect(QPageLayout::Millimeter).size();
    EXPECT_NEAR(free.width(), 100, 0.2);
    EXPECT_NEAR(free.height(), 150, 0.2);
}

// The media a queue is asked for: standard papers upright whatever the orientation, a free
// size as designed (a wide slip stays wide), exchanged only for a landscape page.
TEST_F(PrintPlacementTest, QueueMediaKeepsAFreeSizeAsDesigned) {
    struct Case {
        int32_t paper, width, length, orientation;
        const char *media;
    } cases[] = {
        {9, 0, 0, DMORIENT_PORTRAIT, "iso_a4_210x297mm"},
        {9, 0, 0, DMORIENT_LANDSCAPE, "iso_a4_210x297mm"},
        {4, 0, 0, DMORIENT_PORTRAIT, "na_ledger_11x17in"}, // a wide paper of the table
        {DMPAPER_USER, 2100, 949, DMORIENT_PORTRAIT, "custom_210x94.9mm_210x94.9mm"},
        {DMPAPER_USER, 949, 2100, DMORIENT_PORTRAIT, "custom_94.9x210mm_94.9x210mm"},
        {DMPAPER_USER, 2100, 949, DMORIENT_LANDSCAPE, "custom_94.9x210mm_94.9x210mm"},
        {DMPAPER_USER, 949, 2100, DMORIENT_LANDSCAPE, "custom_210x94.9mm_210x94.9mm"},
        {DMPAPER_USER, 2100, 2970, DMORIENT_PORTRAIT, "iso_a4_210x297mm"},
    };
    for (const Case &c : cases) {
        TPrinterDeviceMode m;
        m.PaperSize = c.paper;
        m.PaperWidth = c.width;
        m.PaperLength = c.length;
        m.Orientation = c.orientation;
        EXPECT_EQ(MediaFor(m), c.media)
            << c.paper << " " << c.width << "x" << c.length << " " << c.orientation;
    }
}

// Every standard paper in both orientations and a free size, all in one job: a frame at
// design (x, y) lands x/96 and y/96 inches from the sheet's top-left corner within a dot.
TEST_F(PrintPlacementTest, TrueSizeOnEveryPaper) {
    std::vector<PaperCase> cases;
    for (int p = 0; p < kpCustomPaper; ++p)
        for (auto o : {kpPortrait, kpLandscape})
            cases.push_back({TkpPaperSize(p), o});
    cases.push_back({kpCustomPaper, kpPortrait});

    struct Spot {
        int X, Y;
    };
    std::vector<Spot> spots;
    for (size_t i = 0; i < cases.size(); ++i) {
        TKPPage *page = i == 0 ? engine.Pages(0) : engine.AddPage();
        page->SetPaperSize(cases[i].Paper);
        page->SetOrientation(cases[i].Orientation);
        if (cases[i].Paper == kpCustomPaper) {
            page->SetWidth(437);
            page->SetHeight(611);
        }
        // Odd positions so truncation shows.
        Spot s{page->Width() / 3 + 7 * int(i % 5) + 1, page->Height() / 4 + 3 * int(i % 7) + 1};
        auto *f = new TKPFrame;
        page->AddChild(f);
        f->SetLeft(s.X);
        f->SetTop(s.Y);
        f->SetWidth(60);
        f->SetHeight(40);
        spots.push_back(s);
    }
    std::string pdf = tmp / "papers.pdf";
    auto printer = TQtPrinterBackend::ToPdf(pdf);
    PrintRange(engine, *printer, 0, 0);
    EXPECT_EQ(printer->JobsDone(), 1) << "one job changes paper between pages";

    auto sizes = PageSizes(pdf, int(cases.size()));
    ASSERT_EQ(sizes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        TKPPage *page = engine.Pages(int(i));
        std::string what = PaperTable().Name(cases[i].Paper) +
                           (cases[i].Orientation == kpLandscape ? " landscape" : " portrait");
        // The sheet: the design size, within the table's rounding.
        EXPECT_NEAR(sizes[i].first, page->Width() * 0.75, 2.5) << what;
        EXPECT_NEAR(sizes[i].second, page->Height() * 0.75, 2.5) << what;
        double wantX = spots[i].X * 12.5, wantY = spots[i].Y * 12.5; // dots at 1200 dpi
        double x = LineAt(pdf, int(i) + 1, wantX, wantY, true);
        double y = LineAt(pdf, int(i) + 1, wantX, wantY, false);
        EXPECT_NEAR(x, wantX, 1.0) << what;
        EXPECT_NEAR(y, wantY, 1.0) << what;
    }
}

// Unprintable margins move the origin, not the design: true size still counts from the
// sheet's corner; stretched pages fill the printable area from its first dot.
TEST_F(PrintPlacementTest, MarginsAndStretch) {
    TKPPage *page = engine.Pages(0);
    page->SetPaperSize(kpLetter);
    auto *f = new TKPFrame;
    page->AddChild(f);
    f->SetLeft(96);
    f->SetTop(96);
    f->SetWidth(60);
    f->SetHeight(40);
    TKPPage *stretched = engine.AddPage();
    stretched->SetPaperSize(kpLetter);
    stretched->SetPrinterStretch(true);
    auto *g = new TKPFrame;
    stretched->AddChild(g);
    g->SetLeft(0);
    g->SetTop(0);
    g->SetWidth(60);
    g->SetHeight(40);

    std::string pdf = tmp / "margins.pdf";
    auto printer = TQtPrinterBackend::ToPdf(pdf);
    printer->SetPdfMargins(QMarginsF(18, 36, 18, 36)); // a quarter and half an inch
    PrintRange(engine, *printer, 0, 0);
    EXPECT_EQ(LastPrinterGeometry().ResolutionX, 1200);
    EXPECT_EQ(LastPrinterGeometry().OffsetX, 300);
    EXPECT_EQ(LastPrinterGeometry().OffsetY, 600);

    EXPECT_NEAR(LineAt(pdf, 1, 1200, 1200, true), 1200, 1.0);
    EXPECT_NEAR(LineAt(pdf, 1, 1200, 1200, false), 1200, 1.0);
    // Stretched: design (0, 0) is the first printable dot.
    EXPECT_NEAR(LineAt(pdf, 2, 300, 600, true), 300, 1.0);
    EXPECT_NEAR(LineAt(pdf, 2, 300, 600, false), 600, 1.0);
}

TEST_F(PrintPlacementTest, TextLandsAndFontsAreEmbedded) {
    TKPPage *page = engine.Pages(0);
    page->SetPaperSize(kpA4);
    auto *t = new TKPText;
    page->AddChild(t);
    t->SetText("Consignee");
    t->SetLeft(192);
    t->SetTop(288);
    t->SetAutosize(true);
    auto *fld = new TKPField;
    page->AddChild(fld);
    fld->SetFieldName("city");
    fld->SetLeft(192);
    fld->SetTop(480);
    fld->SetWidth(300);
    fld->SetFontName(CodePage::System().FromUtf8("宋体"));
    fld->SetData(CodePage::System().FromUtf8("上海市浦东新区"));

    std::string pdf = tmp / "text.pdf";
    auto printer = TQtPrinterBackend::ToPdf(pdf);
    PrintRange(engine, *printer, 1, 1);

    std::string text = Shell("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Consignee"), std::string::npos) << text;
    EXPECT_NE(text.find("上海市浦东新区"), std::string::npos) << text;

    // The word's origin: the text box starts a device dot left of the object's box.
    std::string bbox = Shell("pdftotext -bbox '" + pdf + "' -");
    std::smatch m;
    std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Consignee<)re");
    ASSERT_TRUE(std::regex_search(bbox, m, word)) << bbox;
    double xDots = std::stod(m[1]) / 72 * 1200, yPt = std::stod(m[2]);
    EXPECT_NEAR(xDots + 1, 192 * 12.5, 1.0);
    EXPECT_NEAR(yPt, 288 * 0.75, 2.0);

    std::string fonts = Shell("pdffonts '" + pdf + "'");
    std::istringstream lines(fonts);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0)
            continue;
        ++count;
        // Columns: name type encoding emb sub uni object ID; "emb" must be yes.
        std::istringstream cols(line);
        std::vector<std::string> c;
        for (std::string s; cols >> s;)
            c.push_back(s);
        ASSERT_GE(c.size(), 7u) << line;
        EXPECT_EQ(c[c.size() - 5], "yes") << "not embedded: " << line;
    }
    EXPECT_GE(count, 2) << fonts;
}

TEST_F(PrintPlacementTest, FailedJobsLeaveNoFile) {
    std::string pdf = tmp / "out.pdf";
    { std::ofstream(pdf) << "old"; }
    engine.AddPage();
    engine.Pages(1)->SetPaperSize(kpCustomPaper);
    engine.Pages(1)->SetWidth(0); // painting fails on the second page
    auto printer = TQtPrinterBackend::ToPdf(pdf);
    EXPECT_THROW(PrintRange(engine, *printer, 0, 0), EPrintError);
    EXPECT_EQ(Shell("cat '" + pdf + "'"), "old") << "the old file stays as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path), fs::directory_iterator()), 1)
        << "no temporary file is left";

    auto nowhere = TQtPrinterBackend::ToPdf(tmp / "no/such/dir/out.pdf");
    try {
        PrintRange(engine, *nowhere, 1, 1);
        ADD_FAILURE();
    } catch (const EPrintError &e) {
        EXPECT_STREQ(e.what(), "Error printing page");
        EXPECT_NE(e.Describe().find("Cannot create file"), std::string::npos) << e.Describe();
    }

    auto missing = TQtPrinterBackend::ToPrinter("PresselNoSuchQueue");
    try {
        PrintRange(engine, *missing, 1, 1);
        ADD_FAILURE();
    } catch (const EPrintError &e) {
        EXPECT_STREQ(e.what(), "Error printing page");
        EXPECT_NE(e.Describe().find("Unable to initialize printer"), std::string::npos)
            << e.Describe();
    }
}

// A scan on every page of a long form goes into the PDF once: the file is the plain one
// plus one image, and every page shows it.
TEST_F(PrintPlacementTest, AScanOnEveryPageIsEmbeddedOnce) {
    if (!HaveTool("pdfimages"))
        GTEST_SKIP() << "pdfimages is not installed";
    // A grey, noisy scan, so it does not deflate to almost nothing.
    TBitmap32 scan(600, 850);
    uint32_t seed = 12345;
    for (int y = 0; y < scan.Height(); ++y)
        for (int x = 0; x < scan.Width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t g = 160 + ((seed >> 16) & 63);
            scan.SetPixel(x, y, 0xFF000000u | g << 16 | g << 8 | g);
        }
    const std::string bmp = EncodeBmp(scan, 24);
    constexpr int kPages = 50;
    for (int i = 0; i < kPages; ++i) {
        TKPPage *page = i == 0 ? engine.Pages(0) : engine.AddPage();
        page->SetPaperSize(kpA4);
        page->Background()->SetGraphic("TBitmap", bmp); // each page its own copy of the bytes
        page->SetBackgroundAlign(kpStretch);
        auto *t = new TKPText;
        page->AddChild(t);
        t->SetText("Page " + std::to_string(i + 1));
        t->SetLeft(100);
        t->SetTop(100);
    }
    auto print = [&](const std::string &name, bool background) {
        TkpPaintOptions opts = kDefaultPaintOptions;
        opts = background ? opts | (1 << kpPrintBackground) : opts & ~(1 << kpPrintBackground);
        engine.SetPaintOptions(opts);
        std::string pdf = tmp / name;
        auto printer = TQtPrinterBackend::ToPdf(pdf);
        PrintRange(engine, *printer, 1, kPages);
        return pdf;
    };
    const std::string plain = print("plain.pdf", false), scanned = print("scanned.pdf", true);

    // pdfimages -list: one row per page that shows an image, with the image's object number.
    std::istringstream list(Shell("pdfimages -list '" + scanned + "'"));
    std::set<std::string> objects;
    std::set<int> pages;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream cols(line);
        std::vector<std::string> c;
        for (std::string w; cols >> w;)
            c.push_back(w);
        if (c.size() < 12 || !std::isdigit(static_cast<unsigned char>(c[0][0])))
            continue;
        pages.insert(std::stoi(c[0]));
        objects.insert(c[10]);
        EXPECT_EQ(c[3] + "x" + c[4], "600x850") << line;
    }
    EXPECT_EQ(pages.size(), size_t(kPages)) << "every page shows the scan";
    EXPECT_EQ(objects.size(), 1u) << "the scan is in the file once";
    const auto grown = fs::file_size(scanned) - fs::file_size(plain);
    EXPECT_LT(grown, 600u * 850u * 3u) << "at most one image's bytes more than the plain PDF";
    EXPECT_GT(grown, 100000u) << "the scan is there";
}

} // namespace
