// The metafile recorder: what a canvas call becomes in the enhanced metafile, checked by
// playing the records back (object life cycle, clipping, text advances, bitmaps).
#include "metafile/EmfRecorder.h"
#include "../kpRTF/MetafileTrace.h"
#include "../paint/FakeCanvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pressel::test {
namespace {

// Every test records into a 200 x 100 pixel recorder with a 10-pixel Arial font, and the fake
// canvas factory in scope measures text.
class EmfRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec.Font.Name = "Arial";
        rec.Font.Height = -10;
    }
    // Keeps the finished bytes in emf for tests that read records themselves, and fails the test
    // when the trace reports unsafe object use.
    MetafileTrace Trace() {
        emf = rec.Finish();
        MetafileTrace t = TraceMetafile(emf);
        EXPECT_TRUE(t.AllSafe);
        return t;
    }
    ScopedFakeCanvasFactory canvases; // text: 5 pixels a byte at height -10
    TEmfRecorder rec{200, 100};
    std::string emf;
};

TEST_F(EmfRecorderTest, HeaderHasPageBoundsAndFrameAtScreenResolution) {
    emf = rec.Finish();
    TEmfReader reader(emf);
    ASSERT_TRUE(reader.Valid());
    const U_EMRHEADER &h = reader.Header();
    // Bounds are inclusive, so a width of 200 ends at pixel 199.
    EXPECT_EQ(h.rclBounds.right, 199);
    EXPECT_EQ(h.rclBounds.bottom, 99);
    // 200 pixels at 96 per inch is 52.917 mm, 5291.7 in 0.01 mm, which rounds to 5292; 100 pixels
    // give 2645.8, so 2646.
    EXPECT_EQ(h.rclFrame.right, 5292); // 200 px at 96 per inch in 0.01 mm, rounded
    EXPECT_EQ(h.rclFrame.bottom, 2646);
    // The header's size must equal every byte Finish returned.
    EXPECT_EQ(h.nBytes, emf.size());
    EXPECT_EQ(TEmfRecorder::PixelsToHimetric(96), 2540);
}

TEST_F(EmfRecorderTest, ShapesCarryThePenAndBrushInForce) {
    rec.Pen = TCanvasPen{0x0000FF, psDash, 1, pmCopy};
    rec.Brush = TCanvasBrush{0x00FF00, bsSolid};
    rec.Rectangle({10, 10, 50, 30});
    rec.Brush.Style = bsCross;
    rec.RoundRect({0, 0, 40, 40}, 8, 6);
    rec.Pen.Style = psClear;
    rec.Ellipse({5, 5, 25, 15});
    rec.Brush.Style = bsClear;
    // Neither this ellipse nor the empty rectangle after it leaves a record, so three lines are
    // expected.
    rec.Ellipse({1, 1, 2, 2});    // neither pen nor brush: nothing
    rec.Rectangle({9, 9, 9, 20}); // empty: nothing
    MetafileTrace t = Trace();
    std::vector<std::string> want = {
        "rect 10,10,50,30 pen=pen(1/1/0000FF) brush=brush(0/00FF00/0)",
        "roundrect 0,0,40,40 corner 8,6 pen=pen(1/1/0000FF) brush=brush(2/00FF00/4)",
        "ellipse 5,5,25,15 pen=pen(5/0/000000) brush=brush(2/00FF00/4)",
    };
    EXPECT_EQ(t.Lines, want);
}

TEST_F(EmfRecorderTest, FillRectFillsWithoutOutlineAndKeepsThePen) {
    rec.Pen = TCanvasPen{clBlack, psSolid, 1, pmCopy};
    rec.Brush = TCanvasBrush{clWhite, bsSolid};
    rec.FillRect({0, 0, 200, 100});
    // The line still uses the solid black pen: FillRect's empty pen did not replace it.
    rec.Line(0, 0, 10, 10);
    rec.Brush.Style = bsClear;
    // The fill before this was recorded with the brush and no outline; with the brush now clear,
    // nothing is recorded.
    rec.FillRect({0, 0, 20, 20}); // a clear brush fills nothing
    MetafileTrace t = Trace();
    std::vector<std::string> want = {
        // Without a pen a rectangle leaves out its right and bottom edge: one more each.
        "rect 0,0,201,101 pen=pen(5/0/000000) brush=brush(0/FFFFFF/0)",
        "moveto 0,0",
        "lineto 10,10 pen=pen(0/1/000000)",
    };
    EXPECT_EQ(t.Lines, want);
}

TEST_F(EmfRecorderTest, ObjectsAreMadeOnceAndReplacedWithoutGrowingTheTable) {
    rec.Brush.Style = bsClear;
    // The colour alternates, so each iteration needs a new pen, which the second rectangle then
    // reuses.
    for (int i = 0; i < 50; ++i) {
        rec.Pen.Color = TColor(i % 2 ? 0x0000FF : 0xFF0000);
        rec.Rectangle({0, 0, 10, 10});
        rec.Rectangle({0, 0, 20, 20}); // the same pen again: no new object
    }
    MetafileTrace t = Trace();
    EXPECT_EQ(t.Lines.size(), 100u);
    // Replaced pens are deleted, so at most three objects are alive at once and the header needs
    // at most four handles.
    EXPECT_LE(t.MaxLiveObjects, 3);
    size_t pens = 0;
    for (const TEmfRecord &r : TEmfReader(emf))
        pens += r.Type() == U_EMR_CREATEPEN;
    // 50 pens for 100 rectangles: one per colour change.
    EXPECT_EQ(pens, 50u);
    EXPECT_LE(TEmfReader(emf).Header().nHandles, 4);
}

