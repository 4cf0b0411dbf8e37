// The metafile player on the recording canvas: the frame stretched onto the target, the
// mapping modes, window and viewport, world transforms, saved states, objects, text,
// polygons, paths, bitmaps, Windows metafiles, and the painting of pictures holding them.
#include "metafile/MetafilePlayer.h"
#include "MetafilePlayerTestKit.h"
#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pressel;
using namespace pressel::test;

namespace mw = pressel::testing;

namespace {

// Checks the metafile player against a recording canvas, whose Calls, Of, Texts and related
// members show the operations, rectangles, points, pens, brushes and fonts that reached it. Each
// test builds a small enhanced or Windows metafile with MetafileMaker, the test kit's builders or
// the helpers here. It then plays the file onto a target rectangle and compares the recorded calls
// with values worked out by hand. Box and Pt shorten record arguments, TextRecord and Font build
// records byte by byte with options, handles and escapement set directly, and LineEnd returns the
// end of the single line a file draws. The last test paints a page through TKPEngine to reach
// pictures that hold metafiles.
U_RECTL Box(int l, int t, int r, int b) {
    return U_RECTL{l, t, r, b};
}
U_POINTL Pt(int x, int y) {
    return U_POINTL{x, y};
}
const U_RECTL kNoBounds{0, 0, -1, -1};

// A text out record with an optional clip/opaque rectangle and spacing array.
std::string TextRecord(int x, int y, const std::string &text, uint32_t options,
                       U_RECTL rect = {0, 0, 0, 0}, const std::vector<int32_t> &dx = {}) {
    // Lays out an ANSI text record as the fixed struct, then the 16-byte clip or opaque rectangle,
    // the 4-byte spacing offset, the string padded to a multiple of 4 and finally the spacing
    // values.
    U_EMREXTTEXTOUTA t{};
    t.rclBounds = kNoBounds;
    t.iGraphicsMode = U_GM_COMPATIBLE;
    t.emrtext.ptlReference = {x, y};
    t.emrtext.nChars = uint32_t(text.size());
    t.emrtext.fOptions = options;
    // The string starts right after the struct, the rectangle and the 4-byte spacing offset.
    uint32_t offString = sizeof(t) + sizeof(U_RECTL) + 4;
    // Rounds the length up to a multiple of 4: 3 characters take 4 bytes, 4 take 4 and 5 take 8.
    uint32_t padded = (uint32_t(text.size()) + 3) & ~3u;
    t.emrtext.offString = offString;
    // An offset of 0 means no spacing array; otherwise the array follows the padded string.
    uint32_t offDx = dx.empty() ? 0 : offString + padded;
    std::string extra(reinterpret_cast<const char *>(&rect), sizeof(rect));
    extra.append(reinterpret_cast<const char *>(&offDx), 4);
    extra += text;
    extra.resize(extra.size() + padded - text.size(), '\0');
    extra.append(reinterpret_cast<const char *>(dx.data()), dx.size() * 4);
    return TEmfWriter::Record(U_EMR_EXTTEXTOUTA, t, extra);
}

// Copies 104 bytes from byte 108 of the builder's output, then writes handle into the 4 bytes at
// offset 8 and escapement into those at offset 20. Several fonts with their own handles and
// escapements can then be added with Raw.
std::string Font(const std::string &face, int height, int weight = 400, int italic = 0,
                 int underline = 0, int escapement = 0, uint32_t handle = 1) {
    mw::EmfBuilder b;
    b.Font(face, height, weight, italic, underline);
    std::string all = b.Build();
    std::string rec = all.substr(108, 104);
    mw::SetLe(rec, 8, handle, 4);
    mw::SetLe(rec, 20, uint32_t(escapement), 4);
    return rec;
}

// Plays emf onto target and returns the end point of the one Line it draws; any other number of
// lines records a failure and returns a default point.
TPoint LineEnd(const std::string &emf, const TRect &target = {0, 0, 96, 96}) {
    PlayCanvas c;
    EXPECT_TRUE(PlayMetafile(c, target, emf));
    auto lines = c.Of("Line");
    if (lines.size() != 1) {
        ADD_FAILURE() << "lines: " << lines.size();
        return {};
    }
    return lines[0].P2;
}

} // namespace

