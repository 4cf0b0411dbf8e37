#include "barcode/BarcodeGenerator.h"
#include "picture/Picture.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace pressel;

namespace {

struct Sample {
    TBarcodeStyle style;
    const char *text;
    int options;
    int modules;         // symbol width in modules
    const char *scanned; // what a scanner reads (zbar's name and data)
};

// One valid sample a style, with check digits where they are optional.
const Sample kSamples[] = {
    {bsCode39, "1234567890", 3, 13 * 16 - 1, "CODE-39:12345678902"},
    {bsCode128A,
     "AB\x01"
     "C",
     3, 11 * 7 + 2,
     "CODE-128:AB\x01"
     "C"},
    {bsCode128B, "Hello, World!", 3, 11 * 16 + 2, "CODE-128:Hello, World!"},
    {bsCode128C, "1234567890", 3, 11 * 8 + 2, "CODE-128:1234567890"},
    {bsCode25Interleaved, "1234567890", 3, 4 + 6 * 18 + 5, "I2/5:012345678905"},
    {bsCodabar, "1234567890", 3, 2 * 13 + 11 * 11 + 12, "Codabar:A12345678903A"},
    {bsEAN8, "1234567", 3, 67, "EAN-8:12345670"},
    {bsEAN13, "123456789012", 3, 95, "EAN-13:1234567890128"},
    {bsUPCA, "01234567890", 3, 95, "UPC-A:012345678905"},
    {bsUPCE, "0123456", 3, 51, "UPC-E:01234565"},
};

void Configure(TBarcodeGenerator &g, TBarcodeStyle style, const std::string &text, int options,
               int ppi = 96) {
    g.BeginUpdate();
    g.SetStyle(style);
    g.SetOptions(options);
    g.SetPixelsPerInch(ppi);
    g.SetText(text);
    g.EndUpdate();
}

bool IsInk(const TBitmap32 &b, int x, int y) {
    return (b.Pixel(x, y) & 0xFF) < 128;
}

// Widths of the runs of equal pixels along row y.
std::vector<int> Runs(const TBitmap32 &b, int y) {
    std::vector<int> runs;
    for (int x = 0; x < b.Width(); ++x) {
        if (x == 0 || IsInk(b, x, y) != IsInk(b, x - 1, y))
            runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

std::string ZintRow(int symbology, const std::string &text) {
    zint_symbol *s = ZBarcode_Create();
    s->symbology = symbology;
    ZBarcode_Encode(s, reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
    std::string row;
    for (int x = 0; x < s->width; ++x)
        row += (s->encoded_data[0][x >> 3] >> (x & 7)) & 1 ? '1' : '0';
    ZBarcode_Delete(s);
    return row;
}

std::string BarRow(const TBitmap32 &b) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x)
        row += IsInk(b, x, 0) ? '1' : '0';
    return row;
}

} // namespace

TEST(BarcodeGenerator, EveryStyleEncodesASampleModuleForModule) {
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.text);
        TBarcodeGenerator g;
        Configure(g, s.style, s.text, s.options & ~TBarcodeGenerator::kShowText);
        ASSERT_EQ(g.LastError(), "");
        ASSERT_FALSE(g.BmpData().empty());
        EXPECT_EQ(g.BmpData().substr(0, 2), "BM");
        TPicture p;
        p.SetGraphic(kGraphicBitmap, g.BmpData());
        EXPECT_EQ(p.Width(), s.modules); // one module is one pixel at 96 ppi and 0.2 mm
        EXPECT_EQ(p.Height(), 76);       // 20 mm at 96 ppi
        EXPECT_TRUE(IsInk(g.Bitmap(), 0, 0));
        EXPECT_TRUE(IsInk(g.Bitmap(), g.Bitmap().Width() - 1, 75)); // no quiet zone
    }
}

