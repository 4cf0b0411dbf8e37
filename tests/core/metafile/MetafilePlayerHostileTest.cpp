// Damaged and hostile metafiles: random mutations of valid ones never crash the player or
// painting, and the work one playback does stays bounded.
#include "MetafilePlayerTestKit.h"
#include "metafile/MetafilePlayer.h"
#include "picture/PictureSource.h"

#include <gtest/gtest.h>

#include <random>

using namespace pressel;
using namespace pressel::test;

namespace mw = pressel::testing;

namespace {

// Feeds the metafile player thousands of randomly damaged copies of two rich seed files, one
// enhanced and one Windows. After each copy it checks that the canvas pen and brush are back at
// their defaults, and that painting the same bytes as a picture also returns. RichEmf and RichWmf
// build the seeds, Mutate damages a copy, and Survive runs both playback paths with a fixed random
// seed so a failing run repeats. Separate tests cap records and fill work with TMetafileLimits,
// ignore out-of-range handles and keep coordinates from extreme scales within 2^24. kNoBounds is
// an empty bounds rectangle, with right and bottom below left and top, used by records that carry
// bounds.
const U_RECTL kNoBounds{0, 0, -1, -1};

// Builds an enhanced metafile that reaches many handlers: mapping, a pen and a hatched brush, a
// saved and restored state, shapes, a rotated ellipse, a clip, a closed path, a stretched bitmap,
// ANSI and wide text, and the deletion of the selected pen at the end.
std::string RichEmf() {
    std::string bmp = mw::TinyBmp();
    // The BMP's first 14 bytes are its file header, the next 40 are the bitmap info header and the
    // rest, from byte 54, are the pixels; that is the split the StretchDIBits record takes.
    std::string bmi = bmp.substr(14, 40), px = bmp.substr(54);
    auto info = reinterpret_cast<PU_BITMAPINFO>(bmi.data());
    std::vector<U_POINT16> pts{{0, 0}, {40, 5}, {30, 40}, {5, 30}, {10, 10}, {20, 10}, {15, 20}};
    // Splits the seven points into a four-point and a three-point polygon; their sum must match
    // the 7 passed to the record.
    uint32_t counts[] = {4, 3};
    std::vector<U_POINTL> line{{1, 1}, {50, 60}, {70, 10}};
    // A rotation with cosine 0.8 and sine 0.6 plus a shift of (10, 10), so the ellipse drawn under
    // it is no longer axis-aligned.
    U_XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 10, 10};
    return MetafileMaker()
        .Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC))
        .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{100, 100}))
        .Add(U_EMRSETVIEWPORTEXTEX_set(U_SIZEL{96, 96}))
        .Add(U_EMRCREATEPEN_set(1, U_LOGPEN{U_PS_DASH, {2, 0}, EmfColor(0xFF)}))
        .Add(U_EMRSELECTOBJECT_set(1))
        .Add(U_EMRCREATEBRUSHINDIRECT_set(2, U_LOGBRUSH{U_BS_HATCHED, EmfColor(0xFF00), 3}))
        .Add(U_EMRSELECTOBJECT_set(2))
        .Add(U_EMRSAVEDC_set())
        .Add(U_EMRRECTANGLE_set(U_RECTL{1, 2, 30, 40}))
        .Add(U_EMRROUNDRECT_set(U_RECTL{5, 5, 60, 30}, U_SIZEL{6, 6}))
        .Add(U_EMRPOLYPOLYGON16_set(kNoBounds, 2, counts, 7, pts.data()))
        .Add(U_EMRPOLYBEZIER16_set(kNoBounds, 4, pts.data()))
        .Add(U_EMRPOLYLINE_set(kNoBounds, 3, line.data()))
        .Add(U_EMRARC_set(U_RECTL{0, 0, 50, 50}, U_POINTL{50, 25}, U_POINTL{25, 0}))
        .Add(U_EMRSETWORLDTRANSFORM_set(turn))
        .Add(U_EMRELLIPSE_set(U_RECTL{10, 10, 50, 40}))
        .Add(U_EMRRESTOREDC_set(-1))
        .Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{0, 0, 90, 90}))
        .Add(U_EMRBEGINPATH_set())
        .Add(U_EMRMOVETOEX_set(U_POINTL{3, 3}))
        .Add(U_EMRLINETO_set(U_POINTL{40, 3}))
        .Add(U_EMRLINETO_set(U_POINTL{20, 30}))
        .Add(U_EMRCLOSEFIGURE_set())
        .Add(U_EMRENDPATH_set())
        .Add(U_EMRSTROKEANDFILLPATH_set(kNoBounds))
        .Add(U_EMRSTRETCHDIBITS_set(kNoBounds, U_POINTL{10, 60}, U_POINTL{20, 10}, U_POINTL{0, 0},
                                    U_POINTL{2, 1}, U_DIB_RGB_COLORS, U_SRCCOPY, info,
                                    uint32_t(px.size()), px.data()))
        .From(mw::EmfBuilder()
                  .Font("Arial", -12, 700, 1)
                  .Text(10, 80, "hello")
                  .Text(10, 90, "wide", true))
        .Add(U_EMRSELECTOBJECT_set(1))
        .Add(U_EMRDELETEOBJECT_set(1))
        .Finish();
}

