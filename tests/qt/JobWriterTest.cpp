// A print queue's jobs and PDF files are recorded and written by the job writer: read back
// through real PDF readers, each document shows what Qt's PDF writer would have written for
// the same pages (the same words at the same places, the same lines, barcodes and pictures
// dot for dot), from the first job of a run to the later ones that reuse its fonts and
// texts.
#include "QtPrinter.h"
#include "canvas/Bitmap.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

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
        std::string t = (fs::temp_directory_path() / "pressel-jobs-XXXXXX").string();
        Path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(Path); }
    std::string operator/(const std::string &name) const { return (Path / name).string(); }
};

struct Word {
    std::string Text;
    double X0, Y0, X1, Y1; // points
};

std::vector<Word> Words(const std::string &pdf) {
    std::string bbox = Shell("pdftotext -bbox '" + pdf + "' -");
    std::vector<Word> words;
    std::regex re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re");
    for (std::sregex_iterator i(bbox.begin(), bbox.end(), re), e; i != e; ++i)
        words.push_back({(*i)[5], std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3]),
                         std::stod((*i)[4])});
    return words;
}

// Page `page` at 300 dots per inch in grey (a dot is inked where it is darker than half).
QImage Dots(const std::string &pdf, int page, const std::string &base) {
    Shell("pdftoppm -r 300 -gray -singlefile -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " '" + pdf + "' '" + base + "'");
    return QImage(QString::fromStdString(base + ".pgm"));
}

// How the recorded document differs from Qt's: dots that differ inside the words' boxes
// (glyph edges: Qt writes its own copy of each outline) and outside them (must be none).
struct DotDiff {
    int InText = 0, Elsewhere = 0, Ink = 0;
};

DotDiff CompareDots(const std::string &qt, const std::string &recorded, int page,
                    const TempDir &tmp) {
    QImage a = Dots(qt, page, tmp / "a"), b = Dots(recorded, page, tmp / "b");
    DotDiff d;
    if (a.isNull() || a.size() != b.size()) {
        d.Elsewhere = -1;
        return d;
    }
    std::vector<Word> words = Words(qt);
    auto inText = [&](int x, int y) {
        for (const Word &w : words) // boxes in points, dots at 300 per inch, a margin
            if (x >= w.X0 * 300 / 72 - 4 && x <= w.X1 * 300 / 72 + 4 && y >= w.Y0 * 300 / 72 - 4 &&
                y <= w.Y1 * 300 / 72 + 4)
                return true;
        return false;
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool ink = qGray(a.pixel(x, y)) < 128;
            d.Ink += ink;
            if (ink != (qGray(b.pixel(x, y)) < 128))
                ++(inText(x, y) ? d.InText : d.Elsewhere);
        }
    return d;
}

class JobWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("pdftoppm") || !HaveTool("pdftotext") || !HaveTool("qpdf"))
            GTEST_SKIP() << "poppler-utils or qpdf are not installed";
        engine.NewForm();
    }

    TKPText *AddText(TKPPage *page, const std::string &utf8, int x, int y, TFontStyles style,
                     const char *font = nullptr) {
        auto *t = new TKPText;
        page->AddChild(t);
        t->SetText(CodePage::System().FromUtf8(utf8));
        t->SetLeft(x);
        t->SetTop(y);
        t->SetAutosize(true);
        t->SetFontStyle(style);
        if (font)
            t->SetFontName(CodePage::System().FromUtf8(font));
        return t;
    }
    TKPField *AddField(TKPPage *page, const std::string &utf8, int x, int y, int width) {
        auto *f = new TKPField;
        page->AddChild(f);
        f->SetFieldName("f" + std::to_string(x) + "_" + std::to_string(y));
        f->SetLeft(x);
        f->SetTop(y);
        f->SetWidth(width);
        f->SetFontName(CodePage::System().FromUtf8("宋体"));
        f->SetData(CodePage::System().FromUtf8(utf8));
        return f;
    }

    // A delivery note: a bold title and a slanted note the CJK face has no bold or italic
    // of, Latin and CJK texts and fields (clipped to their boxes, aligned), a frame, a thick
    // rule, a barcode and a picture; a second page on another paper.
    void Form(const std::string &customer, const std::string &number) {
        TKPPage *page = engine.Pages(0);
        page->SetPaperSize(kpA4);
        AddText(page, "送货单", 60, 40, 1 << fsBold, "宋体")->SetFontSize(24);
        AddText(page, "Customer / 客户:", 60, 110, 0);
        AddText(page, "Fine print, italic", 60, 700, 1 << fsItalic);
        AddText(page, "备注 (斜体)", 300, 700, 1 << fsItalic, "宋体"); // a made-up slant
        // A second page on another paper: the terms.
        TKPPage *terms = engine.AddPage();
        terms->SetPaperSize(kpA5);
        AddText(terms, "Terms 条款", 60, 60, 0);
        AddField(terms, customer, 60, 120, 200)->SetAlignment(kpCentered);
        AddField(page, customer, 200, 110, 260);
        AddField(page, number, 520, 40, 180)->SetAlignment(kpRight);
        auto *frame = new TKPFrame;
        page->AddChild(frame);
        frame->SetLeft(40);
        frame->SetTop(30);
        frame->SetWidth(700);
        frame->SetHeight(300);
        auto *rule = new TKPLine;
        page->AddChild(rule);
        rule->SetX1(60);
        rule->SetY1(180);
        rule->SetX2(700);
        rule->SetY2(180);
        rule->SetPenWidth(3);
        auto *code = new TKPBarCode;
        page->AddChild(code);
        code->SetLeft(60);
        code->SetTop(220);
        code->SetWidth(300);
        code->SetHeight(60);
        code->SetStyle(bsCode128B);
        code->SetText(number);
        TBitmap32 logo(40, 30);
        for (int y = 0; y < logo.Height(); ++y)
            for (int x = 0; x < logo.Width(); ++x)
                logo.SetPixel(x, y, (x / 5 + y / 5) % 2 ? 0xFF204080u : 0xFFFFFFFFu);
        auto *picture = new TKPLogo;
        page->AddChild(picture);
        picture->SetLeft(600);
        picture->SetTop(220);
        picture->SetWidth(120);
        picture->SetHeight(90);
        picture->SetStretch(true);
        picture->Picture()->SetGraphic("TBitmap", EncodeBmp(logo, 24));
    }

    void ExpectSameAsQt(const std::string &qt, const std::string &recorded) {
        EXPECT_NE(Shell("qpdf --check '" + recorded + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        EXPECT_EQ(Shell("pdftotext '" + recorded + "' -"), Shell("pdftotext '" + qt + "' -"));
        std::vector<Word> want = Words(qt), got = Words(recorded);
        auto list = [](const std::vector<Word> &words) {
            std::string s;
            for (const Word &w : words)
                s += w.Text + " ";
            return s;
        };
        ASSERT_EQ(got.size(), want.size()) << list(got) << "\n" << list(want);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].Text, want[i].Text);
            EXPECT_NEAR(got[i].X0, want[i].X0, 0.02) << want[i].Text;
            EXPECT_NEAR(got[i].Y0, want[i].Y0, 0.02) << want[i].Text;
            EXPECT_NEAR(got[i].X1, want[i].X1, 0.02) << want[i].Text;
            EXPECT_NEAR(got[i].Y1, want[i].Y1, 0.02) << want[i].Text;
        }
        EXPECT_EQ(Shell("pdfinfo '" + recorded + "' | grep -E 'Pages|Page.*size'"),
                  Shell("pdfinfo '" + qt + "' | grep -E 'Pages|Page.*size'"));
        for (int page = 1; page <= 2; ++page) {
            DotDiff d = CompareDots(qt, recorded, page, tmp);
            EXPECT_EQ(d.Elsewhere, 0) << "lines, barcodes and pictures print dot for dot";
            EXPECT_LT(d.InText, d.Ink / 200) << "glyphs differ at most by an edge dot or so";
            EXPECT_GT(d.Ink, 1000);
        }
    }

    TKPEngine engine;
    TempDir tmp;
};