TEST(MetafilePlayer, FrameIsStretchedOntoTheTarget) {
    std::string emf = MetafileMaker().Add(U_EMRRECTANGLE_set(Box(10, 10, 50, 30))).Finish();
    // The first case leaves the rectangle unchanged at a 96 by 96 target. A target 192 wide and 96
    // high doubles x only, so 10 becomes 100 + 20 = 120 and 50 becomes 100 + 100 = 200, while y
    // only shifts by 200. At 48 by 48 every value halves.
    struct Case {
        TRect target;
        TRect want;
    } cases[] = {
        {{0, 0, 96, 96}, {10, 10, 50, 30}},
        {{100, 200, 292, 296}, {120, 210, 200, 230}}, // twice as wide, shifted
        {{0, 0, 48, 48}, {5, 5, 25, 15}},
    };
    for (const auto &c : cases) {
        PlayCanvas canvas;
        ASSERT_TRUE(PlayMetafile(canvas, c.target, emf));
        auto r = canvas.Of("Rectangle");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Rect, c.want);
        // Drawing is clipped to the target and the clip is gone afterwards.
        EXPECT_EQ(canvas.Calls.front().Op, "SetClipRect");
        EXPECT_EQ(canvas.Calls.front().Rect, c.target);
        EXPECT_EQ(canvas.Calls.back().Op, "ResetClip");
    }
    // A frame that does not start at 0: its top-left corner lands on the target's.
    std::string shifted =
        MetafileMaker().Add(U_EMRRECTANGLE_set(Box(48, 48, 96, 96))).Finish(2540, 2540, 1270, 1270);
    PlayCanvas canvas;
    PlayMetafile(canvas, {0, 0, 96, 96}, shifted);
    // With this frame the rectangle at 48..96 lands at 0..48: the offset of 48 is removed and the
    // scale stays 1.
    EXPECT_EQ(canvas.Of("Rectangle").at(0).Rect, (TRect{0, 0, 48, 48}));
}

TEST(MetafilePlayer, MappingModesTable) {
    // A reference device of 96 pixels per inch; each case draws a line from the origin to a
    // point one inch right and half an inch down (up in the metric modes).
    struct Case {
        uint32_t mode;
        int x, y;
    } cases[] = {
        {U_MM_TEXT, 96, 48},        {U_MM_LOMETRIC, 254, -127},   {U_MM_HIMETRIC, 2540, -1270},
        {U_MM_LOENGLISH, 100, -50}, {U_MM_HIENGLISH, 1000, -500}, {U_MM_TWIPS, 1440, -720},
    };
    // In MM_LOMETRIC a unit is 0.1 mm, so 254 units make one inch, 96 pixels, and -127 with y
    // pointing up is half an inch down, 48 pixels. The other rows follow the same arithmetic with
    // their own unit sizes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        std::string emf = MetafileMaker()
                              .Add(U_EMRSETMAPMODE_set(c.mode))
                              // Extents mean nothing outside the two scalable modes.
                              .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{7, 7}))
                              .Add(U_EMRMOVETOEX_set(Pt(0, 0)))
                              .Add(U_EMRLINETO_set(Pt(c.x, c.y)))
                              .Finish(5080, 5080);
        // Every mode must land on the same pixel, (96, 48).
        EXPECT_EQ(LineEnd(emf, {0, 0, 192, 192}), (TPoint{96, 48}));
    }
}

TEST(MetafilePlayer, WindowAndViewportOriginsAndExtents) {
    // The window origin (100, 0) and viewport origin (10, 10) are fixed, so a point maps as (x -
    // 100) * sx + 10 and y * sy + 10. In the anisotropic case (300, 50) gives 200 * 96/200 + 10 =
    // 106 and 50 * 96/100 + 10 = 58.
    auto play = [](uint32_t mode, U_SIZEL vpExt, U_POINTL point) {
        return LineEnd(MetafileMaker()
                           .Add(U_EMRSETMAPMODE_set(mode))
                           .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{200, 100}))
                           .Add(U_EMRSETVIEWPORTEXTEX_set(vpExt))
                           .Add(U_EMRSETWINDOWORGEX_set(Pt(100, 0)))
                           .Add(U_EMRSETVIEWPORTORGEX_set(Pt(10, 10)))
                           .Add(U_EMRMOVETOEX_set(Pt(100, 0)))
                           .Add(U_EMRLINETO_set(point))
                           .Finish());
    };
    // Anisotropic: x by 96/200, y by 96/100.
    EXPECT_EQ(play(U_MM_ANISOTROPIC, {96, 96}, Pt(300, 50)), (TPoint{106, 58}));
    // Isotropic: the smaller scale (96/200) in both directions, signs kept.
    EXPECT_EQ(play(U_MM_ISOTROPIC, {96, 96}, Pt(300, 50)), (TPoint{106, 34}));
    // A negative viewport y extent flips y: 50 * -0.48 = -24, plus 10 gives -14. In the last check
    // below the refused zero extent leaves the extent of 2, so (40, 20) is halved to (20, 10).
    EXPECT_EQ(play(U_MM_ISOTROPIC, {96, -96}, Pt(300, 50)), (TPoint{106, -14}));
    // In MM_TEXT only the origins count.
    EXPECT_EQ(play(U_MM_TEXT, {96, 96}, Pt(150, 20)), (TPoint{60, 30}));
    // A zero extent is refused and the last one stays.
    EXPECT_EQ(LineEnd(MetafileMaker()
                          .Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC))
                          .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{2, 2}))
                          .Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{0, 5}))
                          .Add(U_EMRLINETO_set(Pt(40, 20)))
                          .Finish()),
              (TPoint{20, 10}));
}