// A Windows metafile seed with a placeable header at 96 units per inch, one pen and one brush, a
// rectangle, an ellipse, a polygon, a line and one text.
std::string RichWmf() {
    return mw::WmfBuilder()
        .Placeable(0, 0, 100, 100, 96)
        .Rec(0x0103, {8})                // map mode anisotropic
        .Rec(0x020C, {100, 100})         // window extent
        .Rec(0x02FA, {0, 3, 0, 0xFF, 0}) // create pen
        .Rec(0x012D, {0})                // select
        .Rec(0x02FC, {0, 0x00FF, 0, 0})  // create brush
        .Rec(0x012D, {1})
        .Rec(0x041B, {50, 60, 10, 10})                               // rectangle
        .Rec(0x0418, {90, 90, 40, 40})                               // ellipse
        .Rec(0x0324, {3, 0, 0, 50, 0, 25, 40})                       // polygon
        .Rec(0x0214, {5, 5})                                         // move to
        .Rec(0x0213, {80, 20})                                       // line to
        .Bytes(0x0521, std::string("\x02\x00hi\x46\x00\x0A\x00", 8)) // text out
        .Rec(0x01F0, {0})                                            // delete
        .Build();
}

// Mutates data in one of a few ways, each chosen to reach different checks.
std::string Mutate(const std::string &data, std::mt19937 &rng) {
    std::string d = data;
    // pick(n) returns an index from 0 to n - 1, each equally likely.
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // Boundary and extreme values written over fields; case 2 keeps only their low 16 bits, so
    // 0x10000 becomes 0 and 0xFFFFFFF0 becomes 0xFFF0.
    static const uint32_t values[] = {0,          1,          2,          0xFFFF,     0x7FFF,
                                      0x8000,     0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000,
                                      0x40000000, 100000000,  8,          12,         0xFFFFFFF0};
    switch (pick(4)) {
    case 0: // a few random bytes
        // Between 1 and 8 bytes are overwritten, and the same position may be picked more than
        // once.
        for (size_t i = 0, n = 1 + pick(8); i < n; ++i)
            d[pick(d.size())] = char(rng());
        break;
    case 1: // an aligned 32-bit field takes an extreme value
        for (size_t i = 0, n = 1 + pick(3); i < n; ++i) {
            // at is a multiple of 4 no greater than size - 4, so the 4-byte write stays inside the
            // data; for 37 bytes at is at most 32.
            size_t at = pick(d.size() / 4) * 4;
            mw::SetLe(d, at, values[pick(std::size(values))], 4);
        }
        break;
    case 2: // 16-bit fields (the Windows metafile's own size)
        for (size_t i = 0, n = 1 + pick(3); i < n; ++i) {
            // at is even and at most size - 2, so the 2-byte write never runs past the end.
            size_t at = pick(d.size() / 2) * 2;
            mw::SetLe(d, at, values[pick(std::size(values))] & 0xFFFF, 2);
        }
        break;
    default: // cut short
        // The new length runs from 0 to size - 1, so the data always loses at least its last byte.
        d.resize(pick(d.size()));
        break;
    }
    return d;
}

