#include "picture/PictureDecode.h"

#include "GraphicFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include <gif_lib.h>
#include <jpeglib.h>

using namespace pressel;
using namespace pressel::fixtures;

namespace {

constexpr TPixel32 kClear = 0x00FFFFFF; // what undrawn pixels hold
const TPixel32 kPal[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}; // black R G B

struct DibSpec {
    int width, height, bpp;
    uint32_t compression = 0;
    int paletteSize = 0;
    bool topDown = false;
    int headerSize = 40;
    std::vector<uint32_t> masks = {}; // after a 40-byte header, or inside a bigger one
};

// BITMAPINFOHEADER (or core / bigger headers), masks, palette of kPal entries, then bits.
std::string Dib(const DibSpec &s, const std::string &bits, int heightFactor = 1) {
    std::string d;
    Le32(d, uint32_t(s.headerSize));
    if (s.headerSize == 12) {
        Le16(d, uint32_t(s.width));
        Le16(d, uint32_t(s.height));
        Le16(d, 1);
        Le16(d, uint32_t(s.bpp));
    } else {
        Le32(d, uint32_t(s.width));
        Le32(d, uint32_t(s.topDown ? -s.height * heightFactor : s.height * heightFactor));
        Le16(d, 1);
        Le16(d, uint32_t(s.bpp));
        Le32(d, s.compression);
        Le32(d, uint32_t(bits.size()));
        Le32(d, 3780);
        Le32(d, 3780);
        Le32(d, uint32_t(s.paletteSize));
        Le32(d, 0);
        if (s.headerSize > 40) {
            for (uint32_t m : s.masks)
                Le32(d, m);
            d.resize(size_t(s.headerSize), '\0');
        } else {
            for (uint32_t m : s.masks)
                Le32(d, m);
        }
    }
    for (int i = 0; i < s.paletteSize; ++i) {
        TPixel32 c = kPal[i % 4];
        d += char(c & 0xFF);
        d += char((c >> 8) & 0xFF);
        d += char((c >> 16) & 0xFF);
        if (s.headerSize != 12)
            d += '\0';
    }
    return d + bits;
}

std::string BmpFile(const DibSpec &s, const std::string &bits) {
    std::string dib = Dib(s, bits);
    std::string f = "BM";
    Le32(f, uint32_t(14 + dib.size()));
    Le32(f, 0);
    Le32(f, uint32_t(14 + dib.size() - bits.size()));
    return f + dib;
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s += char(b);
    return s;
}

// The picture's pixels as palette indices (0-3 of kPal), '.' for transparent.
std::string Indices(const TBitmap32 &b) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            TPixel32 p = b.Pixel(x, y);
            char c = '?';
            for (int i = 0; i < 4; ++i)
                if (p == kPal[i])
                    c = char('0' + i);
            if ((p >> 24) == 0)
                c = '.';
            s += c;
        }
        s += '/';
    }
    return s;
}

std::string EncodeJpeg(int w, int h, J_COLOR_SPACE space, int components, bool progressive,
                       const std::function<void(int, int, uint8_t *)> &pixel) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * components);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixel(x, y, &row[size_t(x) * components]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char *>(buf), size);
    free(buf);
    jpeg_destroy_compress(&c);
    return out;
}

int GifWrite(GifFileType *g, const GifByteType *b, int n) {
    static_cast<std::string *>(g->UserData)->append(reinterpret_cast<const char *>(b), size_t(n));
    return n;
}