// Under scale 2 and shift 5 the corners (0, 0) and (10, 20) map to (5, 5) and (25, 45);
// U_MWT_IDENTITY then resets the transform, so the second rectangle is drawn as given.
TEST(MetafilePlayer, WorldTransforms) {
    // Scale by 2 and move by (5, 5): still plain rectangles.
    U_XFORM scale{2, 0, 0, 2, 5, 5};
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96},
                 MetafileMaker()
                     .Add(U_EMRSETWORLDTRANSFORM_set(scale))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 10, 20)))
                     .Add(U_EMRMODIFYWORLDTRANSFORM_set(scale, U_MWT_IDENTITY))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 10, 20)))
                     .Finish());
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Rect, (TRect{5, 5, 25, 45}));
    EXPECT_EQ(r[1].Rect, (TRect{0, 0, 10, 20}));

    // A quarter turn makes the rectangle a filled polygon with an outline of lines.
    U_XFORM turn{0, 1, -1, 0, 50, 10}; // (x, y) -> (50 - y, 10 + x)
    // Under the turn the corners (0,0), (30,0), (30,10) and (0,10) go to (50,10), (50,40), (40,40)
    // and (40,10). The result is still axis-aligned, so the span fill is one FillRect, but the
    // outline comes out as four lines rather than a Rectangle call.
    PlayCanvas t;
    PlayMetafile(t, {0, 0, 96, 96},
                 MetafileMaker()
                     .Add(U_EMRSETWORLDTRANSFORM_set(turn))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 30, 10)))
                     .Finish());
    EXPECT_TRUE(t.Of("Rectangle").empty());
    auto fills = t.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Rect, (TRect{40, 10, 50, 40}));
    EXPECT_EQ(t.Of("Line").size(), 4u);
}

// Saves the pen and window origin at two depths, then restores by relative (-1) and by absolute
// (1) depth. With origin -20 a left edge of 0 becomes 20, and with -10 it becomes 10.
TEST(MetafilePlayer, SaveAndRestoreBringBackTheState) {
    std::string emf = MetafileMaker()
                          .Add(U_EMRCREATEPEN_set(1, U_LOGPEN{U_PS_SOLID, {0, 0}, Rgb(0x0000FF)}))
                          .Add(U_EMRSELECTOBJECT_set(1))
                          .Add(U_EMRSAVEDC_set()) // depth 1: red pen, origin 0
                          .Add(U_EMRCREATEPEN_set(2, U_LOGPEN{U_PS_DASH, {0, 0}, Rgb(0xFF0000)}))
                          .Add(U_EMRSELECTOBJECT_set(2))
                          .Add(U_EMRSETWINDOWORGEX_set(Pt(-10, -10)))
                          .Add(U_EMRSAVEDC_set()) // depth 2: blue pen, origin moved
                          .Add(U_EMRSETWINDOWORGEX_set(Pt(-20, -20)))
                          .Add(U_EMRRECTANGLE_set(Box(0, 0, 5, 5)))
                          .Add(U_EMRRESTOREDC_set(-1))
                          .Add(U_EMRRECTANGLE_set(Box(0, 0, 5, 5)))
                          .Add(U_EMRRESTOREDC_set(5)) // no such state: nothing changes
                          .Add(U_EMRRECTANGLE_set(Box(0, 0, 5, 5)))
                          .Add(U_EMRRESTOREDC_set(1))
                          .Add(U_EMRRECTANGLE_set(Box(0, 0, 5, 5)))
                          .Add(U_EMRRESTOREDC_set(-1)) // nothing left to restore
                          .Add(U_EMRRECTANGLE_set(Box(0, 0, 5, 5)))
                          .Finish();
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96}, emf);
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Rect.Left, 20);
    EXPECT_EQ(r[1].Rect.Left, 10);
    EXPECT_EQ(r[2].Rect.Left, 10);
    // RestoreDC(1) returns to the first saved state, with origin 0 and the first pen. The stack is
    // then empty, so the last RestoreDC(-1) changes nothing.
    EXPECT_EQ(r[3].Rect.Left, 0);
    EXPECT_EQ(r[4].Rect.Left, 0);
    EXPECT_EQ(r[1].Pen.Color, 0xFF0000);
    EXPECT_EQ(r[1].Pen.Style, psDash);
    EXPECT_EQ(r[3].Pen.Color, 0x0000FF);
    EXPECT_EQ(r[3].Pen.Style, psSolid);
    EXPECT_EQ(r[4].Pen.Color, 0x0000FF);
}