// Runs 3000 mutations of seed through PlayMetafile and through DrawGraphicStretched by way of one
// reused TPicture. rngSeed fixes the whole sequence, so the same seed reproduces a failure.
void Survive(const std::string &seed, uint32_t rngSeed) {
    std::mt19937 rng(rngSeed);
    TPicture pic;
    for (int i = 0; i < 3000; ++i) {
        std::string d = Mutate(seed, rng);
        PlayCanvas c;
        PlayMetafile(c, {0, 0, 200, 150}, d);
        // Whatever the damage, playback must leave the canvas pen and brush at their defaults.
        EXPECT_EQ(c.Pen, TCanvasPen{});
        EXPECT_EQ(c.Brush, TCanvasBrush{});
        pic.SetGraphic(kGraphicMetafile, d);
        PlayCanvas p;
        DrawGraphicStretched(p, {5, 5, 105, 105}, pic);
        // Stops at the first failure so that one bad case does not produce thousands of repeated
        // messages.
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

// Before mutating, the unchanged seed must play and reach both texts and the bitmap, so the
// mutations damage a file that gets through those paths.
TEST(MetafilePlayerHostile, MutatedEnhancedMetafilesNeverCrash) {
    std::string emf = RichEmf();
    PlayCanvas c;
    ASSERT_TRUE(PlayMetafile(c, {0, 0, 200, 150}, emf));
    ASSERT_GT(c.Calls.size(), 20u); // the seed itself draws every kind
    EXPECT_EQ(c.Texts().size(), 2u);
    EXPECT_EQ(c.Of("StretchDraw").size(), 1u);
    Survive(emf, 20240601);
}

// The Windows seed must first play one rectangle, one ellipse and one text; a different random
// seed gives a different series of mutations.
TEST(MetafilePlayerHostile, MutatedWindowsMetafilesNeverCrash) {
    std::string wmf = RichWmf();
    PlayCanvas c;
    ASSERT_TRUE(PlayMetafile(c, {0, 0, 200, 150}, wmf));
    EXPECT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Ellipse").size(), 1u);
    EXPECT_EQ(c.Texts().size(), 1u);
    Survive(wmf, 7);
}

// With MaxRecords at 10, only the first 10 of the 1000 rectangles reach the canvas.
TEST(MetafilePlayerHostile, WorkIsBounded) {
    MetafileMaker many;
    for (int i = 0; i < 1000; ++i)
        many.Add(U_EMRRECTANGLE_set(U_RECTL{i % 50, 0, i % 50 + 10, 10}));
    std::string emf = many.Finish();
    TMetafileLimits limits;
    limits.MaxRecords = 10;
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96}, emf, limits);
    EXPECT_EQ(c.Of("Rectangle").size(), 10u);

    // A polygon of huge height is filled only over the target's rows, and a small work
    // budget stops it early.
    std::vector<U_POINTL> tall{
        {0, -2000000000}, {90, -2000000000}, {90, 2000000000}, {0, 2000000000}};
    std::string big = MetafileMaker().Add(U_EMRPOLYGON_set(kNoBounds, 4, tall.data())).Finish();
    PlayCanvas b;
    PlayMetafile(b, {0, 0, 96, 96}, big);
    // Without limits the fill is clamped to the 96 target rows and the polygon's columns 0 to 90,
    // and every row has the same span, so it is one FillRect of {0, 0, 90, 96}.
    ASSERT_EQ(b.Of("FillRect").size(), 1u);
    EXPECT_EQ(b.Of("FillRect")[0].Rect, (TRect{0, 0, 90, 96}));
    // Resets the limits so that only MaxWork applies; a budget of 40 stops the row filling before
    // row 40.
    limits = {};
    limits.MaxWork = 40;
    PlayCanvas s;
    PlayMetafile(s, {0, 0, 96, 96}, big, limits);
    ASSERT_EQ(s.Of("FillRect").size(), 1u);
    EXPECT_LT(s.Of("FillRect")[0].Rect.Bottom, 40);

    // Object handles past the table's limit are not stored.
    std::string handles =
        MetafileMaker()
            .Add(U_EMRCREATEPEN_set(0xFFFFFFF0u, U_LOGPEN{U_PS_SOLID, {0, 0}, EmfColor(0xFF)}))
            .Add(U_EMRSELECTOBJECT_set(0xFFFFFFF0u))
            .Add(U_EMRRECTANGLE_set(U_RECTL{0, 0, 5, 5}))
            .Finish();
    PlayCanvas h;
    PlayMetafile(h, {0, 0, 96, 96}, handles);
    // The pen created at handle 0xFFFFFFF0 is not kept, so selecting it finds nothing and the
    // rectangle keeps the default black pen.
    EXPECT_EQ(h.Of("Rectangle").at(0).Pen.Color, clBlack);
}