TEST(BarcodeGenerator, SymbolInModulesMatchesTheBitmap) {
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.text);
        TBarcodeGenerator g;
        Configure(g, s.style, s.text, s.options & ~TBarcodeGenerator::kShowText);
        TBarcodeSymbol symbol;
        std::string error;
        ASSERT_TRUE(g.Encode(symbol, error)) << error;
        ASSERT_TRUE(symbol.Linear());
        ASSERT_EQ(symbol.columns, s.modules);
        std::string row;
        for (int x = 0; x < symbol.columns; ++x)
            row += symbol.Dark(0, x) ? '1' : '0';
        EXPECT_EQ(row, BarRow(g.Bitmap()));
        EXPECT_EQ(symbol.text, ""); // no human-readable text without the option
    }
    TBarcodeGenerator g;
    Configure(g, bsCode128B, "abc", TBarcodeGenerator::kShowText);
    g.SetBarWidthMM(0.33f);
    g.SetHeightMM(10);
    g.SetDensity(2);
    // 0.33 mm is 7.8 dots at 600 dpi: 8 dots, doubled by the density.
    EXPECT_EQ(g.ModuleDots(600), 16);
    EXPECT_EQ(g.ModuleDots(96), 2);
    EXPECT_EQ(g.BarHeightDots(600), 236);
    TBarcodeSymbol symbol;
    std::string error;
    ASSERT_TRUE(g.Encode(symbol, error));
    EXPECT_EQ(symbol.text, "abc");
    g.SetStyle(bsCode128C);
    EXPECT_FALSE(g.Encode(symbol, error));
    EXPECT_EQ(error, "Code 128 C needs an even number of digits");
    g.SetText("");
    EXPECT_FALSE(g.Encode(symbol, error));
}

TEST(BarcodeGenerator, Code128SetsMatchTheReferenceEncoder) {
    TBarcodeGenerator g;
    for (char first : {' ', char(' ' + 48)}) { // the reference takes 60 characters at most
        std::string printable;
        for (char c = first; c < first + 48 && c < 127; ++c)
            printable += c;
        Configure(g, bsCode128B, printable, 0);
        EXPECT_EQ(BarRow(g.Bitmap()), ZintRow(BARCODE_CODE128B, printable));
    }
    // All-digit text of even length: the automatic encoder uses set C throughout.
    Configure(g, bsCode128C, "00998877665544332211", 0);
    EXPECT_EQ(BarRow(g.Bitmap()), ZintRow(BARCODE_CODE128, "00998877665544332211"));
    Configure(g, bsCode128A,
              "\x01\x1F"
              "ABC",
              0);
    EXPECT_EQ(BarRow(g.Bitmap()), ZintRow(BARCODE_CODE128, "\x01\x1F"
                                                           "ABC"));
}

// The human-readable text is set from libzint's glyphs: it must look exactly like the text
// libzint draws itself under a symbol of the same text.
TEST(BarcodeGenerator, TextIsLibzintsOwnRendering) {
    const std::string text = "Hello, World! 123 {|}~";
    TBarcodeGenerator g;
    Configure(g, bsCode128B, text, TBarcodeGenerator::kShowText);
    const TBitmap32 &b = g.Bitmap();
    const int bars = 76;

    zint_symbol *s = ZBarcode_Create();
    s->symbology = BARCODE_CODE128B;
    s->height = 1;
    ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char *>(text.data()),
                               int(text.size()), 0);
    ASSERT_NE(s->bitmap, nullptr);
    auto zintInk = [&](int x, int y) {
        return s->bitmap[(size_t(y) * s->bitmap_width + x) * 3] < 128;
    };
    // Ink boxes of both text bands, compared pixel for pixel.
    auto box = [](int w, int y0, int y1, auto ink) {
        int l = w, r = -1, t = y1, bt = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                if (ink(x, y)) {
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y),
                    bt = std::max(bt, y);
                }
        return std::array<int, 4>{l, t, r, bt};
    };
    auto ours = box(b.Width(), bars, b.Height(), [&](int x, int y) { return IsInk(b, x, y); });
    const int zintBars = 2; // one module high at two pixels a module
    auto theirs = box(s->bitmap_width, zintBars, s->bitmap_height, zintInk);
    ASSERT_EQ(ours[2] - ours[0], theirs[2] - theirs[0]);
    ASSERT_EQ(ours[3] - ours[1], theirs[3] - theirs[1]);
    int differ = 0;
    for (int y = 0; y <= ours[3] - ours[1]; ++y)
        for (int x = 0; x <= ours[2] - ours[0]; ++x)
            differ += IsInk(b, ours[0] + x, ours[1] + y) != zintInk(theirs[0] + x, theirs[1] + y);
    EXPECT_EQ(differ, 0);
    ZBarcode_Delete(s);

    // Long texts, beyond what libzint would draw under one symbol, keep their text.
    Configure(g, bsCode128B, std::string(150, 'W'), TBarcodeGenerator::kShowText);
    EXPECT_GT(g.Bitmap().Height(), bars + 5);
}