TEST(MetafilePlayer, ObjectsAreSelectedAndDeletedThroughTheHandleTable) {
    std::string emf =
        MetafileMaker()
            .Add(U_EMRCREATEPEN_set(1, U_LOGPEN{U_PS_SOLID, {4, 0}, Rgb(0x00FF00)}))
            .Add(U_EMRCREATEBRUSHINDIRECT_set(2,
                                              U_LOGBRUSH{U_BS_HATCHED, Rgb(0x123456), U_HS_CROSS}))
            .Add(U_EMRSETBKMODE_set(U_TRANSPARENT))
            .Add(U_EMRSELECTOBJECT_set(1))
            .Add(U_EMRSELECTOBJECT_set(2))
            .Add(U_EMRELLIPSE_set(Box(0, 0, 10, 10)))
            // Deleting a selected object leaves it in force; its handle then selects nothing.
            .Add(U_EMRDELETEOBJECT_set(2))
            .Add(U_EMRSELECTOBJECT_set(U_NULL_PEN | 0x80000000u))
            .Add(U_EMRSELECTOBJECT_set(2))
            .Add(U_EMRELLIPSE_set(Box(0, 0, 10, 10)))
            .Add(U_EMRSELECTOBJECT_set(U_NULL_BRUSH | 0x80000000u))
            .Add(U_EMRSELECTOBJECT_set(U_BLACK_PEN | 0x80000000u))
            .Add(U_EMRSELECTOBJECT_set(70000)) // past the table: ignored
            .Add(U_EMRCREATEBRUSHINDIRECT_set(3, U_LOGBRUSH{U_BS_SOLID, Rgb(0x0000FF), 0}))
            .Add(U_EMRSELECTOBJECT_set(3))
            .Add(U_EMRCREATEBRUSHINDIRECT_set(4, U_LOGBRUSH{U_BS_NULL, Rgb(0), 0}))
            .Add(U_EMRROUNDRECT_set(Box(0, 0, 40, 20), U_SIZEL{8, 6}))
            .Add(U_EMRSELECTOBJECT_set(4))
            .Add(U_EMRRECTANGLE_set(Box(0, 0, 10, 10)))
            .Finish();
    PlayCanvas c;
    // The 192 target doubles the scale, so pen width 4 becomes 8, and the round rectangle {0, 0,
    // 40, 20} becomes {0, 0, 80, 40} with corner 8 becoming 16.
    PlayMetafile(c, {0, 0, 192, 192}, emf); // everything twice as big
    auto e = c.Of("Ellipse");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].Pen.Color, 0x00FF00);
    EXPECT_EQ(e[0].Pen.Width, 8);
    EXPECT_EQ(e[0].Brush, (TCanvasBrush{0x123456, bsCross}));
    // The null pen clears the outline; the brush stays the deleted crossed one because selecting
    // its freed handle did nothing.
    EXPECT_EQ(e[1].Pen.Style, psClear);
    EXPECT_EQ(e[1].Brush, (TCanvasBrush{0x123456, bsCross}));
    auto rr = c.Of("RoundRect");
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(rr[0].Rect, (TRect{0, 0, 80, 40}));
    EXPECT_EQ(rr[0].Corner, 16);
    // The stock black pen is recorded at width 1 even at scale 2.
    EXPECT_EQ(rr[0].Pen, (TCanvasPen{clBlack, psSolid, 1, pmCopy}));
    EXPECT_EQ(rr[0].Brush, (TCanvasBrush{0x0000FF, bsSolid}));
    // Brush 4 is created before the round rectangle but selected only after it, so only the last
    // rectangle is unfilled.
    EXPECT_EQ(c.Of("Rectangle").at(0).Brush.Style, bsClear);
}

TEST(MetafilePlayer, HatchedBrushOnAnOpaqueBackgroundFillsTheGapsFirst) {
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96},
                 MetafileMaker()
                     .Add(U_EMRSETBKCOLOR_set(Rgb(0x00FFFF)))
                     .Add(U_EMRCREATEBRUSHINDIRECT_set(
                         1, U_LOGBRUSH{U_BS_HATCHED, Rgb(0xFF), U_HS_HORIZONTAL}))
                     .Add(U_EMRSELECTOBJECT_set(1))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 10, 10)))
                     .Finish());
    // The background mode is never set here, so the hatch gaps are first filled by a solid
    // rectangle in the background colour with no outline. The previous test set the transparent
    // mode, and there each ellipse was drawn once.
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Brush, (TCanvasBrush{0x00FFFF, bsSolid}));
    EXPECT_EQ(r[0].Pen.Style, psClear);
    EXPECT_EQ(r[1].Brush, (TCanvasBrush{0xFF, bsHorizontal}));
}