// Every job of a run, the first and the ones that reuse what it prepared (fonts, shaped
// texts, the picture), prints as Qt's writer prints it.
TEST_F(JobWriterTest, JobsOfARunPrintAsQtWritesThem) {
    auto recorded = TQtPrinterBackend::ToPdf(tmp / "out.pdf");
    recorded->SetRecordedJobs(true);
    const std::pair<std::string, std::string> jobs[] = {
        {"华北纸业有限公司", "NO00001216"},
        {"东方文具商行 (Beijing)", "NO00011217"},
        {"华北纸业有限公司", "NO00001218"}, // the first job's texts again
    };
    int n = 0;
    for (const auto &[customer, number] : jobs) {
        engine.NewForm();
        Form(customer, number);
        std::string qt = tmp / ("qt" + std::to_string(n) + ".pdf");
        auto plain = TQtPrinterBackend::ToPdf(qt);
        plain->SetRecordedJobs(false);
        PrintRange(engine, *plain, 1, 2);
        PrintRange(engine, *recorded, 1, 2);
        std::string mine = tmp / ("job" + std::to_string(n++) + ".pdf");
        fs::rename(tmp / "out.pdf", mine);
        SCOPED_TRACE(customer);
        ExpectSameAsQt(qt, mine);
        std::string text = Shell("pdftotext '" + mine + "' -");
        EXPECT_NE(text.find(customer), std::string::npos) << text;
        EXPECT_NE(text.find(number), std::string::npos) << text;
        EXPECT_EQ(text.find("送货单送货单"), std::string::npos) << "a made-up bold reads once";
    }
    EXPECT_EQ(recorded->JobsDone(), 3);
}

