// The two-dimensional styles: what the generator draws must be libzint's symbol module
// for module, and must scan back as the text the user typed (Chinese included).
#include "barcode/BarcodeGenerator.h"
#include "barcode/MatrixBarcode.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace pressel;

namespace {

// "中文" and "顺丰速运 运单" in the form's code page (GBK).
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";
const std::string kWaybill = "\xCB\xB3\xB7\xE1\xCB\xD9\xD4\xCB \xD4\xCB\xB5\xA5";

struct Sample {
    TBarcodeStyle style;
    std::string text; // GBK bytes
    std::string utf8; // what a reader gives back
    int density;
    const char *format; // ZXingReader's name of the symbology
};

const Sample kSamples[] = {
    {bsQRCode, "HELLO 12345", "HELLO 12345", 1, "QRCode"},
    {bsQRCode, "SF1234567890 " + kWaybill, "SF1234567890 顺丰速运 运单", 2, "QRCode"},
    {bsQRCode, std::string(300, '7'), std::string(300, '7'), 4, "QRCode"},
    {bsDataMatrix, "ABC-123", "ABC-123", 1, "DataMatrix"},
    {bsDataMatrix, kZhongWen + " 2026", "中文 2026", 3, "DataMatrix"},
    {bsPDF417, "Invoice 0042", "Invoice 0042", 2, "PDF417"},
    {bsPDF417, kWaybill, "顺丰速运 运单", 5, "PDF417"},
};

void Configure(TBarcodeGenerator &g, TBarcodeStyle style, const std::string &text, int density,
               float barMM = 0.5f) {
    g.BeginUpdate();
    g.SetStyle(style);
    g.SetText(text);
    g.SetDensity(density);
    g.SetBarWidthMM(barMM);
    g.SetOptions(TBarcodeGenerator::kShowText | TBarcodeGenerator::kCheckDigit);
    g.EndUpdate();
}

bool IsInk(const TBitmap32 &b, int x, int y) {
    return (b.Pixel(x, y) & 0xFF) < 128;
}

std::string RunCommand(const std::string &command) {
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, pipe))
            out += buf;
        pclose(pipe);
    }
    return out;
}

bool HaveTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The value of a "Key:   value" line of ZXingReader's report ("" when absent).
std::string Field(const std::string &report, const std::string &key) {
    size_t at = report.find(key + ":");
    if (at == std::string::npos)
        return "";
    at = report.find_first_not_of(' ', at + key.size() + 1);
    std::string value = report.substr(at, report.find('\n', at) - at);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// The bitmap on white paper with a quiet zone, each pixel three times as wide and high,
// as a 24-bit BMP file.
std::filesystem::path Paper(const TBitmap32 &b, const std::string &name) {
    const int f = 3, margin = 40;
    TBitmap32 paper(b.Width() * f + 2 * margin, b.Height() * f + 2 * margin,
                    PixelFromColor(0xFFFFFF));
    for (int y = 0; y < b.Height() * f; ++y)
        for (int x = 0; x < b.Width() * f; ++x)
            paper.SetPixel(margin + x, margin + y, b.Pixel(x / f, y / f));
    const auto file = std::filesystem::temp_directory_path() /
                      ("pressel_2d_" + std::to_string(::getpid()) + "_" + name + ".bmp");
    std::ofstream(file, std::ios::binary) << EncodeBmp(paper, 24);
    return file;
}

std::string ZXingReport(const TBitmap32 &b) {
    const auto file = Paper(b, "zx");
    std::string report = RunCommand("ZXingReader '" + file.string() + "' 2>/dev/null");
    std::filesystem::remove(file);
    return report;
}

} // namespace

