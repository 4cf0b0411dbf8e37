/*
 * Tests the conversion of Windows metafiles into enhanced metafiles. Input is assembled with
 * WmfBuilder from function numbers and 16-bit words made by Params. Output is walked with
 * TEmfReader, and Body drops the header and end record so indexes address converted records
 * directly. When the input has a box to map, kPrefix mapping records come first. Every output
 * record must pass Safe, and damaged input either loses single records or ends the walk while the
 * output stays an enhanced metafile.
 */
#include "../kpconvert/MetafileWriters.h"

#include "metafile/EmfRecords.h"
#include "metafile/WmfToEmf.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pressel;
using namespace pressel::testing;

namespace {

// The records of a metafile as owned byte strings, header and end record left out.
std::vector<std::string> Body(const std::string &emf) {
    std::vector<std::string> out;
    for (const TEmfRecord &r : TEmfReader(emf))
        if (r.Type() != U_EMR_HEADER && r.Type() != U_EMR_EOF)
            out.emplace_back(r.Bytes());
    return out;
}

TEmfRecord View(const std::string &bytes) {
    return TEmfRecord(bytes, 0);
}

uint32_t TypeOf(const std::string &r) {
    return View(r).Type();
}

// Each value is cut to a little-endian 16-bit word, so -12 is written as 0xFFF4, which the
// converter must read back as signed.
std::string Params(std::initializer_list<int> words) {
    std::string s;
    for (int w : words)
        PutLe(s, static_cast<uint16_t>(w), 2);
    return s;
}

// Dropping the 14-byte file header of the bitmap leaves the device-independent bitmap that blit
// records embed.
std::string Dib() {
    return TinyBmp().substr(14);
}

// Five records that map the picture's box onto pixels come first in every conversion.
constexpr size_t kPrefix = 5;

} // namespace