// A GIF with the kPal colours; rows of the frame as index strings.
std::string EncodeGif(int screenW, int screenH, int left, int top,
                      const std::vector<std::string> &rows, int transparent, bool interlace) {
    std::string out;
    int err = 0;
    GifFileType *g = EGifOpen(&out, GifWrite, &err);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, screenW, screenH, 2, 0, map);
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    }
    const int w = int(rows[0].size()), h = int(rows.size());
    EGifPutImageDesc(g, left, top, w, h, interlace, nullptr);
    std::vector<int> order;
    for (int pass = 0; pass < (interlace ? 4 : 1); ++pass) {
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int y = interlace ? start[pass] : 0; y < h; y += interlace ? step[pass] : 1)
            order.push_back(y);
    }
    for (int y : order) {
        std::vector<GifPixelType> line;
        for (char c : rows[size_t(y)])
            line.push_back(GifPixelType(c - '0'));
        EGifPutLine(g, line.data(), w);
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return out;
}

struct IconImage {
    std::string dib;
    int width, height, bpp;
};

std::string IconFile(const std::vector<IconImage> &images) {
    std::string s;
    Le16(s, 0);
    Le16(s, 1);
    Le16(s, uint32_t(images.size()));
    size_t offset = 6 + 16 * images.size();
    for (const IconImage &im : images) {
        s += char(im.width & 0xFF);
        s += char(im.height & 0xFF);
        s += std::string("\0\0\1\0", 4);
        Le16(s, uint32_t(im.bpp));
        Le32(s, uint32_t(im.dib.size()));
        Le32(s, uint32_t(offset));
        offset += im.dib.size();
    }
    for (const IconImage &im : images)
        s += im.dib;
    return s;
}

// A 4 x 2 8-bit icon: indices 0 1 2 3 on both rows, the mask hides the last column.
IconImage SmallIcon() {
    std::string bits = Bytes({0, 1, 2, 3, 3, 2, 1, 0});       // bottom row first
    std::string mask = Bytes({0x10, 0, 0, 0, 0x10, 0, 0, 0}); // x = 3 of each row
    return {Dib({4, 2, 8, 0, 4}, bits + mask, 2), 4, 2, 8};
}

} // namespace

TEST(PictureDecode, BmpRoundTripsWhatWeEncode) {
    TBitmap32 src(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.SetPixel(x, y, 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 90) << 8 | 7);
    for (int bpp : {24, 32}) {
        TBitmap32 out;
        ASSERT_TRUE(DecodeBmp(EncodeBmp(src, bpp), out));
        EXPECT_EQ(out, src);
    }
}

TEST(PictureDecode, BmpPixelFormats) {
    struct Case {
        const char *what;
        std::string file;
        const char *pixels;
    };
    const Case cases[] = {
        // 10 x 2, 1 bit: rows padded to 4 bytes; bottom row first.
        {"1 bit", BmpFile({10, 2, 1, 0, 2}, Bytes({0xFF, 0xC0, 0, 0, 0xAA, 0x80, 0, 0})),
         "1010101010/1111111111/"},
        {"4 bit", BmpFile({3, 2, 4, 0, 4}, Bytes({0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0})),
         "321/012/"},
        {"8 bit top-down", BmpFile({3, 2, 8, 0, 4, true}, Bytes({0, 1, 2, 0, 3, 3, 3, 0})),
         "012/333/"},
        {"8 bit short palette", BmpFile({2, 1, 8, 0, 2}, Bytes({1, 3, 0, 0})), "10/"},
        {"core header", BmpFile({2, 2, 1, 0, 2, false, 12}, Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})),
         "10/01/"},
        {"16 bit 5-5-5", BmpFile({2, 1, 16}, Bytes({0x00, 0x7C, 0x1F, 0x00})), "13/"},
        {"16 bit fields 5-6-5",
         BmpFile({2, 1, 16, 3, 0, false, 40, {0xF800, 0x07E0, 0x001F}},
                 Bytes({0xE0, 0x07, 0x00, 0x00})),
         "20/"},
        {"32 bit fields with alpha",
         BmpFile({2, 1, 32, 3, 0, false, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                 Bytes({0, 0, 0, 0, 0, 0xFF, 0, 0xFF})),
         ".2/"},
        // RLE8: a run of 3 x index 1, end of line; absolute 3 pixels (padded), end of line,
        // a delta of 2 right leaves pixels unset, a run of 2, end of bitmap.
        {"rle8", BmpFile({4, 3, 8, 1, 4}, Bytes({3, 1, 0, 0, 0, 3, 2, 3, 2, 0,
                                                 0, 0, 0, 2, 2, 0, 2, 1, 0, 1})),
         "..11/232./111./"},
        // RLE4: run of 4 alternating 1 and 2; end of line; absolute 3 nibbles 3 2 1.
        {"rle4", BmpFile({4, 2, 4, 2, 4}, Bytes({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1})),
         "321./1212/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap32 out;
        ASSERT_TRUE(DecodeBmp(c.file, out));
        EXPECT_EQ(Indices(out), c.pixels);
    }
}

