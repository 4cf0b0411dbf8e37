// A moved and stretched canvas hands every drawing on with its coordinates mapped and
// rounded, and with the drawing state it was made in.
#include "FakeCanvas.h"
#include "canvas/MappedCanvas.h"

#include <gtest/gtest.h>

namespace pressel::test {
namespace {

TEST(MappedCanvas, CoordinatesAreMappedAndRounded) {
    FakeCanvas inner;
    // x' = 1.5 x + 10, y' = 0.5 y - 3: halves round up, large values stop at the limits.
    TMappedCanvas c(inner, {1.5, 0.5, 10, -3});
    c.FillRect({0, 0, 10, 10});
    c.Rectangle({-3, 1, 3, 3});
    c.Ellipse({1, 1, 2, 2});
    c.RoundRect({0, 0, 2, 2}, 5, 6);
    c.StretchDraw({2, 2, 4, 4}, TBitmap32());
    c.SetClipRect({0, 0, 100, 100});
    c.Line(2, 4, 6, 8);
    TPoint poly[] = {{0, 0}, {2, 2}, {4, 0}};
    c.Polyline(poly, 3);
    c.TextOut(1, 1, "a");
    c.TextRect({0, 0, 4, 4}, 3, 5, "b");
    c.FillRect({INT32_MAX, INT32_MIN, 0, 0});
    c.ResetClip();

    ASSERT_EQ(inner.Ops(), "FillRect Rectangle Ellipse RoundRect StretchDraw SetClipRect Line "
                           "Line Line TextOut TextRect FillRect ResetClip");
    const std::vector<FakeCall> &k = inner.Calls;
    EXPECT_EQ(k[0].Rect, (TRect{10, -3, 25, 2}));
    EXPECT_EQ(k[1].Rect, (TRect{6, -2, 15, -1})); // -3 x 1.5 + 10 = 5.5 rounds to 6
    EXPECT_EQ(k[2].Rect, (TRect{12, -2, 13, -2}));
    EXPECT_EQ(k[3].Rect, (TRect{10, -3, 13, -2}));
    EXPECT_EQ(k[3].Corner, 5); // corner radii, pen widths and fonts keep their size
    EXPECT_EQ(k[4].Rect, (TRect{13, -2, 16, -1}));
    EXPECT_EQ(k[5].Rect, (TRect{10, -3, 160, 47}));
    EXPECT_EQ(k[6].P1, (TPoint{13, -1}));
    EXPECT_EQ(k[6].P2, (TPoint{19, 1}));
    EXPECT_EQ(k[7].P1, (TPoint{10, -3}));
    EXPECT_EQ(k[8].P2, (TPoint{16, -3}));
    EXPECT_EQ(k[9].P1, (TPoint{12, -2}));
    EXPECT_EQ(k[10].Rect, (TRect{10, -3, 16, -1}));
    EXPECT_EQ(k[10].P1, (TPoint{15, 0}));
    EXPECT_EQ(k[11].Rect, (TRect{INT32_MAX, -1073741827, 10, -3}));
}

TEST(MappedCanvas, DrawingStateAndTextMetricsPassThrough) {
    FakeCanvas inner;
    TMappedCanvas c(inner, {2, 2, 0, 0});
    c.Pen.Color = TColor(0x0000FF);
    c.Pen.Width = 3;
    c.Brush = TCanvasBrush{TColor(0xFF0000), bsSolid};
    c.Font.Height = -20;
    c.Font.Name = "Serif";
    c.Rectangle({0, 0, 1, 1});
    c.SetTextCharacterExtra(2);
    c.TextOut(0, 0, "abc");
    // Measured unmapped: the form lays its text out in its own units.
    EXPECT_EQ(c.TextExtent("abc"), (TSize{36, 20}));
    c.Font.Name = "Sans";
    c.Brush.Style = bsClear;
    c.TextOut(0, 0, "x");
    ASSERT_EQ(inner.Calls.size(), 3u);
    EXPECT_EQ(inner.Calls[0].Pen.Color, TColor(0x0000FF));
    EXPECT_EQ(inner.Calls[0].Pen.Width, 3);
    EXPECT_EQ(inner.Calls[0].Brush.Color, TColor(0xFF0000));
    EXPECT_EQ(inner.Calls[1].Font.Name, "Serif");
    EXPECT_EQ(inner.Calls[1].Font.Height, -20);
    // Glyph advances are stretched with the page; the form's own font is left as it is.
    EXPECT_EQ(inner.Calls[1].Font.AdvanceScale, 2.0);
    EXPECT_EQ(c.Font.AdvanceScale, 1.0);
    EXPECT_EQ(inner.Calls[2].Font.Name, "Sans");
    EXPECT_EQ(inner.Calls[2].Brush.Style, bsClear);
}

TEST(MappedCanvas, RigidPiecesAreDrawnUnmappedAtTheirMappedAnchor) {
    FakeCanvas inner;
    TMappedCanvas c(inner, {1.01, 1.01, 100, 50});
    c.Brush.Color = TColor(0x008000);
    TPoint anchor{1000, 2000};
    TCanvas &rigid = c.RigidCanvas(anchor);
    EXPECT_EQ(anchor, (TPoint{1110, 2070}));
    EXPECT_EQ(&rigid, &inner);
    EXPECT_EQ(rigid.Brush.Color, TColor(0x008000));
    // Without a map, a canvas is its own rigid canvas.
    TPoint same{3, 4};
    EXPECT_EQ(&inner.RigidCanvas(same), &inner);
    EXPECT_EQ(same, (TPoint{3, 4}));
}

} // namespace
} // namespace pressel::test
