/*
 * Checks how TPicture takes a graphic class name and its raw bytes, reads a pixel size from each
 * kind's header and keeps the bytes as given. An unreadable or truncated header still stores the
 * graphic but reports a 0 x 0 size, while SetGraphic refuses an unknown class. A plain metafile is
 * stored behind a generated 22-byte header that ends in a checksum. EncodeData writes a stream
 * value that starts with a length-prefixed class name, and DecodeData reads it back. DecodeData
 * either replaces the graphic whole or throws and leaves it as it was, and files are loaded by
 * their extension and saved as the stored bytes.
 */
#include "picture/Picture.h"
#include "canvas/Bitmap.h"
#include "canvas/Bytes.h"

#include "GraphicFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pressel;
using namespace pressel::fixtures;

namespace {

// A full BMP from the fixtures' encoder for an empty TBitmap32 of the given size. With its info
// header the height sits at byte 22, which TopDownBmp relies on.
std::string Bmp(int w, int h) {
    return EncodeBmp(TBitmap32(w, h), 24);
}

// A BMP file with a BITMAPCOREHEADER.
std::string CoreBmp(int w, int h) {
    // Only the 26 header bytes, with no pixels: the 14-byte file header (signature, file size 26,
    // reserved, pixel offset 26), then a 12-byte core header that its size field 12 marks, a
    // 16-bit width and height, one plane and 24 bits. Le16 and Le32 append little-endian values,
    // so a width above 65535 cannot be written here.
    std::string s = "BM";
    Le32(s, 26);
    Le32(s, 0);
    Le32(s, 26);
    Le32(s, 12);
    Le16(s, w);
    Le16(s, h);
    Le16(s, 1);
    Le16(s, 24);
    return s;
}

// Overwrites the 32-bit height at offset 22 with its two's-complement negative, which BMP uses for
// rows stored top-down. For h = 9 the bytes become F7 FF FF FF, and the test expects the reader to
// report 9.
std::string TopDownBmp(int w, int h) {
    std::string s = Bmp(w, h);
    std::string neg;
    Le32(neg, uint32_t(-h));
    s.replace(22, 4, neg);
    return s;
}

// Builds a stream value by hand: a one-byte name length, the name, a little-endian 32-bit count,
// then rest as given, so the count can disagree with the data. WithLength("TBitmap", 4, "BMxy")
// gives the same 16 bytes that EncodeData writes in the round-trip test.
std::string WithLength(std::string name, uint32_t n, std::string rest) {
    std::string s(1, char(name.size()));
    s += name;
    Le32(s, n);
    return s + rest;
}

struct SizeCase {
    const char *what;
    const char *cls;
    std::string data;
    int width, height;
};

} // namespace