// A text wider than its bars sets the symbol's width: the size told before the bitmap is made
// is the bitmap's, and the text's ink reaches both of its edges, for every character.
TEST(BarcodeGenerator, ATextWiderThanItsBarsSetsTheWidth) {
    std::vector<std::string> texts = {" lead", "trail ", "iiii", "WWWW", "|", "a b"};
    for (int c = 32; c < 127; c += 12) {
        std::string t;
        for (int k = c; k < c + 12 && k < 127; ++k)
            t += char(k);
        texts.push_back(t);
    }
    for (int ppi : {96, 300, 600})
        for (const std::string &text : texts) {
            SCOPED_TRACE(testing::Message() << "'" << text << "' at " << ppi);
            TBarcodeGenerator g;
            g.SetBarWidthMM(0);
            Configure(g, bsCode128B, text, TBarcodeGenerator::kShowText, ppi);
            const TBarcodeGenerator::TSize told = g.ResultSize();
            const TBitmap32 &b = g.Bitmap();
            ASSERT_EQ(b.Width(), told.Width);
            ASSERT_EQ(b.Height(), told.Height);
            int left = b.Width(), right = -1;
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    if (IsInk(b, x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            if (ppi > 96) { // the text is the wider part
                EXPECT_EQ(left, 0);
                EXPECT_EQ(right, b.Width() - 1);
            }
        }
}

TEST(BarcodeGenerator, SizesFollowBarWidthHeightDensityAndResolution) {
    struct Case {
        float barMM;
        double heightMM;
        int density, ppi;
        int module, barRows;
    };
    const Case cases[] = {
        {0.2f, 20, 1, 96, 1, 76},      {0.5f, 20, 1, 96, 2, 76}, {0.2f, 20, 3, 96, 3, 76},
        {0.2f, 10, 1, 300, 2, 118},    {0.1f, 5, 2, 96, 2, 19},  {0.0f, 0, 0, 96, 1, 1},
        {0.35f, 25.4, 1, 600, 8, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.barMM << " mm x" << c.density << " at " << c.ppi);
        TBarcodeGenerator g;
        g.BeginUpdate();
        g.SetBarWidthMM(c.barMM);
        g.SetHeightMM(c.heightMM);
        g.SetDensity(c.density);
        g.EndUpdate();
        Configure(g, bsEAN13, "1234567890128", 0, c.ppi);
        EXPECT_EQ(g.ModulePixels(), c.module);
        EXPECT_EQ(g.Bitmap().Width(), 95 * c.module);
        EXPECT_EQ(g.Bitmap().Height(), c.barRows);
        for (int run : Runs(g.Bitmap(), 0)) // every bar and space is whole modules wide
            EXPECT_EQ(run % c.module, 0);
    }
}

// A printer or a PDF asks for the size, the error and the encoding, never the bitmap: they
// are known without making it, and it is made once, when a screen or a file asks for it.
TEST(BarcodeGenerator, TheBitmapIsMadeOnlyWhenAskedFor) {
    TBarcodeGenerator g;
    int changes = 0;
    g.OnChange = [&] { ++changes; };
    for (int options : {0, int(TBarcodeGenerator::kShowText)}) {
        SCOPED_TRACE(options);
        for (const char *text : {"NO0001", "NO0002-LONGER"}) {
            Configure(g, bsCode128B, text, options);
            EXPECT_TRUE(g.Stale());
            const TBarcodeGenerator::TSize size = g.ResultSize();
            EXPECT_EQ(g.LastError(), "");
            TBarcodeSymbol symbol;
            std::string error;
            EXPECT_TRUE(g.Encode(symbol, error));
            EXPECT_TRUE(g.Stale()); // none of these made the bitmap
            const int before = changes;
            EXPECT_EQ(g.Bitmap().Width(), size.Width);
            EXPECT_EQ(g.Bitmap().Height(), size.Height);
            EXPECT_FALSE(g.Stale());
            EXPECT_EQ(changes, before + 1);
            EXPECT_EQ(g.ResultSize().Width, size.Width);
        }
    }
    Configure(g, bsCode128C, "123", 0); // cannot be encoded
    EXPECT_EQ(g.LastError(), "Code 128 C needs an even number of digits");
    EXPECT_TRUE(g.Stale());
    EXPECT_EQ(g.ResultSize().Width, 0);
}

TEST(BarcodeGenerator, OptionsChangeTheSymbol) {
    TBarcodeGenerator g;
    int changes = 0;
    g.OnChange = [&] { ++changes; };
    int stale = 0;
    g.OnStale = [&] { ++stale; };
    Configure(g, bsCode39, "ABC", 0);
    EXPECT_EQ(stale, 1);   // one regeneration for the whole update
    EXPECT_EQ(changes, 0); // the bitmap is made when asked for
    const TBitmap32 plain = g.Bitmap();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(plain.Width(), 5 * 16 - 1);

    g.SetOptions(TBarcodeGenerator::kCheckDigit);
    EXPECT_EQ(g.Bitmap().Width(), 6 * 16 - 1); // one more character
    EXPECT_EQ(changes, 2);

    g.SetOptions(TBarcodeGenerator::kShowText);
    const TBitmap32 &text = g.Bitmap();
    EXPECT_EQ(text.Width(), plain.Width());
    ASSERT_GT(text.Height(), plain.Height() + 5);
    int ink = 0;
    for (int y = plain.Height(); y < text.Height(); ++y)
        for (int x = 0; x < text.Width(); ++x)
            ink += IsInk(text, x, y);
    EXPECT_GT(ink, 30); // "*ABC*" under the bars
    const int band = text.Height() - plain.Height();
    Configure(g, bsCode39, "ABC", TBarcodeGenerator::kShowText, 192);
    EXPECT_GE(g.Bitmap().Height() - 151, 2 * band - 2); // the text grows with the resolution

    // Code 128 always has its check symbol: the option changes nothing, nothing is reported.
    Configure(g, bsCode128B, "abc", 0);
    changes = 0;
    g.SetOptions(TBarcodeGenerator::kCheckDigit);
    g.SetText("abc");
    EXPECT_EQ(changes, 0);
}

TEST(BarcodeGenerator, ColorsAndSystemColors) {
    TBarcodeGenerator g;
    g.SetColorBar(0x0000FF); // red
    g.SetColorBK(0xFFFF00);  // aqua
    Configure(g, bsCode128B, "x", 0);
    EXPECT_EQ(g.Bitmap().Pixel(0, 0), PixelFromColor(0x0000FF));
    EXPECT_EQ(g.Bitmap().Pixel(2, 0), PixelFromColor(0xFFFF00));
    g.SetColorBar(0x80000008); // clWindowText
    g.SetColorBK(0x1FFFFFFF);  // clNone
    EXPECT_EQ(g.Bitmap().Pixel(0, 0), PixelFromColor(0x000000));
    EXPECT_EQ(g.Bitmap().Pixel(2, 0), PixelFromColor(0xFFFFFF));
    g.SetColorBK(0x8000000F); // clBtnFace
    EXPECT_EQ(g.Bitmap().Pixel(2, 0), PixelFromColor(0xFFFFFF));
}

TEST(BarcodeGenerator, TextThatCannotBeEncodedGivesNoBitmap) {
    struct Case {
        TBarcodeStyle style;
        std::string text;
        int options;
        const char *error; // start of LastError
    };
    const Case cases[] = {
        {bsEAN13, "12345678901A", 3, "EAN-13 takes digits only"},
        {bsEAN13, "1234567890", 3, "EAN-13 needs 12 digits, or 13 with the check digit"},
        {bsEAN13, "123456789012", 1, "EAN-13 needs 13 digits with the check digit"},
        {bsEAN13, "1234567890127", 3, "Error"}, // wrong check digit
        {bsEAN8, "12345671", 1, "Error"},
        {bsUPCA, "0123456789", 3, "UPC-A needs 11 digits"},
        {bsUPCE, "2234567", 3, "UPC-E number system must be 0 or 1"},
        {bsCode128C, "12345", 3, "Code 128 C needs an even number of digits"},
        {bsCode128C, "12AB", 3, "Code 128 C takes digits only"},
        {bsCode128A, "abc", 3, "'a' cannot be encoded in Code 128 A"},
        {bsCode128B, "\xD6\xD0", 3, "code 214 cannot be encoded in Code 128 B"},
        {bsCode128B, "tab\t", 3, "code 9 cannot be encoded in Code 128 B"},
        {bsCode39, "A~B", 3, "Error"},
        {bsCodabar, "12X4", 3, "Error"},
        {bsCode25Interleaved, "12A4", 3, "Error"},
        {bsCode39, std::string(2000, 'A'), 3, "Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        TBarcodeGenerator g;
        int changes = 0;
        g.OnChange = [&] { ++changes; };
        Configure(g, bsCode128B, "ok", 0);
        EXPECT_FALSE(g.BmpData().empty());
        Configure(g, c.style, c.text, c.options);
        EXPECT_EQ(g.ResultSize().Width, 0);
        EXPECT_TRUE(g.BmpData().empty());
        EXPECT_TRUE(g.Bitmap().Empty());
        EXPECT_EQ(g.LastError().rfind(c.error, 0), 0u) << g.LastError();
        EXPECT_EQ(changes, 2); // the bitmap went away
        g.SetText("");
        EXPECT_EQ(g.LastError(), "");
    }
    TBarcodeGenerator g;
    Configure(g, bsCode128B, "x", 0);
    g.SetHeightMM(1e9);
    EXPECT_EQ(g.LastError(), "Barcode too large");
    EXPECT_TRUE(g.BmpData().empty());
    g.SetHeightMM(std::nan(""));
    EXPECT_EQ(g.Bitmap().Height(), 1);
    g.SetDensity(1 << 30);
    EXPECT_EQ(g.LastError(), "Barcode too large");
}

// The proof that the bars scan: each sample, with its text, is stretched to a printer's
// resolution the way printing copies pixels, and read back by zbar.
TEST(BarcodeGenerator, PrintedSymbolsScan) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zbarimg is not installed";
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("pressel_barcode_" + std::to_string(::getpid()) + ".bmp");
    for (int printerDpi : {300, 600}) {
        for (const Sample &s : kSamples) {
            SCOPED_TRACE(testing::Message() << s.scanned << " at " << printerDpi << " dpi");
            TBarcodeGenerator g;
            Configure(g, s.style, s.text, s.options);
            const TBitmap32 &b = g.Bitmap();
            const double f = printerDpi / 96.0;
            const int w = int(b.Width() * f), h = int(b.Height() * f), margin = printerDpi / 8;
            TBitmap32 paper(w + 2 * margin, h + 2 * margin, PixelFromColor(0xFFFFFF));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    paper.SetPixel(margin + x, margin + y, b.Pixel(int(x / f), int(y / f)));
            std::ofstream(file, std::ios::binary) << EncodeBmp(paper, 24);
            std::string command =
                "zbarimg -q -Supca.enable -Supce.enable '" + file.string() + "' 2>/dev/null";
            std::string out;
            if (FILE *pipe = popen(command.c_str(), "r")) {
                char buf[256];
                while (fgets(buf, sizeof buf, pipe))
                    out += buf;
                pclose(pipe);
            }
            EXPECT_EQ(out, std::string(s.scanned) + "\n");
        }
    }
    fs::remove(file);
}