TEST(MetafilePlayer, TextAlignmentColourFontsAndBackground) {
    std::string emf = MetafileMaker()
                          .Raw(Font("Times New Roman", -20, 700, 1, 1, 900))
                          .Add(U_EMRSELECTOBJECT_set(1))
                          .Add(U_EMRSETTEXTCOLOR_set(Rgb(0x0000FF)))
                          .Add(U_EMRSETTEXTALIGN_set(U_TA_RIGHT | U_TA_BASELINE))
                          .Add(U_EMRSETBKMODE_set(U_TRANSPARENT))
                          .From(mw::EmfBuilder().Text(40, 30, "Wide", true))
                          .Add(U_EMRSETTEXTALIGN_set(U_TA_CENTER))
                          .Raw(Font("Arial", -10, 400, 0, 0, 0, 2))
                          .Add(U_EMRSELECTOBJECT_set(2))
                          .Add(U_EMRSETBKMODE_set(U_OPAQUE))
                          .Add(U_EMRSETBKCOLOR_set(Rgb(0x00FF00)))
                          .From(mw::EmfBuilder().Text(20, 10, "abcd"))
                          .Finish();
    PlayCanvas c;
    // At the 192 target everything doubles: the first text at (40, 30) lands at (80, 60) and font
    // height -20 becomes -40, while the escapement 900 stays as given.
    PlayMetafile(c, {0, 0, 192, 192}, emf);
    auto texts = c.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, "Wide");
    EXPECT_EQ(texts[0].P1, (TPoint{80, 60}));
    EXPECT_EQ(c.TextAligns[0], taRight | taBaseline);
    EXPECT_EQ(texts[0].Font.Name, "Times New Roman");
    EXPECT_EQ(texts[0].Font.Height, -40);
    EXPECT_EQ(texts[0].Font.Style, (1 << fsBold) | (1 << fsItalic) | (1 << fsUnderline));
    EXPECT_EQ(texts[0].Font.Escapement, 900);
    EXPECT_EQ(texts[0].Font.Color, 0x0000FF);
    EXPECT_EQ(c.TextAligns[1], taCenter);
    EXPECT_EQ(texts[1].Font.Height, -20);
    EXPECT_EQ(texts[1].Font.Style, 0);
    // The opaque background: the text's cell (10 pixels a byte, 20 high) centred on x.
    auto fills = c.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // abcd is centred on x = 40: four bytes at 10 pixels make it 40 wide, from 20 to 60, and the
    // cell is 20 high starting at y = 20.
    EXPECT_EQ(fills[0].Rect, (TRect{20, 20, 60, 40}));
    EXPECT_EQ(fills[0].Brush, (TCanvasBrush{0x00FF00, bsSolid}));
    // Afterwards the canvas is left as it was.
    EXPECT_EQ(c.Align(), 0u);
    EXPECT_EQ(c.Font, TCanvasFont{});
}

TEST(MetafilePlayer, TextOptionsCurrentPositionAndSpacing) {
    std::string emf =
        MetafileMaker()
            .Raw(Font("Arial", -10))
            .Add(U_EMRSELECTOBJECT_set(1))
            .Add(U_EMRSETBKMODE_set(U_TRANSPARENT))
            .Add(U_EMRSETBKCOLOR_set(Rgb(0xAAAAAA)))
            // Clipped and opaque: the rectangle is filled and the text cut to it.
            .Raw(TextRecord(5, 5, "clip", U_ETO_CLIPPED | U_ETO_OPAQUE, Box(0, 0, 12, 8)))
            // A spacing array of 10 per character stretches 5-pixel letters.
            .Raw(TextRecord(0, 50, "abc", 0, Box(0, 0, 0, 0), {10, 10, 10}))
            // Updating the current position: the second text starts where the first ended.
            .Add(U_EMRSETTEXTALIGN_set(U_TA_UPDATECP))
            .Add(U_EMRMOVETOEX_set(Pt(30, 70)))
            .Raw(TextRecord(0, 0, "xy", 0))
            .Raw(TextRecord(0, 0, "z", 0))
            // Wide text reaches the canvas in the system code page.
            .Add(U_EMRSETTEXTALIGN_set(U_TA_TOP))
            .From(mw::EmfBuilder().Text(1, 90, "\xE4\xB8\xAD\xE6\x96\x87", true))
            .Finish();
    CodePage::SetSystem("936");
    PlayCanvas c;
    // Sets the code page that wide text is converted into before it reaches the canvas.
    PlayMetafile(c, {0, 0, 96, 96}, emf);
    auto fills = c.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // The opaque option fills the clip rectangle once even though the background mode is
    // transparent.
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 12, 8}));
    auto texts = c.Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[4].Text, "\xD6\xD0\xCE\xC4"); // in code page 936
    EXPECT_EQ(texts[0].Op, "TextRect");
    EXPECT_EQ(texts[0].Rect, (TRect{0, 0, 12, 8}));
    // Spacing of 10 against 5-pixel letters gives an extra 5 per character, and the next text goes
    // back to 0.
    EXPECT_EQ(c.CharExtras[1], 5);
    EXPECT_EQ(c.CharExtras[2], 0);
    EXPECT_EQ(texts[2].P1, (TPoint{30, 70}));
    // With update-CP the first text starts at the moved position (30, 70), and its two 5-pixel
    // letters advance the second to (40, 70).
    EXPECT_EQ(texts[3].P1, (TPoint{40, 70}));
}

