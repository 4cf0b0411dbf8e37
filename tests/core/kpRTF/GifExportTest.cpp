// The GIF encoding of exported pages: exact palettes for few colours, median cut for
// many, and the files read back with giflib's decoder.
#include "picture/GifEncode.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace pressel::test {
namespace {

// The GIF bytes and how far giflib has read into them.
struct Reader {
    std::string_view data;
    size_t pos = 0;
};

// giflib's input callback copies at most n bytes and returns fewer at the end of the data.
int ReadFromString(GifFileType *gif, GifByteType *buf, int n) {
    auto *r = static_cast<Reader *>(gif->UserData);
    size_t k = std::min(size_t(n), r->data.size() - r->pos);
    std::memcpy(buf, r->data.data() + r->pos, k);
    r->pos += k;
    return int(k);
}

// The GIF decoded to 0x00RRGGBB pixels, row by row.
std::vector<uint32_t> DecodeGif(const std::string &gif, int &w, int &h) {
    Reader r{gif};
    int error = 0;
    GifFileType *f = DGifOpen(&r, ReadFromString, &error);
    EXPECT_NE(f, nullptr);
    std::vector<uint32_t> out;
    if (!f)
        return out;
    EXPECT_EQ(DGifSlurp(f), GIF_OK);
    w = f->SWidth;
    h = f->SHeight;
    EXPECT_EQ(f->ImageCount, 1);
    // Only the global colour map is read, and each raster byte indexes it.
    const ColorMapObject *map = f->SColorMap;
    const SavedImage &img = f->SavedImages[0];
    for (int i = 0; i < w * h; ++i) {
        GifColorType c = map->Colors[img.RasterBits[i]];
        out.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    DGifCloseFile(f, &error);
    return out;
}

TEST(GifEncodeTest, FewColoursAreKeptExactly) {
    // Each of 37 columns gets one distinct colour on white, so 38 palette entries are expected,
    // all kept exactly.
    TBitmap32 b(37, 5, PixelFromColor(0xFFFFFF));
    for (int x = 0; x < 37; ++x)
        b.SetPixel(x, x % 5, PixelFromColor(uint32_t(x * 0x030507)));
    TIndexedImage reduced = ReduceColors(b);
    EXPECT_EQ(reduced.Palette.size(), 38u);
    int w = 0, h = 0;
    std::vector<uint32_t> px = DecodeGif(EncodeGif(b), w, h);
    ASSERT_EQ(w, 37);
    ASSERT_EQ(h, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(px[size_t(y) * w + x], b.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST(GifEncodeTest, ManyColoursAreReducedToCloseOnes) {
    // A smooth photo-like gradient of 64K colours.
    TBitmap32 b(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            b.SetPixel(x, y,
                       0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) / 2));
    TIndexedImage reduced = ReduceColors(b);
    // More than 256 colours are reduced to a full 256-entry palette.
    EXPECT_EQ(reduced.Palette.size(), 256u);
    int w = 0, h = 0;
    std::vector<uint32_t> px = DecodeGif(EncodeGif(b), w, h);
    ASSERT_EQ(px.size(), 256u * 256u);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint32_t a = b.Pixel(x, y), c = px[size_t(y) * 256 + x];
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((c >> s) & 0xFF)));
            total += d;
            worst = std::max(worst, d);
        }
    // Per pixel the largest channel difference counts, and the mean and the worst must stay below
    // these bounds.
    EXPECT_LT(total / (256 * 256), 12.0);
    EXPECT_LT(worst, 48);
}

TEST(GifEncodeTest, OneColourAndRefusedSizes) {
    TBitmap32 one(3, 3, PixelFromColor(0x0000FF));
    int w = 0, h = 0;
    std::vector<uint32_t> px = DecodeGif(EncodeGif(one), w, h);
    ASSERT_EQ(px.size(), 9u);
    // PixelFromColor takes red in the low byte, so 0x0000FF decodes as 0xFF0000.
    EXPECT_EQ(px[4], 0xFF0000u);
    EXPECT_THROW(EncodeGif(TBitmap32()), std::runtime_error);
    // An empty bitmap, and a width over the GIF format's 16-bit limit, throw.
    EXPECT_THROW(EncodeGif(TBitmap32(70000, 1)), std::runtime_error);
}

} // namespace
} // namespace pressel::test