TEST(WmfToEmf, ConvertsEveryDrawnRecord) {
    // Height -12, three zero words and weight 700 come first, then eight bytes of further font
    // fields and the zero-padded face name. The checks on b[20] read these back.
    std::string font = Params({static_cast<uint16_t>(-12), 0, 0, 0, 700}) +
                       std::string("\x01\x00\x00\x86\x00\x00\x00\x00", 8) + "Arial" +
                       std::string(3, '\0');
    // The length word 5 precedes the text, and one zero pads it to an even byte count.
    std::string text = Params({5}) + "Hello" + '\0' + Params({7, 6}); // y 7, x 6
    // Words are y 9, x 8, length 3, options 4 and the clip box 1, 2, 30, 40, then the padded text
    // and one spacing word per character.
    std::string ext = Params({9, 8, 3, 4, 1, 2, 30, 40}) + "abc" + '\0' + Params({10, 11, 12});
    // The raster operation is stored low word first, so 0x0020, 0x00CC read back as 0x00CC0020. In
    // both records the last word is the destination x and the third from last the destination
    // width.
    std::string stretch = Params({0x0020, 0x00CC, 0, 1, 2, 0, 0, 10, 20, 30, 40}) + Dib();
    std::string blt = Params({0x0020, 0x00CC, 1, 2, 0, 0, 11, 21, 31, 41}) + Dib();
    WmfBuilder w;
    w.Rec(0x0103, {8})
        .Rec(0x020B, {20, 10})
        .Rec(0x020C, {200, 100})
        .Rec(0x020D, {0, 0})
        .Rec(0x020E, {50, 40})
        .Rec(0x001E, {})
        .Rec(0x0127, {-1})
        .Rec(0x0102, {2})
        .Rec(0x0201, {0x2233, 0x0011})
        .Rec(0x0209, {0x00FF, 0})
        .Rec(0x012E, {24})
        .Rec(0x00F7, {0x300, 0})         // palette: slot 0, not converted
        .Rec(0x02FA, {1, 3, 0, 0xFF, 0}) // pen: slot 1
        .Rec(0x02FC, {0, 0xFF00, 0, 0})  // brush: slot 2
        .Rec(0x012D, {0})                // selecting the palette writes nothing
        .Rec(0x012D, {1})
        .Rec(0x01F0, {1})
        .Bytes(0x02FB, font) // font: reuses slot 1
        .Rec(0x041B, {40, 30, 20, 10})
        .Rec(0x061C, {5, 6, 40, 30, 20, 10})
        .Rec(0x0418, {4, 3, 2, 1})
        .Rec(0x0214, {2, 1})
        .Rec(0x0213, {4, 3})
        .Rec(0x0325, {2, 1, 2, 3, 4})
        .Rec(0x0324, {3, 0, 0, 5, 0, 5, 5})
        .Rec(0x0538, {2, 2, 1, 0, 0, 1, 1, 2, 2})
        .Bytes(0x0521, text)
        .Bytes(0x0A32, ext)
        .Rec(0x0416, {40, 30, 20, 10})
        .Rec(0x0626, {1, 2, 3}) // an escape: left out
        .Bytes(0x0F43, stretch)
        .Bytes(0x0B41, blt);
    std::string emf = ConvertWmfToEmf(w.Build());
    TEmfReader reader(emf);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Header().nBytes, emf.size());
    // Each converted handle is the Windows slot plus one: pen slot 1 becomes 2 and brush slot 2
    // becomes 3, so the header counts 4.
    EXPECT_EQ(reader.Header().nHandles, 4);
    EXPECT_EQ(reader.Header().rclBounds.right, 99);
    // The frame is in hundredths of a millimetre at 96 pixels per inch: 200 pixels give 508000 /
    // 96, truncated to 5291.
    EXPECT_EQ(reader.Header().rclFrame.bottom, 200 * 2540 / 96);
    for (const TEmfRecord &r : reader)
        EXPECT_TRUE(r.Safe()) << r.Type();

    std::vector<std::string> b = Body(emf);
    std::vector<uint32_t> types;
    for (const auto &r : b)
        types.push_back(TypeOf(r));
    std::vector<uint32_t> want = {U_EMR_SETMAPMODE,
                                  U_EMR_SETWINDOWORGEX,
                                  U_EMR_SETWINDOWEXTEX,
                                  U_EMR_SETVIEWPORTORGEX,
                                  U_EMR_SETVIEWPORTEXTEX,
                                  U_EMR_SETMAPMODE,
                                  U_EMR_SETWINDOWORGEX,
                                  U_EMR_SETWINDOWEXTEX,
                                  U_EMR_SETVIEWPORTORGEX,
                                  U_EMR_SETVIEWPORTEXTEX,
                                  U_EMR_SAVEDC,
                                  U_EMR_RESTOREDC,
                                  U_EMR_SETBKMODE,
                                  U_EMR_SETBKCOLOR,
                                  U_EMR_SETTEXTCOLOR,
                                  U_EMR_SETTEXTALIGN,
                                  U_EMR_CREATEPEN,
                                  U_EMR_CREATEBRUSHINDIRECT,
                                  U_EMR_SELECTOBJECT,
                                  U_EMR_DELETEOBJECT,
                                  U_EMR_EXTCREATEFONTINDIRECTW,
                                  U_EMR_RECTANGLE,
                                  U_EMR_ROUNDRECT,
                                  U_EMR_ELLIPSE,
                                  U_EMR_MOVETOEX,
                                  U_EMR_LINETO,
                                  U_EMR_POLYLINE16,
                                  U_EMR_POLYGON16,
                                  U_EMR_POLYPOLYGON16,
                                  U_EMR_EXTTEXTOUTA,
                                  U_EMR_EXTTEXTOUTA,
                                  U_EMR_INTERSECTCLIPRECT,
                                  U_EMR_STRETCHDIBITS,
                                  U_EMR_STRETCHDIBITS};
    // Palette creation, palette selection and the escape produce nothing, so 32 input records give
    // 29 converted ones after the five of the prefix.
    ASSERT_EQ(types, want);

    // The prefix maps the window of the metafile onto as many pixels.
    EXPECT_EQ(View(b[1]).As<U_EMRSETWINDOWORGEX>()->ptlOrigin.y, 20);
    EXPECT_EQ(View(b[2]).As<U_EMRSETWINDOWEXTEX>()->szlExtent.cy, 200);
    EXPECT_EQ(View(b[4]).As<U_EMRSETVIEWPORTEXTEX>()->szlExtent.cx, 100);
    EXPECT_EQ(View(b[9]).As<U_EMRSETVIEWPORTEXTEX>()->szlExtent.cx, 40);
    EXPECT_EQ(View(b[11]).As<U_EMRRESTOREDC>()->iRelative, -1);
    // The colour words 0x2233 and 0x0011 form 0x00112233, low word first, whose third byte is the
    // blue component.
    EXPECT_EQ(View(b[13]).As<U_EMRSETBKCOLOR>()->crColor.Blue, 0x11);

    // Pen words are style 1, width 3, a zero, then the colour 0x00FF, 0, so only red is set.
    auto pen = View(b[16]).As<U_EMRCREATEPEN>();
    EXPECT_EQ(pen->ihPen, 2u);
    EXPECT_EQ(pen->lopn.lopnStyle, 1u);
    EXPECT_EQ(pen->lopn.lopnWidth.x, 3);
    EXPECT_EQ(pen->lopn.lopnColor.Red, 0xFF);
    EXPECT_EQ(View(b[17]).As<U_EMRCREATEBRUSHINDIRECT>()->ihBrush, 3u);
    EXPECT_EQ(View(b[18]).As<U_EMRSELECTOBJECT>()->ihObject, 2u);
    EXPECT_EQ(View(b[19]).As<U_EMRDELETEOBJECT>()->ihObject, 2u);

    // Fields are read by offset: handle at 8, height at 12, weight at 28, single bytes at 32 and
    // 35, and the UTF-16 face name from 40 with its zero terminator.
    TEmfRecord f = View(b[20]);
    EXPECT_EQ(f.U32(8).value_or(0), 2u); // the freed slot again
    EXPECT_EQ(f.I32(12).value_or(0), -12);
    EXPECT_EQ(f.I32(28).value_or(0), 700);
    EXPECT_EQ(f.U8(32).value_or(0), 1);
    EXPECT_EQ(f.U8(35).value_or(0), 0x86);
    EXPECT_EQ(std::string(*f.Span(40, 6, 2)), Utf16("Arial") + std::string(2, '\0'));

    // Boxes arrive as bottom, right, top, left, so words 40, 30, 20, 10 become left 10, top 20,
    // right 30, bottom 40. The round rectangle puts corner height 5 and width 6 before its box.
    auto rect = View(b[21]).As<U_EMRRECTANGLE>()->rclBox;
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int>{10, 20, 30, 40}));
    auto round = View(b[22]).As<U_EMRROUNDRECT>();
    EXPECT_EQ(round->rclBox.left, 10);
    EXPECT_EQ(round->szlCorner.cx, 6);
    EXPECT_EQ(round->szlCorner.cy, 5);
    // Points arrive y first, so MoveTo words 2, 1 give x 1 and LineTo words 4, 3 give y 4.
    EXPECT_EQ(View(b[24]).As<U_EMRMOVETOEX>()->ptl.x, 1);
    EXPECT_EQ(View(b[25]).As<U_EMRLINETO>()->ptl.y, 4);
    // The 16-bit polyline keeps its count at 24 and points from 28, four bytes each, so the second
    // point's y sits at 34.
    TEmfRecord poly = View(b[26]);
    EXPECT_EQ(poly.U32(24).value_or(0), 2u);
    EXPECT_EQ(poly.I16(34).value_or(0), 4);
    // Input words 2, 2, 1 are two polygons of 2 and 1 points. The output stores the polygon count,
    // the total points, then each count from offset 32.
    TEmfRecord pp = View(b[28]);
    EXPECT_EQ(pp.U32(24).value_or(0), 2u); // polygons
    EXPECT_EQ(pp.U32(28).value_or(0), 3u); // points
    EXPECT_EQ(pp.U32(36).value_or(0), 1u); // second polygon's count

    auto out = View(b[29]).As<U_EMREXTTEXTOUTA>();
    EXPECT_EQ(out->emrtext.ptlReference.x, 6);
    EXPECT_EQ(out->emrtext.ptlReference.y, 7);
    EXPECT_EQ(std::string(*View(b[29]).Span(out->emrtext.offString, out->emrtext.nChars, 1)),
              "Hello");
    TEmfRecord e = View(b[30]);
    auto et = e.As<U_EMREXTTEXTOUTA>();
    EXPECT_EQ(et->emrtext.ptlReference.x, 8);
    EXPECT_EQ(et->emrtext.fOptions, 4u);
    EXPECT_EQ(std::string(*e.Span(et->emrtext.offString, 3, 1)), "abc");
    EXPECT_EQ(e.I32(56 + 8).value_or(0), 30); // clip rectangle's right
    // Offset 72 holds where the 32-bit spacing array starts, so the third entry is at offDx + 8.
    uint32_t offDx = e.U32(72).value_or(0);
    EXPECT_EQ(e.I32(offDx + 8).value_or(0), 12); // the third spacing

    // Both the stretch and the plain blit become stretch records. The info header and pixel bits,
    // read back through Span and joined, must equal the embedded bitmap exactly.
    for (int i : {32, 33}) {
        TEmfRecord s = View(b[i]);
        auto d = s.As<U_EMRSTRETCHDIBITS>();
        EXPECT_EQ(d->cDest.x, i == 32 ? 20 : 21);
        EXPECT_EQ(d->Dest.x, i == 32 ? 40 : 41);
        EXPECT_EQ(d->cSrc.x, 2);
        EXPECT_EQ(d->dwRop, 0x00CC0020u);
        EXPECT_EQ(d->cbBmiSrc, 40u);
        std::string dib = std::string(*s.Span(d->offBmiSrc, d->cbBmiSrc, 1)) +
                          std::string(*s.Span(d->offBitsSrc, d->cbBitsSrc, 1));
        EXPECT_EQ(dib, Dib());
    }
}