TEST(MetafilePlayer, PolygonsAreFilledBySpansAndOutlined) {
    std::vector<U_POINT16> square{{10, 10}, {30, 10}, {30, 20}, {10, 20}};
    std::vector<U_POINTL> triangle{{0, 0}, {20, 0}, {0, 20}};
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96},
                 MetafileMaker().Add(U_EMRPOLYGON16_set(kNoBounds, 4, square.data())).Finish());
    auto fills = c.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u); // rows with the same spans share one rectangle
    EXPECT_EQ(fills[0].Rect, (TRect{10, 10, 30, 20}));
    EXPECT_EQ(fills[0].Brush, (TCanvasBrush{clWhite, bsSolid}));
    EXPECT_EQ(c.Of("Line").size(), 4u);

    PlayCanvas t;
    PlayMetafile(t, {0, 0, 96, 96},
                 MetafileMaker().Add(U_EMRPOLYGON_set(kNoBounds, 3, triangle.data())).Finish());
    auto rows = t.Of("FillRect");
    // Pixels whose centres lie inside: the last row's centre is on the edge.
    ASSERT_EQ(rows.size(), 19u);
    // Row y is filled where the pixel centre (x + 0.5, y + 0.5) has x + y + 1 < 20. Row 5
    // therefore spans 0 to 14, row 0 spans 0 to 19, and row 19 is empty.
    for (int y = 0; y < 19; ++y)
        EXPECT_EQ(rows[y].Rect, (TRect{0, y, 19 - y, y + 1})) << y;

    // Two squares, one inside the other: a ring with the alternate rule, a full square
    // with the winding rule (both drawn in the same direction).
    std::vector<U_POINT16> two{{0, 0},   {40, 0},  {40, 40}, {0, 40},
                               {10, 10}, {30, 10}, {30, 30}, {10, 30}};
    uint32_t counts[] = {4, 4};
    for (uint32_t mode : {U_ALTERNATE, U_WINDING}) {
        PlayCanvas p;
        PlayMetafile(p, {0, 0, 96, 96},
                     MetafileMaker()
                         .Add(U_EMRSETPOLYFILLMODE_set(mode))
                         .Add(U_EMRPOLYPOLYGON16_set(kNoBounds, 2, counts, 8, two.data()))
                         .Finish());
        auto f = p.Of("FillRect");
        std::vector<TRect> rects;
        for (const auto &call : f)
            rects.push_back(call.Rect);
        // With alternate fill the inner square is a hole, so rows 10 to 30 split into two spans
        // beside it. With winding both squares count the same way, and the whole 40 by 40 area is
        // one rectangle.
        if (mode == U_ALTERNATE)
            EXPECT_EQ(rects,
                      (std::vector<TRect>{
                          {0, 0, 40, 10}, {0, 10, 10, 30}, {30, 10, 40, 30}, {0, 30, 40, 40}}));
        else
            EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, 40, 40}}));
        // Each square is outlined by its own four lines.
        EXPECT_EQ(p.Of("Line").size(), 8u);
    }
}

TEST(MetafilePlayer, LinesPolylinesAndPaths) {
    std::vector<U_POINT16> p16{{1, 1}, {5, 1}, {5, 5}};
    std::vector<U_POINTL> p32{{10, 10}, {20, 10}};
    uint32_t counts[] = {2, 1}; // the second figure has one point: nothing to draw
    std::vector<U_POINTL> pp{{0, 50}, {9, 50}, {3, 3}};
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96},
                 MetafileMaker()
                     .Add(U_EMRPOLYLINE16_set(kNoBounds, 3, p16.data()))
                     .Add(U_EMRPOLYLINE_set(kNoBounds, 2, p32.data()))
                     .Add(U_EMRPOLYPOLYLINE_set(kNoBounds, 2, counts, 3, pp.data()))
                     .Add(U_EMRMOVETOEX_set(Pt(60, 60)))
                     .Add(U_EMRLINETO_set(Pt(70, 60)))
                     .Add(U_EMRLINETO_set(Pt(70, 80)))
                     // A path: a closed triangle, filled and stroked at the fill path.
                     .Add(U_EMRBEGINPATH_set())
                     .Add(U_EMRMOVETOEX_set(Pt(0, 80)))
                     .Add(U_EMRLINETO_set(Pt(10, 80)))
                     .Add(U_EMRLINETO_set(Pt(10, 90)))
                     .Add(U_EMRCLOSEFIGURE_set())
                     .Add(U_EMRENDPATH_set())
                     .Add(U_EMRFILLPATH_set(kNoBounds))
                     .Finish());
    std::vector<std::pair<TPoint, TPoint>> lines;
    for (const auto &l : c.Of("Line"))
        lines.push_back({l.P1, l.P2});
    std::vector<std::pair<TPoint, TPoint>> want{
        {{1, 1}, {5, 1}},   {{5, 1}, {5, 5}},     {{10, 10}, {20, 10}},
        {{0, 50}, {9, 50}}, {{60, 60}, {70, 60}}, {{70, 60}, {70, 80}},
    };
    EXPECT_EQ(lines, want); // a fill path draws no outline
    // The triangle's rows 80 to 89 each have a different span, so each gets its own FillRect, 10
    // in all.
    EXPECT_EQ(c.Of("FillRect").size(), 10u);
}