// Metafile sizes traced: frames are in hundredths of a millimetre, 2540 to the inch at 96 pixels,
// so a span of 2540 becomes 96. Bounds are inclusive pixels, so 10..109 is 100 wide. A placeable
// WMF divides its extent by its units per inch, so 1440 at 1440 and 1000 at 1000 are each 96, and
// zero units gives no size.
TEST(Picture, ReadsThePixelSizeOfEveryGraphicKind) {
    const SizeCase cases[] = {
        {"bmp info header", kGraphicBitmap, Bmp(31, 7), 31, 7},
        {"bmp core header", kGraphicBitmap, CoreBmp(640, 480), 640, 480},
        {"bmp top-down", kGraphicBitmap, TopDownBmp(5, 9), 5, 9},
        {"bmp truncated header", kGraphicBitmap, Bmp(5, 9).substr(0, 20), 0, 0},
        {"bmp without signature", kGraphicBitmap, "XX" + Bmp(5, 9).substr(2), 0, 0},
        {"jpeg baseline", kGraphicJpeg, JpegHeader(300, 200), 300, 200},
        {"jpeg progressive", kGraphicJpeg, JpegHeader(17, 1024, 0xC2), 17, 1024},
        {"jpeg DHT is no frame", kGraphicJpeg, JpegHeader(17, 10, 0xC4), 0, 0},
        {"jpeg cut inside frame", kGraphicJpeg, JpegHeader(300, 200).substr(0, 28), 0, 0},
        {"jpeg scan before frame", kGraphicJpeg, std::string("\xFF\xD8\xFF\xDA\0\2", 6), 0, 0},
        {"jpeg segment length past end", kGraphicJpeg, std::string("\xFF\xD8\xFF\xE0\xFF\xF0", 6),
         0, 0},
        {"gif", kGraphicGif, GifHeader(320, 240), 320, 240},
        {"gif truncated", kGraphicGif, GifHeader(320, 240).substr(0, 8), 0, 0},
        {"icon 32 x 48", kGraphicIcon, IconHeader(32, 48), 32, 48},
        {"icon 0 means 256", kGraphicIcon, IconHeader(0, 0), 256, 256},
        {"icon without entries", kGraphicIcon, IconHeader(32, 32).substr(0, 6), 0, 0},
        // 2539 x 1269 hundredths of a millimetre: 95.96 and 47.96 pixels, rounded.
        {"emf frame", kGraphicMetafile, EmfHeader({0, 0, 99, 49}, {0, 0, 2539, 1269}), 96, 48},
        {"emf frame offset", kGraphicMetafile, EmfHeader({0, 0, 0, 0}, {100, 200, 2640, 2740}), 96,
         96},
        {"emf empty frame uses bounds", kGraphicMetafile,
         EmfHeader({10, 20, 109, 69}, {0, 0, 0, 0}), 100, 50},
        {"emf truncated", kGraphicMetafile, EmfHeader({0, 0, 9, 9}, {}).substr(0, 60), 0, 0},
        {"placeable wmf twips", kGraphicMetafile, PlaceableWmf(0, 0, 1440, 720, 1440), 96, 48},
        {"placeable wmf 1000 per inch", kGraphicMetafile, PlaceableWmf(-500, 0, 500, 250, 1000), 96,
         24},
        {"placeable wmf no units", kGraphicMetafile, PlaceableWmf(0, 0, 100, 100, 0), 0, 0},
    };
    // Besides the size, every case checks that the class and bytes are kept exactly as passed, so
    // a header that cannot be read still leaves a stored graphic.
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        TPicture p;
        p.SetGraphic(c.cls, c.data);
        EXPECT_EQ(p.Width(), c.width);
        EXPECT_EQ(p.Height(), c.height);
        EXPECT_EQ(p.GraphicClass(), c.cls);
        EXPECT_EQ(p.Data(), c.data);
    }
}

TEST(Picture, MetafilesKnowWhetherTheyAreEnhancedAndPlainOnesGetAPlaceableHeader) {
    TPicture p;
    p.SetGraphic(kGraphicMetafile, EmfHeader({0, 0, 9, 9}, {0, 0, 254, 254}));
    EXPECT_TRUE(p.Enhanced());
    EXPECT_EQ(p.Width(), 10);

    // A WMF without its own header gets 22 bytes put in front. Its size then comes from the window
    // extent 200 x 100 and is not shifted by the origin -10, 5.
    std::string plain = PlainWmf(-10, 5, 200, 100);
    p.SetGraphic(kGraphicMetafile, plain);
    EXPECT_FALSE(p.Enhanced());
    ASSERT_EQ(p.Data().size(), 22 + plain.size());
    EXPECT_EQ(bytes::U32(p.Data(), 0), 0x9AC6CDD7u);
    EXPECT_EQ(p.Data().substr(22), plain);
    EXPECT_EQ(p.Width(), 200); // window extent, one logical unit a pixel
    EXPECT_EQ(p.Height(), 100);
    // The header's last word, at byte 20, must equal the XOR of the ten 16-bit words before it,
    // bytes 0 to 19.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= bytes::U16(p.Data(), 2 * i);
    EXPECT_EQ(bytes::U16(p.Data(), 20), sum);
}