TEST(PictureDecode, BrokenBmpHeadersAreRefused) {
    const std::string good = BmpFile({2, 2, 8, 0, 4}, Bytes({1, 2, 0, 0, 3, 0, 0, 0}));
    TBitmap32 out(1, 1, 42);
    const std::string cases[] = {
        BmpFile({2, 2, 8, 0, 4}, Bytes({1, 2, 0, 0, 3})), // bits cut short
        BmpFile({100000, 100000, 24}, ""),                // hostile size
        BmpFile({2, 2, 7}, std::string(16, '\0')),        // no such depth
        BmpFile({2, 2, 8, 2, 4}, std::string(16, '\0')),  // RLE4 on 8 bits
        BmpFile({2, 2, 8, 1, 4, true}, Bytes({0, 1})),    // top-down RLE
        BmpFile({0, 2, 24}, ""),                          // no width
        good.substr(0, 60),                               // palette cut short
        "XM" + good.substr(2),
    };
    for (const std::string &file : cases) {
        EXPECT_FALSE(DecodeBmp(file, out));
        EXPECT_EQ(out.Pixel(0, 0), 42u); // untouched
    }
    // A palette count of 2^32 - 1 is bounded by the data, not trusted.
    std::string huge = good;
    huge.replace(14 + 32, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(DecodeBmp(huge, out)); // 256 entries at most, and those are not there
}

TEST(PictureDecode, Jpeg) {
    auto halves = [](int x, int, uint8_t *p) {
        p[0] = x < 8 ? 255 : 0;
        p[1] = 0;
        p[2] = x < 8 ? 0 : 255;
    };
    for (bool progressive : {false, true}) {
        TBitmap32 out;
        ASSERT_TRUE(DecodeJpeg(EncodeJpeg(16, 8, JCS_RGB, 3, progressive, halves), out));
        ASSERT_EQ(out.Width(), 16);
        ASSERT_EQ(out.Height(), 8);
        auto near = [](TPixel32 p, TPixel32 want) {
            for (int s = 0; s < 32; s += 8)
                if (std::abs(int((p >> s) & 0xFF) - int((want >> s) & 0xFF)) > 24)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(out.Pixel(2, 4), 0xFFFF0000)) << std::hex << out.Pixel(2, 4);
        EXPECT_TRUE(near(out.Pixel(13, 4), 0xFF0000FF)) << std::hex << out.Pixel(13, 4);
    }
    TBitmap32 gray;
    ASSERT_TRUE(DecodeJpeg(
        EncodeJpeg(8, 8, JCS_GRAYSCALE, 1, false, [](int, int, uint8_t *p) { *p = 128; }), gray));
    EXPECT_NEAR(int(gray.Pixel(3, 3) & 0xFF), 128, 3);
    EXPECT_EQ(gray.Pixel(3, 3) >> 24, 0xFFu);
    // CMYK as stored by Adobe applications: inverted, so (255, 0, 255, 255) is magenta.
    TBitmap32 cmyk;
    ASSERT_TRUE(DecodeJpeg(
        EncodeJpeg(8, 8, JCS_CMYK, 4, false,
                   [](int, int, uint8_t *p) { p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255; }),
        cmyk));
    EXPECT_GT(cmyk.Pixel(3, 3) & 0xFF, 230u);
    EXPECT_LT((cmyk.Pixel(3, 3) >> 8) & 0xFF, 25u);

    TBitmap32 out;
    EXPECT_FALSE(DecodeJpeg("", out));
    EXPECT_FALSE(DecodeJpeg("\xFF\xD8 not a jpeg at all", out));
    EXPECT_FALSE(DecodeJpeg(JpegHeader(70000, 10), out)); // refused before any allocation
}

TEST(PictureDecode, GifFirstFrameWithTransparency) {
    TBitmap32 out;
    ASSERT_TRUE(DecodeGif(EncodeGif(3, 2, 0, 0, {"012", "323"}, 3, false), out));
    EXPECT_EQ(Indices(out), "012/.2./");
    // A frame inside a bigger screen leaves the rest transparent; interlaced rows.
    ASSERT_TRUE(DecodeGif(EncodeGif(4, 6, 1, 0, {"1", "2", "3", "1", "2", "3"}, -1, true), out));
    EXPECT_EQ(Indices(out), ".1../.2../.3../.1../.2../.3../");
    EXPECT_FALSE(DecodeGif("GIF89a", out));
    EXPECT_FALSE(DecodeGif(GifHeader(3, 3) + ";", out)); // no image
}

TEST(PictureDecode, FewBytesClaimingGiantPicturesAreRefusedBeforeAllocating) {
    TBitmap32 out(1, 1, 42);
    // A small real JPEG whose frame header claims 8000 x 8000: the decoder would fill the
    // missing data with grey, 256 MB of it.
    std::string jpeg =
        EncodeJpeg(16, 16, JCS_RGB, 3, false, [](int, int, uint8_t *p) { p[0] = 9; });
    size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = jpeg[sof + 7] = char(8000 >> 8);
    jpeg[sof + 6] = jpeg[sof + 8] = char(8000 & 0xFF);
    // A GIF screen of 8000 x 8000 around a 3 x 2 frame, and a 57-byte GIF whose frame
    // claims 10241 x 24834 pixels.
    std::string gif = EncodeGif(3, 2, 0, 0, {"012", "323"}, 3, false);
    gif[6] = gif[8] = char(8000 & 0xFF);
    gif[7] = gif[9] = char(8000 >> 8);
    const std::string frame =
        Bytes({0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x03, 0x04, 0x00, 0x00, 0x80, 0x00,
               0xf8, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0x2c, 0x00, 0x00, 0x03, 0x00,
               0x01, 0x28, 0x02, 0x61, 0x07, 0x00, 0x54, 0x42, 0x69, 0x74, 0xb5, 0x74,
               0x62, 0x62, 0x62, 0x62, 0x62, 0x62, 0x62, 0x62, 0x00, 0x3b});
    EXPECT_FALSE(DecodeJpeg(jpeg, out));
    EXPECT_FALSE(DecodeGif(gif, out));
    EXPECT_FALSE(DecodeGif(frame, out));
    // A run-length bitmap of 8000 x 8000 that ends at once.
    EXPECT_FALSE(DecodeBmp(BmpFile({8000, 8000, 8, 1, 4}, Bytes({0, 1})), out));
    EXPECT_EQ(out.Pixel(0, 0), 42u);
    // Up to 4096 x 4096 the claim is believed: the rest of such a bitmap stays transparent.
    ASSERT_TRUE(DecodeBmp(BmpFile({4096, 4096, 8, 1, 4}, Bytes({2, 1, 0, 1})), out));
    EXPECT_EQ(out.Pixel(0, 4095), kPal[1]);
    EXPECT_EQ(out.Pixel(2, 4095), kClear);
}

TEST(PictureDecode, IconsTakeTheBiggestImageAndTheirMasks) {
    TBitmap32 out;
    ASSERT_TRUE(DecodeIcon(IconFile({SmallIcon()}), out));
    EXPECT_EQ(Indices(out), "321./012./");

    // 32-bit image with its own alpha, bigger than the 8-bit one: chosen.
    std::string bits32 = Bytes({0, 0, 255, 255, 0, 0, 255, 0,     // bottom row: red, clear
                                255, 0, 0, 255, 0, 255, 0, 128}); // top: blue, half green
    IconImage big{Dib({2, 2, 32}, bits32 + std::string(8, '\0'), 2), 8, 8, 32};
    big.width = 16; // the directory's claim decides which image is biggest
    ASSERT_TRUE(DecodeIcon(IconFile({SmallIcon(), big}), out));
    ASSERT_EQ(out.Width(), 2);
    EXPECT_EQ(out.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(out.Pixel(1, 0), 0x8000FF00u);
    EXPECT_EQ(out.Pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(out.Pixel(1, 1) >> 24, 0u);

    IconImage png{"\x89PNG\r\n\x1A\n" + std::string(40, '\0'), 32, 32, 32};
    ASSERT_TRUE(DecodeIcon(IconFile({SmallIcon(), png}), out)); // PNG images are skipped
    EXPECT_EQ(out.Width(), 4);
    EXPECT_FALSE(DecodeIcon(IconFile({png}), out));
}

TEST(PictureDecode, DispatchesByGraphicClass) {
    TPicture p;
    TBitmap32 out;
    EXPECT_FALSE(DecodePicture(p, out));
    p.SetGraphic(kGraphicBitmap, EncodeBmp(TBitmap32(3, 3), 24));
    EXPECT_TRUE(DecodePicture(p, out));
    EXPECT_EQ(out.Width(), 3);
    p.SetGraphic(kGraphicIcon, IconFile({SmallIcon()}));
    EXPECT_TRUE(DecodePicture(p, out));
    p.SetGraphic(kGraphicMetafile, EmfHeader({0, 0, 9, 9}, {0, 0, 254, 254}));
    EXPECT_FALSE(DecodePicture(p, out));
}

// Every prefix and many random corruptions of valid files: never a crash or a read
// outside the data (run under the sanitizers to see the second).
TEST(PictureDecode, HostileDataNeverCrashes) {
    const std::pair<const char *, std::string> files[] = {
        {kGraphicBitmap,
         BmpFile({4, 3, 8, 1, 4}, Bytes({3, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 2, 1, 1, 2, 1, 0, 1}))},
        {kGraphicBitmap, BmpFile({3, 2, 4, 2, 4}, Bytes({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1}))},
        {kGraphicBitmap, EncodeBmp(TBitmap32(4, 4), 32)},
        {kGraphicJpeg, EncodeJpeg(16, 16, JCS_RGB, 3, true,
                                  [](int x, int y, uint8_t *p) { p[0] = p[1] = p[2] = x * y; })},
        {kGraphicGif, EncodeGif(4, 4, 0, 0, {"0123", "1230", "2301", "3012"}, 1, true)},
        {kGraphicIcon, IconFile({SmallIcon()})},
    };
    std::mt19937 random(12345);
    int decoded = 0;
    for (const auto &[cls, file] : files) {
        SCOPED_TRACE(cls);
        TPicture p;
        TBitmap32 out;
        for (size_t n = 0; n <= file.size(); ++n) {
            p.SetGraphic(cls, file.substr(0, n));
            decoded += DecodePicture(p, out);
        }
        for (int round = 0; round < 300; ++round) {
            std::string bad = file;
            for (int k = 0; k < 1 + round % 4; ++k)
                bad[random() % bad.size()] = char(random() % 256);
            p.SetGraphic(cls, bad);
            decoded += DecodePicture(p, out);
        }
    }
    EXPECT_GT(decoded, 0);
}