TEST(MetafilePlayer, StretchedAndCopiedBitmaps) {
    std::string bmp = mw::TinyBmp(); // 2 by 1: red, white
    std::string bmi = bmp.substr(14, 40), px = bmp.substr(54);
    auto info = reinterpret_cast<PU_BITMAPINFO>(bmi.data());
    U_XFORM identity{1, 0, 0, 1, 0, 0};
    PlayCanvas c;
    PlayMetafile(
        c, {0, 0, 96, 96},
        MetafileMaker()
            .Add(U_EMRSTRETCHDIBITS_set(kNoBounds, Pt(10, 10), Pt(40, 20), Pt(0, 0), Pt(2, 1),
                                        U_DIB_RGB_COLORS, U_SRCCOPY, info, uint32_t(px.size()),
                                        px.data()))
            // Only the right pixel, mirrored destination.
            .Add(U_EMRSTRETCHDIBITS_set(kNoBounds, Pt(60, 10), Pt(-10, 10), Pt(1, 0), Pt(1, 1),
                                        U_DIB_RGB_COLORS, U_SRCCOPY, info, uint32_t(px.size()),
                                        px.data()))
            .Add(U_EMRBITBLT_set(kNoBounds, Pt(0, 40), Pt(2, 1), Pt(0, 0), identity, Rgb(0),
                                 U_DIB_RGB_COLORS, U_SRCCOPY, info, uint32_t(px.size()), px.data()))
            // A mask operation would hide what is below: left out.
            .Add(U_EMRBITBLT_set(kNoBounds, Pt(0, 60), Pt(2, 1), Pt(0, 0), identity, Rgb(0),
                                 U_DIB_RGB_COLORS, U_SRCAND, info, uint32_t(px.size()), px.data()))
            // Without a bitmap the brush fills.
            .Add(U_EMRBITBLT_set(kNoBounds, Pt(0, 70), Pt(5, 5), Pt(0, 0), identity, Rgb(0),
                                 U_DIB_RGB_COLORS, U_PATCOPY, nullptr, 0, nullptr))
            .Finish());
    auto draws = c.Of("StretchDraw");
    // The stretch maps destination (10, 10) and size (40, 20) to {10, 10, 50, 30}. The mirrored
    // one, width -10 from x = 60, is recorded normalised as {50, 10, 60, 20}. The SRCAND blit
    // draws nothing, so three draws remain.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].Rect, (TRect{10, 10, 50, 30}));
    EXPECT_EQ(draws[0].Bitmap, (TSize{2, 1}));
    EXPECT_EQ(draws[1].Rect, (TRect{50, 10, 60, 20}));
    EXPECT_EQ(draws[1].Bitmap, (TSize{1, 1}));
    EXPECT_EQ(draws[2].Rect, (TRect{0, 40, 2, 41}));
    auto fills = c.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // The PATCOPY blit with no bitmap fills its 5 by 5 destination with the brush.
    EXPECT_EQ(fills[0].Rect, (TRect{0, 70, 5, 75}));
}

TEST(MetafilePlayer, ClipRectanglesIntersectAndFollowSavedStates) {
    PlayCanvas c;
    PlayMetafile(c, {0, 0, 96, 96},
                 MetafileMaker()
                     .Add(U_EMRSAVEDC_set())
                     .Add(U_EMRINTERSECTCLIPRECT_set(Box(10, 10, 50, 50)))
                     .Add(U_EMRINTERSECTCLIPRECT_set(Box(20, 0, 96, 40)))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 90, 90)))
                     .Add(U_EMRRESTOREDC_set(-1))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 90, 90)))
                     .Add(U_EMRINTERSECTCLIPRECT_set(Box(100, 100, 120, 120)))
                     .Add(U_EMRRECTANGLE_set(Box(0, 0, 90, 90))) // clipped away
                     .Finish());
    // Only two clips reach the canvas, each just before the rectangle it applies to, and the
    // rectangle clipped away entirely adds no call at all.
    EXPECT_EQ(c.Ops(), "SetClipRect Rectangle SetClipRect Rectangle ResetClip");
    auto clips = c.Of("SetClipRect");
    // {10, 10, 50, 50} and {20, 0, 96, 40} intersect in {20, 10, 50, 40}; after the restore the
    // clip is the whole target again.
    EXPECT_EQ(clips[0].Rect, (TRect{20, 10, 50, 40}));
    EXPECT_EQ(clips[1].Rect, (TRect{0, 0, 96, 96}));
}

