/*
 * Checks how picture files become a picture choice. It covers the resolution each file kind
 * states, scans stored as the smallest bitmap that keeps their colours, resampling, loading by
 * extension with its error messages, and placing a picture at its true size on logos and page
 * backgrounds. The byte builders at the top produce minimal PNG, TIFF and JFIF headers that carry
 * chosen resolution fields. The PictureFiles fixture writes such bytes into a per-process
 * temporary folder. Tests pass their own TRasterReader to control and count decoding.
 */
#include "kpeditors/PictureImport.h"

#include "../picture/GraphicFixtures.h"
#include "picture/PictureDecode.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pressel;
using namespace pressel::fixtures;

namespace {

// Writes a big-endian 32-bit value as two big-endian halves, high half first.
void Be32(std::string &s, uint32_t v) {
    Be16(s, v >> 16);
    Be16(s, v & 0xFFFF);
}

// Builds the signature, an IHDR of 13 zero bytes, and a 9-byte pHYs chunk holding X and Y pixels
// per unit plus the unit byte. "CRC_" fills each checksum slot, and the cases still expect the
// resolution to be read.
std::string PngWithPhys(uint32_t ppmX, uint32_t ppmY, uint8_t unit) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    Be32(s, 13);
    s += "IHDR" + std::string(13, '\0') + "CRC_";
    Be32(s, 9);
    s += "pHYs";
    Be32(s, ppmX);
    Be32(s, ppmY);
    s += char(unit);
    s += "CRC_";
    return s;
}

// Builds a TIFF with one directory in either byte order: two rational resolution entries and a
// short unit entry, with the rational values placed right after the directory.
std::string TiffWithResolution(bool little, uint32_t num, uint32_t den, uint16_t unit) {
    std::string s = little ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    auto u16 = [&](uint32_t v) { little ? Le16(s, v) : Be16(s, v); };
    auto u32 = [&](uint32_t v) { little ? Le32(s, v) : Be32(s, v); };
    u32(8);
    u16(3);
    // The header is 8 bytes, the entry count 2, the three entries 12 bytes each, and the
    // next-directory offset 4, so the values start at 8 + 2 + 36 + 4 = 50, with the Y value 8
    // bytes later.
    const uint32_t data = 8 + 2 + 3 * 12 + 4;
    u16(282), u16(5), u32(1), u32(data);
    u16(283), u16(5), u32(1), u32(data + 8);
    // The short unit fits inside the entry and is padded with a zero short to fill its 4 bytes.
    u16(296), u16(3), u32(1), u16(unit), u16(0);
    u32(0);
    // Each resolution is num / den, so 600 over 2 reads as 300.
    u32(num), u32(den), u32(num), u32(den);
    return s;
}

// Overwrites bytes 13 to 17 of the fixture JPEG with a units byte and big-endian X and Y
// densities. The cases show unit 1 read as per inch, 2 as per centimetre (100 gives 254), and 0 as
// no resolution.
std::string JfifDensity(uint8_t units, uint16_t x, uint16_t y) {
    std::string s = JpegHeader(10, 10);
    s[13] = char(units);
    s[14] = char(x >> 8), s[15] = char(x & 0xFF);
    s[16] = char(y >> 8), s[17] = char(y & 0xFF);
    return s;
}

// A picture of w x h pixels stating dpi.
TPictureChoice Scan(int w, int h, double dpi) {
    // A grey picture with one black pixel, so exactly two colours, encoded as a scan bitmap that
    // records the dpi; DpiX and DpiY are set to match.
    TPictureChoice c;
    TBitmap32 b(w, h, 0xFF808080u);
    b.SetPixel(0, 0, 0xFF000000u);
    c.Picture.SetGraphic(kGraphicBitmap, EncodeScanBitmap(b, dpi, dpi));
    c.DpiX = c.DpiY = dpi;
    return c;
}

class PictureFiles : public ::testing::Test {
protected:
    // The process id in the name keeps concurrent test processes apart.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pressel_pictures_" + std::to_string(getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

} // namespace