// The symbol in modules is libzint's own, one row a module row; the bitmap draws it at
// ModulePixels a module with PDF417's rows three modules high, and nothing else (no text).
TEST(MatrixBarcode, ModulesAreLibzintsSymbolAndTheBitmapDrawsThem) {
    CodePage::SetSystem("936");
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.utf8.substr(0, 30));
        TBarcodeGenerator g;
        Configure(g, s.style, s.text, s.density);
        TBarcodeSymbol symbol;
        std::string error;
        ASSERT_TRUE(g.Encode(symbol, error)) << error;
        EXPECT_FALSE(symbol.Linear());
        EXPECT_EQ(symbol.text, "");

        zint_symbol *z = ZBarcode_Create();
        z->symbology = s.style == bsQRCode       ? BARCODE_QRCODE
                       : s.style == bsDataMatrix ? BARCODE_DATAMATRIX
                                                 : BARCODE_PDF417;
        z->option_1 = s.style == bsDataMatrix ? 0 : s.density;
        z->option_3 = s.style == bsDataMatrix ? DM_SQUARE : 0;
        z->input_mode = UNICODE_MODE;
        z->eci = s.utf8 == s.text ? 0 : 26;
        ASSERT_LT(ZBarcode_Encode(z, reinterpret_cast<const unsigned char *>(s.utf8.data()),
                                  int(s.utf8.size())),
                  ZINT_ERROR);
        ASSERT_EQ(symbol.columns, z->width);
        ASSERT_EQ(symbol.Rows(), z->rows);
        int differ = 0;
        for (int r = 0; r < z->rows; ++r) {
            EXPECT_EQ(symbol.rowHeights[r], s.style == bsPDF417 ? 3 : 1);
            for (int x = 0; x < z->width; ++x)
                differ += symbol.Dark(r, x) != bool((z->encoded_data[r][x >> 3] >> (x & 7)) & 1);
        }
        EXPECT_EQ(differ, 0);
        if (s.style == bsDataMatrix) {
            EXPECT_EQ(z->rows, z->width); // square
        }
        ZBarcode_Delete(z);

        // 0.5 mm at 96 ppi: two pixels a module, whatever Density and HeightMM hold.
        const TBitmap32 &b = g.Bitmap();
        ASSERT_EQ(g.ModulePixels(), 2);
        const int rowModules = s.style == bsPDF417 ? 3 : 1;
        ASSERT_EQ(b.Width(), symbol.columns * 2);
        ASSERT_EQ(b.Height(), symbol.Rows() * rowModules * 2);
        differ = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                differ += IsInk(b, x, y) != symbol.Dark(y / (2 * rowModules), x / 2);
        EXPECT_EQ(differ, 0);
    }
}

TEST(MatrixBarcode, DensityIsTheLevelNotTheModuleWidth) {
    TBarcodeGenerator g;
    Configure(g, bsQRCode, "HELLO", 3, 0.33f);
    g.SetHeightMM(50);
    EXPECT_EQ(g.ModuleDots(600), 8); // 0.33 mm at 600 dpi, not tripled
    EXPECT_EQ(g.ModulePixels(), 1);
    EXPECT_EQ(g.Bitmap().Width(), 21); // version 1, one pixel a module
    EXPECT_EQ(g.Bitmap().Height(), 21);
    g.SetStyle(bsCode128B);
    EXPECT_EQ(g.ModuleDots(600), 24); // a linear style still multiplies

    // Out-of-range levels take the nearest level: the same symbol as that level.
    struct Case {
        TBarcodeStyle style;
        int density, same;
    };
    const Case cases[] = {{bsQRCode, 0, 1},     {bsQRCode, -5, 1}, {bsQRCode, 9, 4},
                          {bsPDF417, -1, 0},    {bsPDF417, 20, 8}, {bsDataMatrix, 7, 1},
                          {bsDataMatrix, -3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " density " << c.density);
        TBarcodeGenerator a, b;
        Configure(a, c.style, "PRESSEL 2D", c.density);
        Configure(b, c.style, "PRESSEL 2D", c.same);
        EXPECT_EQ(a.LastError(), "");
        EXPECT_FALSE(a.BmpData().empty());
        EXPECT_EQ(a.BmpData(), b.BmpData());
    }
}