// Something only Qt's writer draws: on the first page, the whole document goes to Qt's
// writer (played back onto it: Qt's own document, page for page); on a later page, that page
// is Qt's, taken into the document the job writer goes on writing.
TEST_F(JobWriterTest, WhatOnlyQtDrawsIsPlayedBack) {
    const std::function<void(TKPPage *)> cases[] = {
        [](TKPPage *page) {
            auto *ellipse = new TKPFrame;
            page->AddChild(ellipse);
            ellipse->SetFrameType(kpEllipse);
            ellipse->SetLeft(50);
            ellipse->SetTop(60);
            ellipse->SetWidth(200);
            ellipse->SetHeight(100);
        },
        [](TKPPage *page) {
            auto *rounded = new TKPFrame;
            page->AddChild(rounded);
            rounded->SetFrameType(kpRound);
            rounded->SetLeft(50);
            rounded->SetTop(60);
            rounded->SetWidth(200);
            rounded->SetHeight(100);
        },
        [this](TKPPage *page) { AddText(page, "Signed", 60, 200, 1 << fsUnderline); },
        // A face of PostScript outlines, not TrueType ones.
        [this](TKPPage *page) { AddText(page, "Signed", 60, 200, 0, "C059"); },
    };
    int n = 0;
    for (const auto &decorate : cases)
        for (const bool first : {true, false}) {
            SCOPED_TRACE("case " + std::to_string(n) + (first ? " on the first page" : " later"));
            engine.NewForm();
            Form("华北纸业有限公司", "NO00001216");
            TKPPage *page = engine.AddPage();
            page->SetPaperSize(kpA5);
            decorate(first ? engine.Pages(0) : page);
            AddText(page, "Page three", 60, 400, 0);
            std::string qt = tmp / ("qt" + std::to_string(n) + ".pdf");
            std::string mine = tmp / ("mine" + std::to_string(n++) + ".pdf");
            auto plain = TQtPrinterBackend::ToPdf(qt);
            plain->SetRecordedJobs(false);
            PrintRange(engine, *plain, 1, 3);
            auto recorded = TQtPrinterBackend::ToPdf(mine);
            PrintRange(engine, *recorded, 1, 3);

            EXPECT_NE(Shell("qpdf --check '" + mine + "' 2>&1").find("No syntax or stream"),
                      std::string::npos);
            const std::string producer = Shell("pdfinfo '" + mine + "' | grep Producer");
            EXPECT_EQ(producer.find("Pressel") != std::string::npos, !first) << producer;
            EXPECT_EQ(Shell("pdfinfo '" + mine + "' | grep -E 'Pages'"),
                      Shell("pdfinfo '" + qt + "' | grep -E 'Pages'"));
            if (first) {
                EXPECT_EQ(Shell("pdftotext -bbox '" + mine + "' - | grep word"),
                          Shell("pdftotext -bbox '" + qt + "' - | grep word"));
            } else {
                EXPECT_EQ(Shell("pdftotext '" + mine + "' -"), Shell("pdftotext '" + qt + "' -"));
            }
            for (int p = 1; p <= 3; ++p) {
                SCOPED_TRACE("page " + std::to_string(p));
                if (first || p == 3) {
                    QImage a = Dots(qt, p, tmp / "a"), b = Dots(mine, p, tmp / "b");
                    ASSERT_FALSE(a.isNull());
                    EXPECT_EQ(a, b);
                } else {
                    DotDiff d = CompareDots(qt, mine, p, tmp);
                    EXPECT_EQ(d.Elsewhere, 0);
                    EXPECT_LT(d.InText, d.Ink / 200);
                }
            }
        }
}

} // namespace
