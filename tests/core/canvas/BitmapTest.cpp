#include "canvas/Bitmap.h"
#include "canvas/Bytes.h"
#include "picture/Picture.h"

#include <gtest/gtest.h>

using namespace pressel;
using namespace pressel::bytes;

namespace {

// Reads pixel (x, y) of a BMP file written bottom-up, as 0x00RRGGBB (+ alpha for 32 bits).
uint32_t BmpPixel(const std::string &bmp, int x, int y) {
    const int w = I32(bmp, 18), h = I32(bmp, 22), bpp = U16(bmp, 28);
    const size_t row = (size_t(w) * bpp / 8 + 3) / 4 * 4;
    const size_t at = U32(bmp, 10) + row * size_t(h - 1 - y) + size_t(x) * bpp / 8;
    uint32_t v = U8(bmp, at) | (U8(bmp, at + 1) << 8) | (U8(bmp, at + 2) << 16);
    return bpp == 32 ? v | (uint32_t(U8(bmp, at + 3)) << 24) : v;
}

} // namespace

TEST(Bitmap, EncodesCompleteBottomUpBmpFiles) {
    TBitmap32 bmp(3, 2, PixelFromColor(0xFFFFFF));
    bmp.SetPixel(0, 0, PixelFromColor(0x0000FF)); // red, top left
    bmp.SetPixel(2, 1, 0x80102030);               // bottom right, half transparent
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        std::string file = EncodeBmp(bmp, bpp);
        const size_t row = 12; // 3 x 3 bytes padded to 12, or 3 x 4 bytes
        ASSERT_EQ(file.size(), 54 + row * 2);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(U32(file, 2), file.size());
        EXPECT_EQ(U32(file, 10), 54u);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U16(file, 28), bpp);
        EXPECT_EQ(U32(file, 30), 0u); // uncompressed
        EXPECT_EQ(U32(file, 38), 3780u);
        EXPECT_EQ(U32(file, 42), 3780u);
        TGraphicSize size = GraphicPixelSize(kGraphicBitmap, file);
        EXPECT_EQ(size.Width, 3);
        EXPECT_EQ(size.Height, 2);
        EXPECT_EQ(BmpPixel(file, 0, 0) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(BmpPixel(file, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(BmpPixel(file, 2, 1), bpp == 32 ? 0x80102030u : 0x102030u);
    }
    EXPECT_EQ(EncodeBmp(TBitmap32(5, 1), 24).size(), 54u + 16); // 15 bytes padded to 16
    EXPECT_THROW(EncodeBmp(bmp, 8), std::invalid_argument);
}

TEST(Bitmap, FillRectClipsAndHostileSizesAreRefused) {
    TBitmap32 bmp(4, 4, 0);
    bmp.FillRect(-2, 2, 10, 10, 7);
    EXPECT_EQ(bmp.Pixel(0, 1), 0u);
    EXPECT_EQ(bmp.Pixel(0, 2), 7u);
    EXPECT_EQ(bmp.Pixel(3, 3), 7u);
    EXPECT_THROW(bmp.SetSize(1 << 20, 1 << 20), std::length_error);
    TBitmap32 none(-3, 5);
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(EncodeBmp(none, 24).size(), 54u);
}

// Two-colour files: every pixel of the ink colour sets its bit, whatever the row's width and
// whether a row repeats the one below it (rows packed once are reused).
TEST(Bitmap, EncodesTwoColourBitmapsBitForBit) {
    const TPixel32 paper = PixelFromColor(0xFFFFFF), ink = PixelFromColor(0x000000);
    for (int w : {1, 7, 8, 9, 33}) {
        SCOPED_TRACE(w);
        TBitmap32 bmp(w, 5, paper);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < w; ++x)
                if ((x * 7 + (y < 3 ? 0 : y)) % 3 == 0) // rows 0-2 the same, 3 and 4 differ
                    bmp.SetPixel(x, y, ink);
        std::string file = EncodeBmp1(bmp, paper, ink);
        const size_t row = (size_t(w) + 31) / 32 * 4;
        ASSERT_EQ(file.size(), 62 + row * 5);
        EXPECT_EQ(U16(file, 28), 1);
        for (int y = 0; y < 5; ++y) {
            const size_t at = 62 + row * size_t(4 - y);
            for (int x = 0; x < w; ++x) {
                bool set = (U8(file, at + size_t(x) / 8) >> (7 - x % 8)) & 1;
                EXPECT_EQ(set, bmp.Pixel(x, y) == ink) << x << "," << y;
            }
            for (size_t b = (size_t(w) + 7) / 8; b < row; ++b)
                EXPECT_EQ(U8(file, at + b), 0) << "padding";
        }
    }
}