// The level a reader finds in the symbol is the one Density asks for.
TEST(MatrixBarcode, ReaderSeesTheErrorCorrectionLevel) {
    if (!HaveTool("ZXingReader"))
        GTEST_SKIP() << "ZXingReader is not installed";
    struct Case {
        TBarcodeStyle style;
        int density;
        const char *level;
    };
    const Case cases[] = {{bsQRCode, 1, "L"}, {bsQRCode, 2, "M"}, {bsQRCode, 3, "Q"},
                          {bsQRCode, 4, "H"}, {bsPDF417, 0, "0"}, {bsPDF417, 4, "4"},
                          {bsPDF417, 8, "8"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " density " << c.density);
        TBarcodeGenerator g;
        Configure(g, c.style, "LEVEL TEST", c.density);
        const std::string report = ZXingReport(g.Bitmap());
        EXPECT_EQ(Field(report, "Text"), "LEVEL TEST") << report;
        EXPECT_EQ(Field(report, "EC Level"), c.level) << report;
    }
}

// Every sample, printed on white paper, reads back as the text the user typed: ZXing reads
// all three symbologies, zbar the QR Codes.
TEST(MatrixBarcode, SymbolsScanBackAsTheirText) {
    CodePage::SetSystem("936");
    const bool zxing = HaveTool("ZXingReader"), zbar = HaveTool("zbarimg");
    if (!zxing && !zbar)
        GTEST_SKIP() << "neither ZXingReader nor zbarimg is installed";
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.utf8.substr(0, 30));
        TBarcodeGenerator g;
        Configure(g, s.style, s.text, s.density, 0.2f);
        ASSERT_FALSE(g.Bitmap().Empty()) << g.LastError();
        if (zxing) {
            const std::string report = ZXingReport(g.Bitmap());
            EXPECT_EQ(Field(report, "Format"), s.format) << report;
            EXPECT_EQ(Field(report, "Text"), s.utf8) << report;
        }
        if (zbar && s.style == bsQRCode) {
            const auto file = Paper(g.Bitmap(), "zbar");
            EXPECT_EQ(RunCommand("zbarimg -q '" + file.string() + "' 2>/dev/null"),
                      "QR-Code:" + s.utf8 + "\n");
            std::filesystem::remove(file);
        }
    }
}

TEST(MatrixBarcode, TextThatDoesNotFitGivesNoBitmapAndTheReason) {
    struct Case {
        TBarcodeStyle style;
        std::string text;
        int density;
    };
    // A QR Code holds at most 7,089 digits at level L, 3,057 at H, 2,953 bytes at L; a
    // Data Matrix 3,116 digits or 2,335 letters; a PDF417 2,710 digits or 1,850 letters.
    const Case cases[] = {
        {bsQRCode, std::string(3500, '1'), 4},     {bsQRCode, std::string(8000, '1'), 1},
        {bsQRCode, std::string(5000, 'x'), 1},     {bsDataMatrix, std::string(3200, '1'), 1},
        {bsDataMatrix, std::string(2400, 'x'), 1}, {bsPDF417, std::string(3000, '1'), 8},
        {bsPDF417, std::string(2000, 'x'), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.text.size() << " characters");
        TBarcodeGenerator g;
        Configure(g, c.style, "ok", c.density);
        ASSERT_FALSE(g.BmpData().empty());
        g.SetText(c.text);
        EXPECT_TRUE(g.BmpData().empty());
        EXPECT_TRUE(g.Bitmap().Empty());
        EXPECT_EQ(g.LastError().rfind("Error", 0), 0u) << g.LastError();
        TBarcodeSymbol symbol;
        std::string error;
        EXPECT_FALSE(g.Encode(symbol, error));
        EXPECT_EQ(error, g.LastError());
        EXPECT_EQ(symbol.Rows(), 0);
    }
    // The same 3,500 digits fit at level L.
    TBarcodeGenerator g;
    Configure(g, bsQRCode, std::string(3500, '1'), 1);
    EXPECT_EQ(g.LastError(), "");
    EXPECT_FALSE(g.BmpData().empty());
}