TEST(Picture, ChangesAreReported) {
    TPicture p;
    int changes = 0;
    p.OnChange = [&] { ++changes; };
    p.SetGraphic(kGraphicGif, GifHeader(1, 1));
    TPicture q;
    // Assign changes q, which has no handler, so the count below counts only changes made to p.
    q.Assign(p);
    EXPECT_EQ(q, p);
    EXPECT_EQ(q.Width(), 1);
    p.Clear();
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(p.Width(), 0);
    p = q;
    p.DecodeData(q.EncodeData());
    EXPECT_EQ(changes, 4);
    p.SetGraphic(kGraphicBitmap, ""); // empty data leaves no graphic
    EXPECT_TRUE(p.Empty());
    // SetGraphic refuses an unknown class name with invalid_argument, whereas DecodeData turns the
    // same name into an empty picture without throwing.
    EXPECT_THROW(p.SetGraphic("TPngImage", "x"), std::invalid_argument);
}

TEST(Picture, StreamValueRoundTripsEveryClass) {
    const std::pair<const char *, std::string> graphics[] = {
        {kGraphicBitmap, Bmp(3, 4)},
        {kGraphicJpeg, JpegHeader(8, 9)},
        {kGraphicMetafile, EmfHeader({0, 0, 9, 9}, {0, 0, 254, 254})},
        {kGraphicMetafile, PlaceableWmf(0, 0, 96, 96, 96)},
        {kGraphicIcon, IconHeader(16, 16)},
        {kGraphicGif, GifHeader(2, 2)},
    };
    for (const auto &[cls, data] : graphics) {
        SCOPED_TRACE(cls);
        TPicture p;
        p.SetGraphic(cls, data);
        std::string value = p.EncodeData();
        TPicture q;
        q.DecodeData(value);
        EXPECT_EQ(q, p);
        EXPECT_EQ(q.Enhanced(), p.Enhanced());
        EXPECT_EQ(q.Width(), p.Width());
        EXPECT_EQ(q.EncodeData(), value);
    }
    // Fixed layouts: a bitmap carries a 32-bit count of its bytes, and a metafile's count includes
    // its own four bytes (8 for abcd). A GIF has no count and runs to the end of the value, and an
    // empty picture is a single zero byte for an empty class name.
    TPicture p;
    p.SetGraphic(kGraphicBitmap, "BMxy");
    EXPECT_EQ(p.EncodeData(), std::string("\x07TBitmap\x04\0\0\0BMxy", 16));
    p.SetGraphic(kGraphicMetafile, "abcd");
    EXPECT_EQ(p.EncodeData(), std::string("\x09TMetafile\x08\0\0\0abcd", 18));
    p.SetGraphic(kGraphicGif, "GIF");
    EXPECT_EQ(p.EncodeData(), "\x09TGIFImageGIF");
    p.Clear();
    EXPECT_EQ(p.EncodeData(), std::string(1, '\0'));
}