TEST_F(EmfRecorderTest, LinesAndPolylines) {
    rec.Pen.Width = 3;
    rec.Line(5, 5, 5, 5); // no length: nothing
    rec.Line(1, 2, 30, 40);
    TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
    rec.Polyline(pts, 3);
    // A polyline of a single point records nothing, like the zero-length line.
    rec.Polyline(pts, 1);
    MetafileTrace t = Trace();
    std::vector<std::string> want = {"moveto 1,2", "lineto 30,40 pen=pen(0/3/000000)",
                                     "polyline 0,0 10,0 10,10 pen=pen(0/3/000000)"};
    EXPECT_EQ(t.Lines, want);
}

TEST_F(EmfRecorderTest, FontsKeepFaceStyleAndEscapement) {
    // Bold and italic show as weight 700 and italic 1, and the escapement is kept as given.
    rec.Font.Style = (1 << fsBold) | (1 << fsItalic);
    rec.Font.Escapement = 450;
    rec.Font.Color = 0x112233;
    rec.TextOut(10, 20, "Hi");
    rec.Font.Name = "\xCB\xCE\xCC\xE5"; // SimSun's Chinese name in code page 936
    rec.Font.Escapement = 0;
    rec.Font.Style = 0;
    // Right alignment shows as align=2 in the trace; the colour carries over from the first text.
    rec.SetTextAlign(taRight);
    rec.TextOut(100, 20, "ab");
    MetafileTrace t = Trace();
    ASSERT_EQ(t.Lines.size(), 2u);
    EXPECT_EQ(t.Lines[0],
              "text 10,20 'Hi' dx=5,5 font=font(Arial/-10/esc450/w700/i1) color=112233 align=0");
    EXPECT_EQ(t.Lines[1], "text 100,20 'ab' dx=5,5 font=font(\xE5\xAE\x8B\xE4\xBD\x93/-10/esc0/"
                          "w400/i0) color=112233 align=2");
}

TEST_F(EmfRecorderTest, TextAdvancesFollowTheMeasuringCanvasAndJustification) {
    // Five extra pixels are spread over the two blanks of "a b c".
    rec.SetTextJustification(5, 2);
    rec.TextOut(0, 0, "a b c");
    rec.SetTextJustification(0, 0);
    rec.TextOut(0, 20, "\xD6\xD0\xCE\xC4x"); // two double-byte characters, then one byte
    rec.SetTextCharacterExtra(2);
    // Two pixels of character extra add to each 5-pixel advance, so 7 + 7.
    EXPECT_EQ(rec.TextWidth("ab"), 14);
    rec.TextOut(0, 40, "ab");
    MetafileTrace t = Trace();
    ASSERT_EQ(t.Lines.size(), 3u);
    // Five extra pixels over two blanks: the first blank gets the odd one.
    EXPECT_NE(t.Lines[0].find("'a b c' dx=5,8,5,7,5 "), std::string::npos) << t.Lines[0];
    // Each double-byte character advances 10 (two bytes at 5 pixels) and the single byte advances
    // 5.
    EXPECT_NE(t.Lines[1].find("'\xE4\xB8\xAD\xE6\x96\x87x' dx=10,10,5 "), std::string::npos)
        << t.Lines[1];
    EXPECT_NE(t.Lines[2].find("'ab' dx=7,7 "), std::string::npos) << t.Lines[2];
}

TEST_F(EmfRecorderTest, ClippedTextClipsTheDeviceOnlyWhenItOverflows) {
    // 4 bytes at 5 pixels is 20 wide, inside 100, so only the text's own clip option is recorded.
    rec.TextRect({0, 0, 100, 20}, 2, 2, "fits");       // 20 wide, 10 high
    // 11 bytes at 5 pixels is 55, wider than 30, so the device clip is saved, set and restored
    // around the text.
    rec.TextRect({0, 0, 30, 20}, 2, 2, "overflowing"); // 55 wide
    // An empty clip records nothing at all, which is why only five lines follow.
    rec.TextRect({0, 0, 0, 20}, 2, 2, "nothing");      // empty clip
    MetafileTrace t = Trace();
    ASSERT_EQ(t.Lines.size(), 5u);
    EXPECT_NE(t.Lines[0].find("'fits' dx=5,5,5,5 clipped 0,0,100,20"), std::string::npos);
    EXPECT_EQ(t.Lines[1], "save");
    EXPECT_EQ(t.Lines[2], "clip 0,0,30,20");
    EXPECT_NE(t.Lines[3].find("'overflowing'"), std::string::npos);
    EXPECT_NE(t.Lines[3].find("clipped 0,0,30,20"), std::string::npos);
    EXPECT_EQ(t.Lines[4], "restore");
}

