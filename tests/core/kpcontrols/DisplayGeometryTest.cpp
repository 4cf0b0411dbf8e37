// Page geometry of the displays: the zoom rule, where the page lies, coordinate rules and
// which object a point or a band hits.
#include "kpcontrols/DisplayGeometry.h"
#include "../paint/PaintFixture.h"

#include <cmath>

namespace pressel::test {

// Cutting, not rounding: 33.33389 gives 33.333 and 1000.9999 gives 1000.999. The range check comes
// before the cut, so 0, -5, 1001 and 1e300 become 100, while 0.0004 passes and is cut to 0.
TEST(DisplayGeometry, ScaleRuleCutsToThreeDecimalsAndResetsInvalidValues) {
    struct {
        double in, out;
    } cases[] = {{0, 100},           {-5, 100},   {1001, 100},
                 {33.33389, 33.333}, {50, 50},    {1000.9999, 1000.999},
                 {0.0004, 0},        {1e300, 100}};
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(NormalizeScale(c.in), c.out) << c.in;
    EXPECT_EQ(NormalizeScale(std::nan("")), 100);
}

// Letter at factor 1 is 816 x 1056, so in a 1000 x 2000 control it starts at ((1000 - 816) / 2,
// (2000 - 1056) / 2) = (92, 472); at 1.5 it is 1224 x 1584, giving 38 and 208. Each axis is
// centred on its own.
TEST_F(PaintTest, PageRectIsCentredOnlyWhereThePageIsSmaller) {
    struct {
        double f;
        int32_t w, h;
        bool center;
        TRect r;
    } cases[] = {
        {1, 1000, 2000, true, {92, 472, 908, 1528}}, // centred both ways
        {1, 500, 2000, true, {0, 472, 816, 1528}},   // wider than the control: x = 0
        {1, 1000, 2000, false, {0, 0, 816, 1056}},   // centring off
        {0.5, 409, 528, true, {0, 0, 408, 528}},     // (409 - 408) / 2 = 0
        {1.5, 1300, 2000, true, {38, 208, 1262, 1792}},
    };
    for (auto c : cases)
        EXPECT_EQ(ComputePageRect(*page, c.f, c.w, c.h, c.center), c.r) << c.f << " " << c.w;
}

TEST(DisplayGeometry, CoordinateRulesTruncateTowardsZero) {
    TDisplayGeometry g{{10, 20, 0, 0}, 1.5};
    EXPECT_EQ(g.PageToScreenX(7), 20);  // 10 + trunc(10.5)
    // Truncation, not floor: floor(-10.5) would give 9.
    EXPECT_EQ(g.PageToScreenY(-7), 10); // 20 + trunc(-10.5)
    EXPECT_EQ(g.PageToScreenLength(3), 4);
    EXPECT_EQ(g.ScreenToPageLength(5), 3); // trunc(3.33)
    EXPECT_EQ(g.ScreenToPageLength(-5), -3);
    // With factor 0 a screen length comes back unchanged instead of being divided by zero.
    EXPECT_EQ((TDisplayGeometry{{}, 0}.ScreenToPageLength(5)), 5);
    EXPECT_EQ(g.ToPageRelative({15, 25}), (TPoint{5, 5}));
}

// The limit applies to the scaled size: the 30000 x 30000 custom page fits at half size but not at
// ten times.
TEST_F(PaintTest, PageImagesBeyondTheLimitAreRefused) {
    EXPECT_TRUE(ScaledPageFits(*page, 10)); // Letter at 1000%: 8160 x 10560
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(30000);
    page->SetHeight(30000);
    EXPECT_TRUE(ScaledPageFits(*page, 0.5));
    EXPECT_FALSE(ScaledPageFits(*page, 10));
    page->SetWidth(2000000000);
    page->SetHeight(1);
    EXPECT_FALSE(ScaledPageFits(*page, 1)); // one side alone too long
    EXPECT_FALSE(DisplayImageFits(-1, 5));
}

TEST_F(PaintTest, RectangleRegionsHoldTheirLeftAndTopEdgesAndZeroSizesOnePixel) {
    auto *frame = Add<TKPFrame>(10, 20, 30, 40);
    // At factor 2 the frame at 10, 20 sized 30 x 40 spans 20..80 by 40..120; left and top are
    // inside, right and bottom are not.
    THitRegion r = HitRegionOf(*frame, 2); // 20, 40 .. 80, 120
    EXPECT_TRUE(r.Contains({20, 40}));
    EXPECT_TRUE(r.Contains({79, 119}));
    EXPECT_FALSE(r.Contains({80, 60}));
    EXPECT_FALSE(r.Contains({19, 60}));
    auto *empty = Add<TKPFrame>(50, 50, 0, 0);
    EXPECT_TRUE(HitRegionOf(*empty, 1).Contains({50, 50}));
    EXPECT_FALSE(HitRegionOf(*empty, 1).Contains({51, 50}));
    // A negative width reaches leftwards: -10 from 50 covers 40..50, so x 45 is inside.
    auto *negative = Add<TKPFrame>(50, 50, -10, 5);
    EXPECT_TRUE(HitRegionOf(*negative, 1).Contains({45, 52}));
    EXPECT_TRUE(HitRegionOf(*empty, 1).Intersects({40, 40, 60, 60}));
    EXPECT_TRUE(r.Intersects({100, 100, 70, 110})); // any corner order
    // The band's left edge 80 meets only the frame's excluded right edge.
    EXPECT_FALSE(r.Intersects({80, 40, 90, 50}));   // touches the excluded right edge
}

TEST_F(PaintTest, LineRegionIsTheHullOfItsEndSquares) {
    auto *line = static_cast<TKPLine *>(page->AddObject(TKPLine::StaticClass()));
    line->SetX1(0);
    line->SetY1(0);
    line->SetX2(100);
    line->SetY2(100);
    THitRegion r = HitRegionOf(*line, 1);
    EXPECT_TRUE(r.IsPolygon());
    // The end squares reach 4 pixels around each end: -4 and 104 are inside, -5 and 105 are not,
    // and 54, 50 lies within the hull.
    for (TPoint p :
         {TPoint{50, 50}, TPoint{54, 50}, TPoint{-4, -4}, TPoint{104, 104}, TPoint{46, 54}})
        EXPECT_TRUE(r.Contains(p)) << p.X << "," << p.Y;
    for (TPoint p : {TPoint{60, 40}, TPoint{0, 100}, TPoint{-5, 0}, TPoint{105, 100}})
        EXPECT_FALSE(r.Contains(p)) << p.X << "," << p.Y;
    EXPECT_TRUE(r.Intersects({45, 30, 55, 40}));  // crosses the line near (35, 35)..(40, 40)
    EXPECT_FALSE(r.Intersects({70, 0, 100, 30})); // inside the bounding box, off the line
    line->SetY2(0);                               // horizontal: a rectangle
    THitRegion h = HitRegionOf(*line, 2);
    EXPECT_FALSE(h.IsPolygon());
    // At factor 2 the ends lie at 0 and 200, yet the margin stays 4, so it is counted in screen
    // pixels.
    EXPECT_EQ(h.Bounds(), (TRect{-4, -4, 204, 4}));
}

TEST_F(PaintTest, ObjectAtFindsTheTopmostCandidate) {
    auto *below = Add<TKPFrame>(0, 0, 100, 100);
    auto *above = Add<TKPFrame>(50, 50, 100, 100);
    auto *field = Add<TKPField>(200, 200, 50, 20);
    const TkpPaintOptions all = 0xFF;
    // Frames added later lie above: 60, 60 is in both, and the later one wins.
    EXPECT_EQ(ObjectAt(*page, all, false, 1, {60, 60}), above);
    EXPECT_EQ(ObjectAt(*page, all, false, 1, {10, 10}), below);
    EXPECT_EQ(ObjectAt(*page, all, false, 1, {300, 300}), nullptr);
    // At factor 2 the screen point 420, 420 is page point 210, 210, inside the field.
    EXPECT_EQ(ObjectAt(*page, all, false, 2, {420, 420}), field);
    TkpPaintOptions noFields = all & ~(1 << kpShowFields), noForm = all & ~(1 << kpShowForm);
    EXPECT_EQ(ObjectAt(*page, noFields, false, 2, {420, 420}), nullptr);
    EXPECT_EQ(ObjectAt(*page, noForm, false, 1, {60, 60}), nullptr);
    above->SetVisible(false);
    EXPECT_EQ(ObjectAt(*page, all, false, 1, {60, 60}), below); // other displays
    // With the third argument set, an invisible object is still hit.
    EXPECT_EQ(ObjectAt(*page, all, true, 1, {60, 60}), above);  // the design surface
    // The band's corners, given as 160..40, cover both frames, but the invisible one is left out.
    auto caught = ObjectsInBand(*page, all, 1, {160, 160, 40, 40});
    EXPECT_EQ(caught, (std::vector<TKPObject *>{below})); // the invisible one never
}

TEST(DisplayGeometry, PressesWithin400MillisecondsAreDoubleClicks) {
    TClickTimer t;
    EXPECT_FALSE(t.Press(0)); // the first press, even at tick 0
    EXPECT_TRUE(t.Press(300));
    EXPECT_TRUE(t.Press(600));
    // The gap must be under 400 ms. Each press, double or not, becomes the new reference, so 300
    // and then 600 both count.
    EXPECT_FALSE(t.Press(1000)); // exactly 400 ms later
    EXPECT_EQ(t.LastClickTick(), 1000u);
    EXPECT_TRUE(t.Press(1399));
    EXPECT_TRUE(TClickTimer{}.Press(5) == false);
}

} // namespace pressel::test
