// Recorded metafiles converted to placeable Windows metafiles: the header fields, and the
// drawing read back through the Windows metafile reader equals the recorded one.
#include "../kpRTF/MetafileTrace.h"
#include "../paint/FakeCanvas.h"
#include "canvas/Bytes.h"
#include "metafile/EmfRecorder.h"
#include "metafile/EmfToWmf.h"
#include "metafile/WmfToEmf.h"

#include <gtest/gtest.h>

namespace pressel::test {
namespace {

using namespace bytes;

std::string Drawing() {
    ScopedFakeCanvasFactory canvases;
    TEmfRecorder rec(300, 120);
    rec.Brush = TCanvasBrush{0xFFFFFF, bsSolid};
    rec.FillRect({0, 0, 300, 120});
    rec.Pen = TCanvasPen{0x0000FF, psDot, 1, pmCopy};
    rec.Brush = TCanvasBrush{0x00FF00, bsBDiagonal};
    rec.Rectangle({10, 10, 50, 30});
    rec.RoundRect({60, 10, 90, 40}, 6, 6);
    rec.Pen.Width = 2;
    rec.Ellipse({100, 10, 140, 40});
    rec.Line(0, 100, 299, 100);
    TPoint pts[] = {{5, 5}, {20, 5}, {20, 25}};
    rec.Polyline(pts, 3);
    rec.Font.Name = "Arial";
    rec.Font.Height = -12;
    rec.Font.Color = 0x804020;
    rec.Font.Escapement = 900;
    rec.TextOut(150, 60, "Turned");
    rec.Font.Escapement = 0;
    rec.SetTextJustification(4, 1);
    rec.TextRect({10, 50, 60, 70}, 11, 51, "Hello world");
    rec.SetTextJustification(0, 0);
    rec.TextOut(10, 80, "\xD6\xD0\xCE\xC4 ok");
    rec.SetClipRect({0, 0, 150, 120});
    rec.Pen.Color = 0x00FFFF;
    rec.Rectangle({1, 1, 149, 119});
    rec.ResetClip();
    TBitmap32 b(3, 2);
    b.SetPixel(1, 1, PixelFromColor(0x123456));
    rec.StretchDraw({200, 10, 230, 30}, b);
    return rec.Finish();
}

TEST(EmfToWmfTest, PlaceableHeaderDescribesThePictureAtScreenUnits) {
    std::string wmf = ConvertEmfToWmf(Drawing());
    ASSERT_TRUE(Has(wmf, 0, 40));
    EXPECT_EQ(U32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(I16(wmf, 6), 0);
    EXPECT_EQ(I16(wmf, 8), 0);
    EXPECT_EQ(I16(wmf, 10), 300);
    EXPECT_EQ(I16(wmf, 12), 120);
    EXPECT_EQ(U16(wmf, 14), 96);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= U16(wmf, i);
    EXPECT_EQ(U16(wmf, 20), sum);
    // The metafile header: size in words, object table and largest record.
    EXPECT_EQ(U16(wmf, 22), 1);
    EXPECT_EQ(U16(wmf, 24), 9);
    EXPECT_EQ(U32(wmf, 28) * 2, wmf.size() - 22);
    size_t pos = 22 + 18, records = 0;
    uint32_t largest = 0, last = 0xFFFF;
    while (Has(wmf, pos, 6)) {
        uint32_t words = U32(wmf, pos);
        ASSERT_GE(words, 3u);
        ASSERT_TRUE(Has(wmf, pos, size_t(words) * 2));
        largest = std::max(largest, words);
        last = U16(wmf, pos + 4);
        pos += size_t(words) * 2;
        ++records;
    }
    EXPECT_EQ(pos, wmf.size());
    EXPECT_EQ(last, 0u); // the end record
    EXPECT_EQ(U32(wmf, 34), largest);
    EXPECT_GE(U16(wmf, 32), 3); // pen, brush and font at least
    EXPECT_GT(records, 20u);
}

TEST(EmfToWmfTest, ReadBackTheDrawingIsTheRecordedOne) {
    std::string emf = Drawing();
    std::string back = ConvertWmfToEmf(ConvertEmfToWmf(emf));
    MetafileTrace want = TraceMetafile(emf), got = TraceMetafile(back);
    EXPECT_TRUE(want.AllSafe);
    EXPECT_TRUE(got.AllSafe);
    EXPECT_EQ(got.Lines, want.Lines);
    ASSERT_GE(want.Lines.size(), 12u);
    EXPECT_EQ(want.Texts[2], "\xE4\xB8\xAD\xE6\x96\x87 ok");
}

TEST(EmfToWmfTest, NotAnEnhancedMetafileGivesNothing) {
    EXPECT_EQ(ConvertEmfToWmf(""), "");
    EXPECT_EQ(ConvertEmfToWmf(std::string(200, '\x01')), "");
}

TEST(EmfToWmfTest, DamagedRecordsAreLeftOut) {
    std::string emf = Drawing();
    // Cut the metafile inside its records and spoil counts: the conversion stays inside
    // the data and still ends with a complete Windows metafile.
    for (size_t cut : {size_t(120), emf.size() / 2, emf.size() - 30}) {
        std::string part = emf.substr(0, cut);
        std::string wmf = ConvertEmfToWmf(part);
        ASSERT_FALSE(wmf.empty());
        EXPECT_EQ(U32(wmf, 28) * 2, wmf.size() - 22);
    }
    std::string spoiled = emf;
    for (size_t at = 100; at + 4 < spoiled.size(); at += 37)
        spoiled[at] = '\xFF';
    EXPECT_FALSE(ConvertEmfToWmf(spoiled).empty());
    // Random damage after the header: counts, offsets and sizes all get hit.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string d = emf;
        for (int k = 0; k < 8; ++k) {
            seed = seed * 1103515245u + 12345u;
            d[108 + (seed >> 8) % (d.size() - 108)] = char(seed >> 24);
        }
        std::string wmf = ConvertEmfToWmf(d);
        ASSERT_GE(wmf.size(), 40u);
        EXPECT_EQ(U32(wmf, 28) * 2, wmf.size() - 22);
    }
}

} // namespace
} // namespace pressel::test