TEST_F(EmfRecorderTest, ObjectsChangedInsideAClipOutliveItsRestore) {
    rec.Brush.Style = bsClear;
    rec.Rectangle({0, 0, 10, 10});
    // Setting a clip saves the device state before clipping.
    rec.SetClipRect({5, 5, 50, 50});
    rec.Pen.Color = 0x0000FF;
    rec.Rectangle({0, 0, 20, 20});
    // Replacing a clip restores the saved state and saves again before clipping anew, so the pen
    // set inside must survive that restore.
    rec.SetClipRect({0, 0, 30, 30}); // replaces the clip
    rec.Pen.Color = 0x00FF00;
    rec.Rectangle({0, 0, 30, 30});
    rec.ResetClip();
    rec.Rectangle({0, 0, 40, 40}); // still the green pen after the restore
    MetafileTrace t = Trace();     // the trace fails on a deleted selected object
    std::vector<std::string> want = {
        "rect 0,0,10,10 pen=pen(0/1/000000) brush=brush(1/000000/0)",
        "save",
        "clip 5,5,50,50",
        "rect 0,0,20,20 pen=pen(0/1/0000FF) brush=brush(1/000000/0)",
        "restore",
        "save",
        "clip 0,0,30,30",
        "rect 0,0,30,30 pen=pen(0/1/00FF00) brush=brush(1/000000/0)",
        "restore",
        "rect 0,0,40,40 pen=pen(0/1/00FF00) brush=brush(1/000000/0)",
    };
    EXPECT_EQ(t.Lines, want);
}

// The pixel at (x, y) of the packed DIB of the first bitmap record.
uint32_t DibPixel(const std::string &emf, int x, int y) {
    // Only the first STRETCHDIBITS record is read; without one the result is 0xFFFFFFFF, which no
    // pixel masked to 24 bits can equal.
    for (const TEmfRecord &r : TEmfReader(emf)) {
        if (r.Type() != U_EMR_STRETCHDIBITS)
            continue;
        uint32_t offBmi = *r.U32(48), offBits = *r.U32(56);
        // Width, height and bit count sit at 4, 8 and 14 in the bitmap info header, whose 40 bytes
        // are followed by the palette.
        int w = *r.I32(offBmi + 4), h = *r.I32(offBmi + 8);
        int bits = *r.U16(offBmi + 14);
        // Rows are padded to 32 bits: 30 pixels give ((30 + 31) / 32) * 4 = 4 bytes at 1 bit and
        // 16 bytes at 4 bits.
        size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
        // Rows are stored bottom-up, so row y lies h - 1 - y rows from the start of the bits.
        size_t row = offBits + size_t(h - 1 - y) * stride;
        // A 24-bit pixel's three bytes are combined with the first byte lowest.
        if (bits == 24)
            return *r.U8(row + 3 * x) | *r.U8(row + 3 * x + 1) << 8 | *r.U8(row + 3 * x + 2) << 16;
        size_t bit = size_t(x) * bits;
        // Indices are packed from the high bit: at 4 bits, x = 7 starts at bit 28, in byte 3,
        // shifted by 8 - 4 - 4 = 0.
        uint32_t index = (*r.U8(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // Palette entries are 4 bytes each after the 40-byte header, and their top byte is masked
        // off.
        return *r.U32(offBmi + 40 + 4 * index) & 0xFFFFFF;
    }
    return 0xFFFFFFFF;
}

TEST_F(EmfRecorderTest, BitmapsAreStoredInTheSmallestExactDepth) {
    struct Case {
        int colors;
        const char *bits;
    } cases[] = {{2, "bits 1"}, {9, "bits 4"}, {200, "bits 8"}, {300, "bits 24"}};
    for (const Case &c : cases) {
        TEmfRecorder r(100, 100);
        TBitmap32 b(30, 11);
        // Values cycle through exactly c.colors colours over the 330 pixels, so 300 colours need
        // 24 bits while 200 still fit in 8.
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                b.SetPixel(x, y, PixelFromColor(uint32_t((y * 30 + x) % c.colors) * 0x010203));
        // The 30 x 11 bitmap is stretched to 60 x 22 at (4, 5), and the record keeps the source
        // size.
        r.StretchDraw({4, 5, 64, 27}, b);
        std::string m = r.Finish();
        MetafileTrace t = TraceMetafile(m);
        ASSERT_EQ(t.Lines.size(), 1u);
        EXPECT_EQ(t.Lines[0], std::string("dib 4,5 60x22 from 30x11 ") + c.bits);
        // Corners and inner points are checked against the source, covering both palette and
        // direct storage.
        for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {7, 10}, {29, 10}, {13, 4}})
            EXPECT_EQ(DibPixel(m, x, y), b.Pixel(x, y) & 0xFFFFFF)
                << c.colors << " colours at " << x << "," << y;
    }
}

} // namespace
} // namespace pressel::test