// In the placeable case, 1440 by 720 units at 1440 per inch give 96 by 48 pixels. In the window
// case, origin and extent words arrive y first. In the drawing case, the rectangle spans x -5 to
// 50 and y 3 to 60, and the line reaches x 70, y 0, so the box starts at -5, 0 and is 75 by 60.
TEST(WmfToEmf, PictureBoxFromPlaceableHeaderWindowOrDrawing) {
    struct Case {
        const char *what;
        std::string wmf;
        int orgX, orgY, extX, extY, pxX, pxY;
    } cases[] = {
        {"placeable",
         WmfBuilder().Placeable(0, 0, 1440, 720, 1440).Rec(0x041B, {1, 1, 0, 0}).Build(), 0, 0,
         1440, 720, 96, 48},
        {"window", WmfBuilder().Rec(0x020B, {-5, 7}).Rec(0x020C, {30, 60}).Build(), 7, -5, 60, 30,
         60, 30},
        {"drawing", WmfBuilder().Rec(0x041B, {60, 50, 3, -5}).Rec(0x0214, {0, 70}).Build(), -5, 0,
         75, 60, 75, 60},
    };
    for (const Case &c : cases) {
        std::string emf = ConvertWmfToEmf(c.wmf);
        TEmfReader r(emf);
        ASSERT_TRUE(r.Valid()) << c.what;
        // Bounds are inclusive, so a width of 96 pixels gives right 95.
        EXPECT_EQ(r.Header().rclBounds.right, c.pxX - 1) << c.what;
        EXPECT_EQ(r.Header().rclBounds.bottom, c.pxY - 1) << c.what;
        EXPECT_EQ(r.Header().rclFrame.right, c.pxX * 2540 / 96) << c.what;
        std::vector<std::string> b = Body(emf);
        ASSERT_GE(b.size(), kPrefix) << c.what;
        EXPECT_EQ(View(b[0]).As<U_EMRSETMAPMODE>()->iMode, uint32_t(U_MM_ANISOTROPIC));
        auto org = View(b[1]).As<U_EMRSETWINDOWORGEX>()->ptlOrigin;
        auto ext = View(b[2]).As<U_EMRSETWINDOWEXTEX>()->szlExtent;
        auto view = View(b[4]).As<U_EMRSETVIEWPORTEXTEX>()->szlExtent;
        EXPECT_EQ((std::vector<int>{org.x, org.y, ext.cx, ext.cy, view.cx, view.cy}),
                  (std::vector<int>{c.orgX, c.orgY, c.extX, c.extY, c.pxX, c.pxY}))
            << c.what;
    }
    // Nothing drawn and no window: no mapping, an empty frame.
    std::string empty = ConvertWmfToEmf(WmfBuilder().Build());
    EXPECT_TRUE(IsEnhancedMetafile(empty));
    EXPECT_TRUE(Body(empty).empty());
}