// Huge viewport extents and origins, transforms near 1e30 and 1e-30, a near-maximal font height
// and extent scaling by 0x7FFFFFFF must all play, and every coordinate they produce must stay in a
// bounded range.
TEST(MetafilePlayerHostile, ExtremeScalesAndTransformsStayBounded) {
    std::vector<U_POINT16> pts{{0, 0}, {30000, 5}, {-30000, 30000}, {5, -30000}};
    U_XFORM huge{1e30f, 1e29f, -1e29f, 1e30f, 1e30f, -1e30f};
    U_XFORM tiny{1e-30f, 0, 0, 1e-30f, 0, 0};
    std::string emf =
        MetafileMaker()
            .Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC))
            .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{1, 1}))
            .Add(U_EMRSETVIEWPORTEXTEX_set(U_SIZEL{0x7FFFFFFF, -0x7FFFFFFF}))
            .Add(U_EMRSETWINDOWORGEX_set(U_POINTL{-0x7FFFFFFF, 0x7FFFFFFF}))
            .Add(U_EMRELLIPSE_set(U_RECTL{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}))
            .Add(U_EMRPOLYGON16_set(kNoBounds, 4, pts.data()))
            .Add(U_EMRSETWORLDTRANSFORM_set(huge))
            .Add(U_EMRROUNDRECT_set(U_RECTL{0, 0, 100, 100}, U_SIZEL{0x7FFFFFFF, 5}))
            .Add(U_EMRPOLYBEZIER16_set(kNoBounds, 4, pts.data()))
            .Add(U_EMRARC_set(U_RECTL{0, 0, 0x7FFFFFFF, 10}, U_POINTL{1, 1}, U_POINTL{1, 1}))
            .Add(U_EMRMODIFYWORLDTRANSFORM_set(tiny, U_MWT_RIGHTMULTIPLY))
            .Add(U_EMRRECTANGLE_set(U_RECTL{0, 0, 10, 10}))
            .From(mw::EmfBuilder().Font("Arial", -0x7FFFFFFF).Text(5, 5, "x"))
            .Add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC))
            .Add(U_EMRSCALEWINDOWEXTEX_set(0x7FFFFFFF, 1, 0x7FFFFFFF, 1))
            .Add(U_EMRLINETO_set(U_POINTL{0x7FFFFFFF, 0x7FFFFFFF}))
            .Finish();
    PlayCanvas c;
    ASSERT_TRUE(PlayMetafile(c, {0, 0, 500, 500}, emf));
    // Each value is widened to 64 bits before std::abs so that the most negative 32-bit value
    // cannot overflow; the bound is 2^24, 16777216.
    for (const auto &call : c.Calls) {
        // Every coordinate handed to the canvas stays far inside the 32-bit range.
        for (int32_t v : {call.Rect.Left, call.Rect.Top, call.Rect.Right, call.Rect.Bottom,
                          call.P1.X, call.P1.Y, call.P2.X, call.P2.Y})
            EXPECT_LE(std::abs(int64_t(v)), int64_t(1) << 24) << call.Op;
        // No fill may span more rows than the 500-pixel target.
        if (call.Op == "FillRect") {
            EXPECT_LE(call.Rect.Bottom - call.Rect.Top, 500);
        }
    }
}