TEST(Picture, MalformedStreamValues) {
    const std::string bmp = Bmp(2, 2);
    struct Case {
        const char *what;
        std::string value;
        bool throws;
        const char *cls; // class after a successful decode
    };
    // Only values that promise bytes they lack throw; an empty or unknown name decodes to no
    // graphic. A metafile count of 4 covers just itself, so it is empty, while 5 asks for one
    // missing byte. A bitmap count shorter than the value ignores the rest.
    const Case cases[] = {
        {"empty value", "", false, ""},
        {"empty class name", std::string("\0rest", 5), false, ""},
        {"unknown class", "\x09TPngImage" + bmp, false, ""},
        {"class name too long", std::string(1, char(70)) + std::string(70, 'T'), false, ""},
        {"class name past end", "\x09TBitm", true, ""},
        {"bitmap length missing", "\x07TBitmap\x10\0", true, ""},
        {"bitmap length past end", WithLength("TBitmap", uint32_t(bmp.size() + 1), bmp), true, ""},
        {"bitmap length huge", WithLength("TBitmap", 0xFFFFFFFF, bmp), true, ""},
        {"bitmap length zero", WithLength("TBitmap", 0, bmp), false, ""},
        {"bitmap shorter than value", WithLength("TBitmap", uint32_t(bmp.size()), bmp + "junk"),
         false, kGraphicBitmap},
        {"jpeg length past end", WithLength("TJPEGImage", 100, "\xFF\xD8"), true, ""},
        {"metafile length 4 is empty", WithLength("TMetafile", 4, ""), false, ""},
        {"metafile length 0 is empty", WithLength("TMetafile", 0, "xyz"), false, ""},
        {"metafile length counts itself", WithLength("TMetafile", 5, ""), true, ""},
        {"metafile length huge", WithLength("TMetafile", 0x80000000, "xy"), true, ""},
        {"icon without data", "\x05TIcon", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPicture p;
        p.SetGraphic(kGraphicGif, GifHeader(5, 5));
        // A failing decode must throw runtime_error with this exact message and leave the previous
        // GIF in place, so DecodeData never replaces the graphic in part.
        if (c.throws) {
            try {
                p.DecodeData(c.value);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "Invalid picture data");
            }
            EXPECT_EQ(p.GraphicClass(), kGraphicGif); // unchanged
        } else {
            p.DecodeData(c.value);
            EXPECT_EQ(p.GraphicClass(), c.cls);
        }
    }
    TPicture p;
    p.DecodeData(WithLength("TBitmap", uint32_t(bmp.size()), bmp + "junk"));
    EXPECT_EQ(p.Data(), bmp);
}

TEST(Picture, FilesByExtension) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("pressel_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const char *name, const std::string &bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const struct {
        const char *name;
        std::string bytes;
        const char *cls;
        int width;
    } files[] = {
        {"a.bmp", Bmp(7, 3), kGraphicBitmap, 7},
        {"b.JPG", JpegHeader(11, 3), kGraphicJpeg, 11},
        {"c.jpeg", JpegHeader(12, 3), kGraphicJpeg, 12},
        {"d.gif", GifHeader(13, 3), kGraphicGif, 13},
        {"e.ico", IconHeader(14, 3), kGraphicIcon, 14},
        {"f.emf", EmfHeader({0, 0, 14, 2}, {0, 0, 0, 0}), kGraphicMetafile, 15},
        {"g.wmf", PlaceableWmf(0, 0, 16, 3, 96), kGraphicMetafile, 16},
        {"h.wmf", PlainWmf(0, 0, 17, 3), kGraphicMetafile, 17},
    };
    // Extensions match without regard to case (b.JPG), and the .emf bounds 0..14 give width 15.
    // The plain h.wmf gets its generated header, so the saved copy equals Data rather than the
    // file that was read.
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        TPicture p;
        p.LoadFromFile(write(f.name, f.bytes));
        EXPECT_EQ(p.GraphicClass(), f.cls);
        EXPECT_EQ(p.Width(), f.width);
        std::string copy = (dir / "copy").string();
        p.SaveToFile(copy);
        std::ifstream in(copy, std::ios::binary);
        std::string saved((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(saved, p.Data());
    }
    auto message = [](const std::string &path) {
        try {
            TPicture().LoadFromFile(path);
        } catch (const std::runtime_error &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(write("x.xyz", "abc")), "Unknown picture file extension .xyz");
    EXPECT_EQ(message((dir / "missing.bmp").string()),
              "Cannot open file " + (dir / "missing.bmp").string() + ": No such file or directory");
    std::string bad = write("bad.gif", "not a gif");
    EXPECT_EQ(message(bad), "Invalid picture file " + bad);
    TPicture p;
    p.SetGraphic(kGraphicGif, GifHeader(1, 1));
    EXPECT_THROW(p.SaveToFile((dir / "no/such/dir.gif").string()), std::runtime_error);
    fs::remove_all(dir);
}