// Each damaged record sits between two good rectangles. A broken size field ends the walk and
// leaves one rectangle. A record whose size fits but whose contents overrun it is dropped alone
// and leaves two.
TEST(WmfToEmf, BrokenRecordsAreLeftOutOrEndTheWalk) {
    auto rect = [](WmfBuilder &w) -> WmfBuilder & { return w.Rec(0x041B, {4, 3, 2, 1}); };
    // The word count is written as given, so it may disagree with the parameters that follow.
    auto raw = [](uint32_t words, uint16_t fn, std::string params) {
        std::string r;
        PutLe(r, words, 4);
        PutLe(r, fn, 2);
        return r + params;
    };
    // Here the count is correct: three header words plus one per parameter word, so only the
    // contents are damaged.
    auto whole = [&raw](uint16_t fn, const std::string &params) {
        return raw(static_cast<uint32_t>(3 + params.size() / 2), fn, params);
    };
    std::string stretch = Params({0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0});
    std::string bigDib = Dib();
    // bigDib declares a 1000-byte info header, far more than the record carries.
    SetLe(bigDib, 0, 1000, 4);
    std::string manyColors = Dib();
    SetLe(manyColors, 14, 8, 2);          // 8 bits per pixel
    SetLe(manyColors, 32, 0x40000000, 4); // colors used
    struct Case {
        const char *what;
        std::string record;
        size_t rectangles; // of the two around the record
    } cases[] = {
        {"size 0", raw(0, 0x041B, Params({1, 1, 1, 1})), 1},
        {"size 2", raw(2, 0x041B, Params({1, 1, 1, 1})), 1},
        {"size past the end", raw(1000, 0x041B, Params({1, 1, 1, 1})), 1},
        {"size 0xFFFFFFFF", raw(0xFFFFFFFF, 0x041B, Params({1, 1, 1, 1})), 1},
        {"rectangle without its box", raw(5, 0x041B, Params({1, 1})), 2},
        {"polyline count past the end", raw(6, 0x0325, Params({100, 1, 1})), 2},
        {"polyline negative count", raw(6, 0x0325, Params({-3, 1, 1})), 2},
        {"polypolygon counts past the end", raw(7, 0x0538, Params({50, 1, 2, 3})), 2},
        {"polypolygon points past the end", raw(8, 0x0538, Params({1, 9, 1, 1, 1})), 2},
        {"text past the end", raw(6, 0x0521, Params({40, 0x4141, 0})), 2},
        {"text negative length", raw(6, 0x0521, Params({-2, 0x4141, 0})), 2},
        {"ext text past the end", raw(10, 0x0A32, Params({1, 1, 90, 0, 0x4141, 0, 0})), 2},
        {"ext text clip missing", raw(8, 0x0A32, Params({1, 1, 0, 4, 0})), 2},
        {"DIB header past the end", whole(0x0F43, stretch + bigDib), 2},
        {"DIB colors past the end", whole(0x0F43, stretch + manyColors), 2},
        {"bitmap-less blit", whole(0x0B41, Params({0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0})), 2},
        {"font too short", raw(5, 0x02FB, Params({1, 1})), 2},
        {"select of a slot never made", raw(4, 0x012D, Params({77})), 2},
    };
    for (const Case &c : cases) {
        WmfBuilder w;
        rect(w).Raw(c.record);
        rect(w);
        std::string emf = ConvertWmfToEmf(w.Build());
        ASSERT_TRUE(IsEnhancedMetafile(emf)) << c.what;
        size_t rects = 0, others = 0;
        std::vector<std::string> b = Body(emf);
        // Anything other than a rectangle after the prefix means the damaged record produced
        // output.
        for (size_t i = kPrefix; i < b.size(); ++i)
            (TypeOf(b[i]) == U_EMR_RECTANGLE ? rects : others)++;
        EXPECT_EQ(rects, c.rectangles) << c.what;
        EXPECT_EQ(others, 0u) << c.what;
        for (const TEmfRecord &r : TEmfReader(emf))
            EXPECT_TRUE(r.Safe()) << c.what << " " << r.Type();
    }
}