// A thread encodes every symbol on one libzint symbol: a text that does not fit (here UTF-8,
// behind an ECI) must leave nothing behind that changes the next symbol or the next error.
TEST(MatrixBarcode, TextThatDoesNotFitLeavesTheNextSymbolAlone) {
    struct Case {
        TBarcodeStyle style;
        std::string fits, fails;
        int density;
    };
    std::string chinese; // 3,000 bytes: more than any of the three holds
    for (int i = 0; i < 1000; ++i)
        chinese += "中";
    const Case cases[] = {{bsQRCode, "HELLO 12345", chinese, 2},
                          {bsDataMatrix, "ABC-123", chinese, 1},
                          {bsPDF417, "Invoice 0042", chinese, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fits);
        TBarcodeSymbol before, after, none;
        std::string error, firstError, secondError;
        ASSERT_TRUE(EncodeMatrixSymbol(c.style, c.fits, c.density, before, error)) << error;
        EXPECT_FALSE(EncodeMatrixSymbol(c.style, c.fails, c.density, none, firstError));
        ASSERT_TRUE(EncodeMatrixSymbol(c.style, c.fits, c.density, after, error)) << error;
        EXPECT_FALSE(EncodeMatrixSymbol(c.style, c.fails, c.density, none, secondError));
        EXPECT_EQ(after.columns, before.columns);
        EXPECT_EQ(after.rowHeights, before.rowHeights);
        EXPECT_EQ(after.modules, before.modules);
        EXPECT_EQ(firstError.rfind("Error", 0), 0u) << firstError;
        EXPECT_EQ(secondError, firstError);
    }
}

// The QR Code mask is chosen on rows of bits for the smaller symbols: the symbol must be
// the one libzint chooses itself, for every size and level and for numeric, alphanumeric,
// byte and UTF-8 texts.
TEST(MatrixBarcode, QrCodeMaskIsLibzintsChoice) {
    const std::string alphabets[] = {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:",
                                     "abcdefghij\x01\x7f{}~", "中文条码12AB"};
    int compared = 0;
    unsigned seed = 12345;
    for (int level = 1; level <= 4; ++level)
        for (int length = 1; length <= 420; length += 1 + length / 6)
            for (const std::string &alphabet : alphabets) {
                std::string text;
                while (text.size() < size_t(length)) {
                    seed = seed * 1103515245u + 12345u;
                    size_t at = (seed >> 16) % alphabet.size();
                    if (alphabet == alphabets[3]) // whole UTF-8 characters
                        while (at > 0 && (static_cast<unsigned char>(alphabet[at]) & 0xC0) == 0x80)
                            --at;
                    size_t n = 1;
                    while (at + n < alphabet.size() &&
                           (static_cast<unsigned char>(alphabet[at + n]) & 0xC0) == 0x80)
                        ++n;
                    text += alphabet.substr(at, n);
                }
                SCOPED_TRACE(text);
                TBarcodeSymbol symbol;
                std::string error;
                const bool encoded = EncodeMatrixSymbol(bsQRCode, text, level, symbol, error);
                zint_symbol *z = ZBarcode_Create();
                z->symbology = BARCODE_QRCODE;
                z->option_1 = level;
                z->input_mode = DATA_MODE;
                const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x80;
                });
                z->eci = ascii ? 0 : 26;
                const bool fits =
                    ZBarcode_Encode(z, reinterpret_cast<const unsigned char *>(text.data()),
                                    int(text.size())) < ZINT_ERROR;
                ASSERT_EQ(encoded, fits) << error;
                if (fits) {
                    ASSERT_EQ(symbol.columns, z->width);
                    ASSERT_EQ(symbol.Rows(), z->rows);
                    int differ = 0;
                    for (int r = 0; r < z->rows; ++r)
                        for (int x = 0; x < z->width; ++x)
                            differ += symbol.Dark(r, x) !=
                                      bool((z->encoded_data[r][x >> 3] >> (x & 7)) & 1);
                    ASSERT_EQ(differ, 0) << "level " << level << ", " << z->width << " modules";
                    ++compared;
                }
                ZBarcode_Delete(z);
            }
    EXPECT_GT(compared, 300);
}