TEST(PictureResolution, WhatEachFileKindStates) {
    // 3780 pixels per metre times 0.0254 gives 96.012 per inch.
    std::string bmp = EncodeBmp(TBitmap32(2, 2), 24); // 3780 per metre
    std::string noBmp = bmp;
    // Zeroes bytes 38 to 45, the two pixels-per-metre fields of the BMP info header, so the file
    // states no resolution.
    std::fill(noBmp.begin() + 38, noBmp.begin() + 46, '\0');
    struct Case {
        const char *what;
        std::string bytes;
        bool stated;
        double x, y;
    } cases[] = {
        {"bmp", bmp, true, 96.012, 96.012},
        {"bmp without", noBmp, false, 0, 0},
        {"jfif dpi", JfifDensity(1, 300, 200), true, 300, 200},
        {"jfif dpcm", JfifDensity(2, 100, 100), true, 254, 254},
        {"jfif aspect only", JfifDensity(0, 1, 1), false, 0, 0},
        {"png metre", PngWithPhys(11811, 11811, 1), true, 299.9994, 299.9994},
        {"png aspect only", PngWithPhys(1, 1, 0), false, 0, 0},
        {"tiff ii inch", TiffWithResolution(true, 600, 2, 2), true, 300, 300},
        {"tiff mm cm", TiffWithResolution(false, 100, 1, 3), true, 254, 254},
        {"tiff no unit", TiffWithResolution(true, 300, 1, 1), false, 0, 0},
        {"tiff zero denominator", TiffWithResolution(true, 300, 0, 2), false, 0, 0},
        {"garbage", "xyz", false, 0, 0},
        {"truncated png", PngWithPhys(11811, 11811, 1).substr(0, 40), false, 0, 0},
    };
    // Coordinates are compared only when a resolution is stated; 11811 per metre is 299.9994 per
    // inch, inside the 0.01 tolerance.
    for (const Case &c : cases) {
        double x = 0, y = 0;
        EXPECT_EQ(FileResolution(c.bytes, x, y), c.stated) << c.what;
        if (c.stated) {
            EXPECT_NEAR(x, c.x, 0.01) << c.what;
            EXPECT_NEAR(y, c.y, 0.01) << c.what;
        }
    }
}

TEST(ScanBitmap, SmallestKindThatKeepsEveryColour) {
    struct Case {
        int colours;
        int bits;
    } cases[] = {{2, 1}, {3, 8}, {256, 8}, {257, 24}};
    for (const Case &c : cases) {
        // Exactly that many colours, white among them, and a transparent pixel.
        TBitmap32 b(c.colours, 2, 0xFFFFFFFFu);
        // Row 0 gets the requested number of distinct colours, the first of them white, and row 1
        // is white, so the count stays exact.
        for (int x = 0; x < c.colours; ++x)
            b.SetPixel(x, 0, 0xFF000000u | (0xFFFFFFu - uint32_t(x) * 97u));
        // The transparent pixel adds no colour: it is expected back as opaque white.
        b.SetPixel(1, 1, 0x00123456u);
        std::string bmp = EncodeScanBitmap(b, 300, 150);
        // Byte 28 is the bits-per-pixel field; by these cases, 2 colours take 1 bit, 3 to 256 take
        // 8, and 257 take 24.
        EXPECT_EQ(uint8_t(bmp[28]), c.bits) << c.colours;
        double x = 0, y = 0;
        ASSERT_TRUE(FileResolution(bmp, x, y));
        EXPECT_NEAR(x, 300, 0.1);
        EXPECT_NEAR(y, 150, 0.1);
        TBitmap32 back;
        ASSERT_TRUE(DecodeBmp(bmp, back)) << c.colours;
        b.SetPixel(1, 1, 0xFFFFFFFFu);
        EXPECT_TRUE(back == b) << c.colours;
    }
}