// Plain and placeable inputs are both accepted. A changed type or header-size byte, a cut to 17
// bytes, an enhanced metafile or a bare four-byte prefix are refused, and refusal makes the
// conversion return an empty string.
TEST(WmfToEmf, OnlyWindowsMetafilesAreConverted) {
    std::string good = WmfBuilder().Build();
    EXPECT_TRUE(IsWindowsMetafile(good));
    EXPECT_TRUE(IsWindowsMetafile(WmfBuilder().Placeable(0, 0, 1, 1, 96).Build()));
    std::string badType = good;
    badType[0] = 3;
    std::string badHeader = good;
    badHeader[2] = 8;
    for (const std::string &d :
         {std::string(), std::string("garbage"), badType, badHeader, EmfBuilder().Build(),
          good.substr(0, 17), std::string("\xD7\xCD\xC6\x9A", 4)}) {
        EXPECT_FALSE(IsWindowsMetafile(d));
        EXPECT_EQ(ConvertWmfToEmf(d), "");
    }
}

// The odd length 201 gets one zero pad. With no spacing words, the converted record must still
// carry all 201 characters and pass Safe.
TEST(WmfToEmf, LongTextsWithoutSpacingSurvive) {
    std::string text(201, 'x');
    std::string params = Params({201}) + text + '\0' + Params({7, 6});
    std::string emf = ConvertWmfToEmf(WmfBuilder().Bytes(0x0521, params).Build());
    std::vector<std::string> b = Body(emf);
    ASSERT_EQ(b.size(), 1u); // one point drawn: no box to map
    TEmfRecord r = View(b.back());
    EXPECT_EQ(r.Type(), uint32_t(U_EMR_EXTTEXTOUTA));
    ASSERT_TRUE(r.Safe());
    auto t = r.As<U_EMREXTTEXTOUTA>();
    EXPECT_EQ(std::string(*r.Span(t->emrtext.offString, t->emrtext.nChars, 1)), text);
}