TEST(MetafilePlayer, WindowsMetafilesAreConvertedFirst) {
    // One inch at 1440 units per inch; the rectangle covers the right half.
    std::string wmf = mw::WmfBuilder()
                          .Placeable(0, 0, 1440, 1440, 1440)
                          .Rec(0x020C, {1440, 1440})         // window extent y, x
                          .Rec(0x041B, {1440, 1440, 0, 720}) // rectangle b, r, t, l
                          .Build();
    PlayCanvas c;
    ASSERT_TRUE(PlayMetafile(c, {0, 0, 200, 100}, wmf));
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 1u);
    // 1440 units make one inch stretched over 200 by 100 pixels, so x 720..1440 becomes 100..200
    // and y 0..1440 becomes 0..100.
    EXPECT_EQ(r[0].Rect, (TRect{100, 0, 200, 100}));
    // Bytes that form neither kind of metafile make PlayMetafile return false.
    EXPECT_FALSE(PlayMetafile(c, {0, 0, 10, 10}, "not a metafile"));
}

TEST(MetafilePlayer, PicturesHoldingMetafilesArePlayedWhereverPaintingDrawsPictures) {
    ScopedFakeCanvasFactory canvases;
    std::string emf =
        MetafileMaker()
            .Add(U_EMRCREATEBRUSHINDIRECT_set(1, U_LOGBRUSH{U_BS_SOLID, Rgb(0xFF), 0}))
            .Add(U_EMRSELECTOBJECT_set(1))
            .Add(U_EMRRECTANGLE_set(Box(0, 0, 48, 48)))
            .Finish();
    TKPEngine engine;
    TKPPage *page = engine.Pages(0);
    auto *logo = static_cast<TKPLogo *>(page->AddObject(TKPLogo::StaticClass()));
    logo->SetAutosize(false);
    logo->SetStretch(true);
    logo->SetLeft(100);
    logo->SetTop(50);
    logo->SetWidth(200);
    logo->SetHeight(100);
    logo->Picture()->SetGraphic(kGraphicMetafile, emf);
    PlayCanvas c;
    // The page is painted at twice its size, so the logo at (100, 50), 200 by 100, becomes the box
    // {200, 100, 600, 300}.
    page->PaintPage(c, {0, 0, page->Width() * 2, page->Height() * 2}, kpPaintView);
    // The logo box at scale 2: white first, then the drawing stretched into it.
    auto fills = c.Of("FillRect");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills.back().Rect, (TRect{200, 100, 600, 300}));
    EXPECT_EQ(fills.back().Brush, (TCanvasBrush{clWhite, bsSolid}));
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 1u);
    // The rectangle covering half the frame each way fills the upper-left quarter of the 400 by
    // 200 box: 200 by 100 from (200, 100).
    EXPECT_EQ(r[0].Rect, (TRect{200, 100, 400, 200}));
    EXPECT_EQ(r[0].Brush.Color, 0xFF);

    // A page background in a Windows metafile, stretched over the page.
    std::string wmf = mw::WmfBuilder()
                          .Placeable(0, 0, 96, 96, 96)
                          .Rec(0x020C, {96, 96})
                          .Rec(0x041B, {96, 96, 48, 48})
                          .Build();
    page->Background()->SetGraphic(kGraphicMetafile, wmf);
    page->SetBackgroundAlign(kpStretch);
    logo->SetVisible(false);
    PlayCanvas b;
    page->PaintPage(b, {0, 0, 96, 96}, kpPaintView);
    ASSERT_EQ(b.Of("Rectangle").size(), 1u);
    // The rectangle at 48..96 in the 96-unit file keeps its place on the 96-pixel page.
    EXPECT_EQ(b.Of("Rectangle")[0].Rect, (TRect{48, 48, 96, 96}));

    // The drawing helper too.
    PlayCanvas d;
    EXPECT_TRUE(DrawGraphicStretched(d, {0, 0, 10, 10}, *logo->Picture()));
    // Stretched into 10 by 10, the half-size rectangle becomes {0, 0, 5, 5}.
    EXPECT_EQ(d.Of("Rectangle").at(0).Rect, (TRect{0, 0, 5, 5}));
}