TEST(ScanBitmap, ResampleAveragesTheCoveredPixels) {
    // Left half white, right half black.
    TBitmap32 b(4, 2, 0xFF000000u);
    b.FillRect(0, 0, 2, 2, 0xFFFFFFFFu);
    TBitmap32 half = ResampleBitmap(b, 2, 1);
    EXPECT_EQ(half.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(half.Pixel(1, 0), 0xFF000000u);
    // One pixel covering four white and four black pixels averages to 0x80 in each channel.
    EXPECT_EQ(ResampleBitmap(b, 1, 1).Pixel(0, 0), 0xFF808080u);
    TBitmap32 up = ResampleBitmap(b, 8, 4);
    // Enlarging copies the source: (3,3) falls in the white left half, (4,0) in the black right
    // half.
    EXPECT_EQ(up.Pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(up.Pixel(4, 0), 0xFF000000u);
}

TEST_F(PictureFiles, KindsErrorsAndScans) {
    // A scan: read by the reader, stored as a bitmap with its resolution.
    int calls = 0;
    // Counts its calls and returns a 30 x 20 bitmap, so a test can tell whether a file went
    // through the reader.
    TRasterReader reader = [&](std::string_view, TBitmap32 &out) {
        ++calls;
        out = TBitmap32(30, 20, 0xFF000000u);
        out.SetPixel(1, 1, 0xFFFFFFFFu);
        return true;
    };
    // The upper-case extension is still recognised; the width comes from the reader's bitmap,
    // while the dpi comes from the file's pHYs.
    TPictureChoice c = LoadPictureChoice(Write("scan.PNG", PngWithPhys(11811, 11811, 1)), reader);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.Picture.GraphicClass(), kGraphicBitmap);
    EXPECT_EQ(c.Picture.Width(), 30);
    EXPECT_NEAR(c.DpiX, 300, 0.01);
    // Four bytes of TIFF header still go through the reader but state no resolution.
    c = LoadPictureChoice(Write("scan.tif", "II*\0"), reader);
    EXPECT_FALSE(c.HasResolution());
    // Kept as they are.
    std::string bmp = EncodeBmp(TBitmap32(5, 4), 24);
    // A BMP is kept byte for byte without calling the reader, so the count stays at 2.
    c = LoadPictureChoice(Write("a.bmp", bmp), reader);
    EXPECT_EQ(c.Picture.Data(), bmp);
    EXPECT_FALSE(c.HasResolution()); // its 96 dpi header does not size it
    EXPECT_EQ(calls, 2);

    // Returns the exception text, or "no error" when loading succeeds.
    auto message = [&](const std::string &path, const TRasterReader &r) {
        try {
            LoadPictureChoice(path, r);
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    TRasterReader refuses = [](std::string_view, TBitmap32 &) { return false; };
    EXPECT_EQ(message(Write("a.xcf", "x"), reader), "Unknown picture file extension .xcf");
    // A reader that refuses gives the same message as undecodable data.
    EXPECT_EQ(message(Write("b.png", "not a png"), refuses), "Invalid picture data");
    // Headers that read but data that does not.
    EXPECT_EQ(message(Write("c.jpg", JpegHeader(40, 30)), reader), "Invalid picture data");
    EXPECT_EQ(message(Write("d.bmp", bmp.substr(0, 60)), reader), "Invalid picture data");
    EXPECT_EQ(message(Write("e.gif", "GIF89a"), reader), "Invalid picture data");
    EXPECT_EQ(message(Write("f.emf", "garbage"), reader), "Invalid picture data");
    EXPECT_NE(message((dir / "missing.bmp").string(), reader).find("missing.bmp"),
              std::string::npos);
}

TEST(PicturePlacement, TrueSizeOnLogosAndPages) {
    TKPEngine e;
    TKPPage *sheet = e.Pages(0); // Letter: 816 x 1056 at 96 per inch
    TKPPage *other = e.AddPage();
    TKPLogo *logo = sheet->AddLogo();
    TKPBarCode *bar = sheet->AddBarCode();
    int barWidth = bar->Width();

    // A whole Letter sheet scanned at 50 dpi: stretched over the page, kept as it is.
    TPictureChoice whole = Scan(425, 550, 50);
    // 425 / 50 * 96 = 816 and 550 / 50 * 96 = 1056, exactly the page, so the tile align gives way
    // to stretch.
    other->SetBackgroundAlign(kpTile);
    AssignPictureChoice(whole, {other});
    EXPECT_EQ(other->BackgroundAlign(), kpStretch);
    EXPECT_TRUE(*other->Background() == whole.Picture);

    // A cheque of 6 x 3 inches at 200 dpi: 576 x 288 form pixels on the logo and the page.
    TPictureChoice cheque = Scan(1200, 600, 200);
    // One choice goes to a page, a logo and a barcode in a single call; the page background is
    // sized to the form pixels with normal align, and the logo is sized and stretched.
    AssignPictureChoice(cheque, {sheet, logo, bar});
    EXPECT_EQ(sheet->BackgroundAlign(), kpNormal);
    EXPECT_EQ(sheet->Background()->Width(), 576);
    EXPECT_EQ(sheet->Background()->Height(), 288);
    EXPECT_TRUE(*logo->Picture() == cheque.Picture);
    EXPECT_EQ(logo->Width(), 576);
    EXPECT_EQ(logo->Height(), 288);
    EXPECT_TRUE(logo->Stretch());
    EXPECT_TRUE(*bar->Picture() == cheque.Picture);

    // Without a stated resolution nothing but the picture changes.
    TPictureChoice plain = cheque;
    plain.DpiX = plain.DpiY = 0;
    other->SetBackgroundAlign(kpTile);
    AssignPictureChoice(plain, {other});
    EXPECT_EQ(other->BackgroundAlign(), kpTile);
    EXPECT_TRUE(*other->Background() == plain.Picture);
    (void)barWidth;
}
