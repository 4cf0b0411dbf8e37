/*
 * Tests for importing enhanced and Windows metafiles into a form. Each test builds the metafile
 * bytes with the writers from MetafileWriters.h, runs ImportMetafile or LoadFormFile on a fresh
 * engine, and inspects the objects on the first page. Rectangles, round rectangles and ellipses
 * become frames, and line-to and polyline records become lines. Text records become texts, or
 * fields when written as "<Name>". A frame's right edge sets a factor to the page width, which is
 * applied to every object of the first page after the walk, and broken sizes, counts or offsets
 * either end the walk or skip the single record.
 */
#include "MetafileWriters.h"

#include "base/Errors.h"
#include "metafile/WmfToEmf.h"
#include "kpclasses/FormFiles.h"
#include "kpconvert/MetafileImport.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pressel;
using namespace pressel::testing;

namespace {

// Puts the page on custom paper and then sets its width; the scaling tests measure the imported
// coordinates against this width.
void SetPageWidth(TKPPage *p, int width) {
    p->SetPaperSize(kpCustomPaper);
    p->SetWidth(width);
}

// Builds the metafile, replacing the header's record count with count when count is not negative,
// imports it into e and returns the first page, where the tests expect the imported objects.
TKPPage *Import(TKPEngine &e, const EmfBuilder &b, int64_t count = -1) {
    ImportMetafile(e, b.Build(count));
    return e.Pages(0);
}

// A frame whose right edge equals the page width keeps the coordinates as they are.
EmfBuilder Unscaled(TKPEngine &e) {
    // The frame is 1 unit high and is counted by FrameCount, so every test that uses this helper
    // also sees one frame of its own.
    EmfBuilder b;
    b.Rectangle(0, 0, e.Pages(0)->Width(), 1);
    return b;
}

// mkdtemp fills in the trailing XXXXXX and creates the directory; the load-dispatch test writes
// its files there and removes the directory at the end.
std::string TempDir() {
    char tmpl[] = "/tmp/pressel-emf-XXXXXX";
    return mkdtemp(tmpl);
}

} // namespace

// Page width 800 and a frame ending at x 400 give a factor of 2, so the 400 by 300 rectangle
// becomes 800 by 600 and the pen width 1 becomes 2.
TEST(MetafileImport, ARectangleIsScaledToThePageWidth) {
    TKPEngine e;
    SetPageWidth(e.Pages(0), 800);
    TKPPage *p = Import(e, EmfBuilder().Pen(0, 1, 0).Rectangle(0, 0, 400, 300));
    ASSERT_EQ(p->FrameCount(), 1);
    TKPFrame *f = p->Frames(0);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 800, 600}));
    EXPECT_EQ(f->PenWidth(), 2);
}

TEST(MetafileImport, FramesTakeTheCurrentPenAndBrush) {
    TKPEngine e;
    int w = e.Pages(0)->Width();
    // Records apply in order: each shape takes the pen and brush selected before it, and the first
    // rectangle, drawn before any selection, takes the template line and frame styles.
    TKPPage *p = Import(e, EmfBuilder()
                               .Rectangle(10, 20, 30, 40) // state from the templates
                               .Pen(1, 3, 0x0000FF)
                               .Brush(0, 0x00FF00)
                               .RoundRect(1, 2, 3, 4, 0, 9)
                               .ExtPen(2, 5, 0x112233)
                               .Brush(1, 0x445566)
                               .RoundRect(1, 2, 3, 4, 6, 9)
                               .Pen(5, 7, 0) // a null pen keeps the style
                               .BkMode(2)
                               .BkColor(0x778899)
                               .Ellipse(5, 6, w, 8));
    ASSERT_EQ(p->FrameCount(), 4);
    TKPFrame *plain = p->Frames(0);
    EXPECT_EQ(plain->BoundsRect(), (TRect{10, 20, 30, 40}));
    EXPECT_EQ(plain->FrameType(), kpSquare);
    EXPECT_EQ(plain->PenColor(), e.Form()->DefaultLine()->PenColor());
    EXPECT_EQ(plain->PenStyle(), e.Form()->DefaultLine()->PenStyle());
    EXPECT_EQ(plain->BrushStyle(), e.Form()->DefaultFrame()->BrushStyle());
    TKPFrame *r1 = p->Frames(1);
    EXPECT_EQ(r1->FrameType(), kpRound);
    EXPECT_EQ(r1->Corner(), 9); // width 0: the height
    EXPECT_EQ(r1->PenStyle(), psDash);
    EXPECT_EQ(r1->PenWidth(), 3);
    EXPECT_EQ(r1->PenColor(), 0x0000FF);
    EXPECT_EQ(r1->BrushStyle(), bsSolid);
    EXPECT_EQ(r1->BrushColor(), 0x00FF00);
    TKPFrame *r2 = p->Frames(2);
    EXPECT_EQ(r2->Corner(), 6);
    // The extended pen's style 2 maps to psDot and the brush style 1 to bsClear; the brush color
    // is kept even for the clear brush.
    EXPECT_EQ(r2->PenStyle(), psDot);
    EXPECT_EQ(r2->PenWidth(), 5);
    EXPECT_EQ(r2->PenColor(), 0x112233);
    EXPECT_EQ(r2->BrushStyle(), bsClear);
    EXPECT_EQ(r2->BrushColor(), 0x445566);
    TKPFrame *el = p->Frames(3);
    EXPECT_EQ(el->FrameType(), kpEllipse);
    // The ellipse keeps psDot from the extended pen, while the pen record with style 5 changes
    // only the width, to 7; with background mode 2 and a background color set, its brush comes out
    // solid in 0x778899.
    EXPECT_EQ(el->PenStyle(), psDot);
    EXPECT_EQ(el->PenWidth(), 7);
    EXPECT_EQ(el->BrushStyle(), bsSolid);
    EXPECT_EQ(el->BrushColor(), 0x778899);
}

TEST(MetafileImport, LinesFromLineToAndPolylines) {
    TKPEngine e;
    TKPPage *p = Import(e, Unscaled(e)
                               .Pen(0, 2, 0x0000FF)
                               .MoveTo(10, 10)
                               .LineTo(50, 10)
                               .LineTo(50, 40)
                               .Polyline({{1, 2}, {3, 4}, {5, -6}}, true)
                               .Polyline({{7, 8}, {9, 10}, {11, 12}, {-13, 14}}, false)
                               .Polyline({{1, 1}}, true)
                               .Polyline({}, false));
    // Seven lines result: two from the line-to records starting at the move-to point, two from the
    // 3-point polyline and three from the 4-point polyline, while the 1-point and empty polylines
    // add none. The 32-bit and 16-bit point forms give the same coordinates, negative values
    // included.
    ASSERT_EQ(p->LineCount(), 7);
    auto is = [&](int i, int x1, int y1, int x2, int y2) {
        TKPLine *l = p->Lines(i);
        EXPECT_EQ((std::vector<int>{l->X1(), l->Y1(), l->X2(), l->Y2()}),
                  (std::vector<int>{x1, y1, x2, y2}))
            << "line " << i;
        EXPECT_EQ(l->PenColor(), 0x0000FF);
        EXPECT_EQ(l->PenWidth(), 2);
    };
    is(0, 10, 10, 50, 10);
    is(1, 50, 10, 50, 40);
    is(2, 1, 2, 3, 4);
    is(3, 3, 4, 5, -6);
    is(4, 7, 8, 9, 10);
    is(5, 9, 10, 11, 12);
    is(6, 11, 12, -13, 14);
}

TEST(MetafileImport, TextsAndFields) {
    TKPEngine e;
    TKPPage *p = Import(e, Unscaled(e)
                               .Font("Arial", 20, 700, 1)
                               .TextColor(0x0000FF)
                               .Text(5, 6, " <Name>\r\n")
                               .Text(7, 8, "<>")
                               .Text(9, 10, "<a")
                               .MoveTo(33, 44)
                               .Text(0, 0, "at the point")
                               .Text(0, 12, "<Wide>", true)
                               .Font("Times New Roman", -30, 400, 0)
                               .Text(1, 2, "  plain  ", true));
    // Only a name inside angle brackets makes a field: " <Name>\r\n" is trimmed to the field Name,
    // while "<>" and "<a" stay plain texts.
    ASSERT_EQ(p->FieldCount(), 2);
    TKPField *f = p->Fields(0);
    EXPECT_EQ(f->FieldName(), "Name");
    EXPECT_EQ(f->Left(), 5);
    EXPECT_EQ(f->Top(), 6);
    EXPECT_EQ(f->FontName(), "Arial");
    // Font height 20 is stored as -20, and weight 700 with italic 1 sets bold and italic; the
    // Times New Roman height -30 further on is kept as given.
    EXPECT_EQ(f->FontHeight(), -20);
    EXPECT_EQ(f->FontStyle(), (1 << fsBold) | (1 << fsItalic));
    EXPECT_EQ(f->FontColor(), 0x0000FF);
    EXPECT_TRUE(f->Autosize());
    TKPField *w = p->Fields(1);
    EXPECT_EQ(w->FieldName(), "Wide");
    EXPECT_EQ(w->Left(), 33); // x 0 takes the current point's
    EXPECT_EQ(w->Top(), 12);

    ASSERT_EQ(p->TextCount(), 4);
    EXPECT_EQ(p->Texts(0)->Text(), "<>");
    EXPECT_EQ(p->Texts(1)->Text(), "<a");
    TKPText *at = p->Texts(2);
    EXPECT_EQ(at->Text(), "at the point");
    // With x and y both 0, the text takes the whole current point set by move-to, (33, 44); the
    // field above, with y 12, took only the x.
    EXPECT_EQ(at->Left(), 33);
    EXPECT_EQ(at->Top(), 44);
    TKPText *plain = p->Texts(3);
    // The wide text "  plain  " is trimmed of its spaces, and its charset matches the text
    // template's.
    EXPECT_EQ(plain->Text(), "plain");
    EXPECT_EQ(plain->FontName(), "Times New Roman");
    EXPECT_EQ(plain->FontHeight(), -30);
    EXPECT_EQ(plain->FontStyle(), 0);
    EXPECT_EQ(plain->FontCharset(), e.Form()->DefaultText()->FontCharset());
}

TEST(MetafileImport, WideTextsAndFaceNamesAreConvertedToTheCodePage) {
    // The system code page is set to 936 so the UTF-16 face name and field name are converted into
    // it; the two-character name takes four bytes there.
    CodePage::SetSystem("936");
    TKPEngine e;
    TKPPage *p = Import(e, Unscaled(e).Font("宋体", 12).Text(1, 1, "<金额>", true));
    ASSERT_EQ(p->FieldCount(), 1);
    EXPECT_EQ(p->Fields(0)->FieldName(), CodePage::System().FromUtf8("金额"));
    EXPECT_EQ(p->Fields(0)->FontName(), CodePage::System().FromUtf8("宋体"));
    EXPECT_EQ(p->Fields(0)->FieldName().size(), 4u);
}

TEST(MetafileImport, StartingFontComesFromTheTextTemplate) {
    TKPEngine e;
    TKPText *t = e.Form()->DefaultText();
    t->SetFontName("Verdana");
    t->SetFontSize(12);
    t->SetFontColor(0x123456);
    // Without any font record, the text takes name, size and color from the text template; size 12
    // shows up as height -16.
    TKPPage *p = Import(e, Unscaled(e).Text(1, 1, "x"));
    ASSERT_EQ(p->TextCount(), 1);
    EXPECT_EQ(p->Texts(0)->FontName(), "Verdana");
    EXPECT_EQ(p->Texts(0)->FontHeight(), -16);
    EXPECT_EQ(p->Texts(0)->FontColor(), 0x123456);
}

// Page width 800 and a frame right edge of 300 give a factor of 8/3, with results truncated. The
// logo added before import moves from (10, 20) to (26, 53) with width 80, and its height 0 comes
// out as 1. A text at x 3 goes to 8, a field at y 6 goes to 16, and font height -9 becomes -24.
// The line from (1, 1) to (299, 2) becomes (2, 2) to (797, 5), and pen widths 1 and 3 become 2 and
// 8.
TEST(MetafileImport, ScalingCoversEveryObjectOfTheFirstPage) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    SetPageWidth(p, 800);
    TKPLogo *before = p->AddLogo();
    before->SetLeft(10);
    before->SetTop(20);
    before->SetWidth(30);
    before->SetHeight(0);
    Import(e, EmfBuilder()
                  .Pen(0, 1, 0)
                  .Rectangle(0, 0, 300, 150)
                  .Font("Arial", 9)
                  .Text(3, 4, "t")
                  .Text(5, 6, "<F>")
                  .Pen(0, 3, 0)
                  .MoveTo(1, 1)
                  .LineTo(299, 2));
    EXPECT_EQ(before->BoundsRect(), (TRect{26, 53, 26 + 80, 53 + 1}));
    TKPFrame *f = p->Frames(0);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 800, 400}));
    EXPECT_EQ(f->PenWidth(), 2);
    TKPText *t = p->Texts(0);
    EXPECT_EQ(t->FontHeight(), -24); // exactly -9 x 800 / 300
    EXPECT_EQ(t->Left(), 8);
    EXPECT_TRUE(t->Autosize());
    EXPECT_EQ(p->Fields(0)->FontHeight(), -24);
    EXPECT_EQ(p->Fields(0)->Top(), 16);
    TKPLine *l = p->Lines(0);
    EXPECT_EQ((std::vector<int>{l->X1(), l->Y1(), l->X2(), l->Y2(), l->PenWidth()}),
              (std::vector<int>{2, 2, 797, 5, 8}));
}

// Without a frame there is no factor, so coordinates such as 3000 and 7 stay unscaled.
TEST(MetafileImport, WithoutFramesNothingIsScaled) {
    TKPEngine e;
    TKPPage *p = Import(e, EmfBuilder().MoveTo(1, 2).LineTo(3000, 4000).Text(7, 8, "x"));
    EXPECT_EQ(p->Lines(0)->X2(), 3000);
    EXPECT_EQ(p->Texts(0)->Left(), 7);
    // A frame that ends at or left of 0 scales nothing either.
    TKPEngine e2;
    TKPPage *p2 = Import(e2, EmfBuilder().Rectangle(-50, -50, 0, 10).LineTo(3000, 4000));
    EXPECT_EQ(p2->Lines(0)->X2(), 3000);
}

// The second "<Dup>" raises EKPError after its field has been created, so two fields exist. The
// later text is never read, and the frame keeps width 400 because scaling does not run.
TEST(MetafileImport, AFieldNameClashStopsTheImportWithoutScaling) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    SetPageWidth(p, 800);
    EmfBuilder b;
    b.Rectangle(0, 0, 400, 10).Text(1, 1, "<Dup>").Text(2, 2, "<Dup>").Text(3, 3, "after");
    try {
        ImportMetafile(e, b.Build());
        ADD_FAILURE() << "no error";
    } catch (const EKPError &x) {
        EXPECT_STREQ(x.what(), "Fieldname already used: Dup");
    }
    EXPECT_EQ(p->FrameCount(), 1);
    EXPECT_EQ(p->Frames(0)->Width(), 400);
    EXPECT_EQ(p->FieldCount(), 2);
    EXPECT_EQ(p->TextCount(), 0);
}

// A field named as its automatic name, in any letter case ("field2" here), does not clash, so the
// import goes on without an exception even though the engine wants them.
TEST(MetafileImport, AFieldNamedAsTheAutomaticNameIsNoClash) {
    TKPEngine e;
    ASSERT_TRUE(e.WantExceptions());
    TKPPage *p =
        Import(e, Unscaled(e).Text(1, 1, "<Field1>").Text(2, 2, "<field2>").Text(3, 3, "t"));
    ASSERT_EQ(p->FieldCount(), 2);
    EXPECT_EQ(p->Fields(0)->FieldName(), "Field1");
    EXPECT_EQ(p->Fields(1)->FieldName(), "field2");
    EXPECT_EQ(p->TextCount(), 1); // the import went on to the end
}

// The header's record count limits the walk and includes the header itself: 3 covers the header,
// the move-to and the first line-to, giving one line, and 0 reads no records. With 0xFFFFFFFF the
// walk reads until the records end, giving all three lines.
TEST(MetafileImport, TheWalkFollowsTheRecordCount) {
    TKPEngine e;
    EmfBuilder b;
    b.MoveTo(0, 0).LineTo(1, 1).LineTo(2, 2).LineTo(3, 3);
    EXPECT_EQ(Import(e, b, 3)->LineCount(), 1); // header, move to, one line to
    TKPEngine e2;
    EXPECT_EQ(Import(e2, b, 0)->LineCount(), 0);
    TKPEngine e3;
    EXPECT_EQ(Import(e3, b, 0xFFFFFFFF)->LineCount(), 3);
}

TEST(MetafileImport, BadSizesEndTheWalkButScalingStillApplies) {
    // Builds an 8-byte type and size prefix padded with zeros to 16 bytes, so the declared size
    // can disagree with the bytes present.
    auto rec = [](uint32_t type, uint32_t size) {
        std::string r;
        PutLe(r, type, 4);
        PutLe(r, size, 4);
        r.resize(16, '\0');
        return r;
    };
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {{"size 0", rec(54, 0)},
                 {"size 4", rec(54, 4)},
                 {"size past the end", rec(54, 100000)},
                 {"size 0x80000000", rec(54, 0x80000000u)},
                 {"size 0xFFFFFFFF", rec(54, 0xFFFFFFFFu)}};
    // Each broken size on a line-to record ends the walk, so the following line-to is lost, yet
    // the frame read before it is still scaled from 100 to the page width 200.
    for (const Case &c : cases) {
        TKPEngine e;
        SetPageWidth(e.Pages(0), 200);
        TKPPage *p = Import(e, EmfBuilder().Rectangle(0, 0, 100, 10).Raw(c.bytes).LineTo(5, 5));
        EXPECT_EQ(p->LineCount(), 0) << c.what;
        ASSERT_EQ(p->FrameCount(), 1) << c.what;
        EXPECT_EQ(p->Frames(0)->Width(), 200) << c.what;
    }
}

TEST(MetafileImport, RecordsWhoseCountsOrOffsetsPointOutsideAreSkipped) {
    TKPEngine e;
    // A rectangle record whose size 16 leaves room for only two of its four 32-bit coordinates.
    std::string shortRect;
    PutLe(shortRect, 43, 4);
    PutLe(shortRect, 16, 4);
    PutLe(shortRect, 0, 8);
    // A font record cut to 40 bytes, shorter than the 104-byte form the builder writes.
    std::string shortFont;
    PutLe(shortFont, 82, 4);
    PutLe(shortFont, 40, 4);
    shortFont.resize(40, '\0');
    // Every record here is too short, or has a point count, string offset or character count
    // reaching outside its record. Each is skipped on its own, so the final "after" text is still
    // imported with the template font, and the only frame is the one from Unscaled.
    TKPPage *p = Import(e, Unscaled(e)
                               .Polyline({{1, 1}, {2, 2}}, true, 1000)
                               .Polyline({{1, 1}, {2, 2}}, false, 0x40000000)
                               .Polyline({{1, 1}, {2, 2}}, true, 0xFFFFFFFF)
                               .Text(1, 1, "abc", false, 5000)
                               .Text(1, 1, "abc", false, 0xFFFFFFF0)
                               .Text(1, 1, "abc", true, -1, 1000)
                               .Text(1, 1, "abc", false, -1, 0xFFFFFFFF)
                               .Raw(shortRect)
                               .Raw(shortFont)
                               .Rec(27, {}) // move to without its point
                               .Text(1, 1, "after"));
    EXPECT_EQ(p->LineCount(), 0);
    EXPECT_EQ(p->FrameCount(), 1);
    ASSERT_EQ(p->TextCount(), 1);
    EXPECT_EQ(p->Texts(0)->Text(), "after");
    EXPECT_EQ(p->Texts(0)->FontName(), e.Form()->DefaultText()->FontName());
}

TEST(MetafileImport, BytesThatAreNotAnEnhancedMetafileCreateNothing) {
    // Byte 40 of the header is the signature and byte 0 the record type. These variants, a header
    // cut to 60 bytes, empty input, plain text and a Windows metafile all import without an error
    // and add no object.
    std::string good = EmfBuilder().Rectangle(0, 0, 10, 10).Build();
    std::string wrongSignature = good;
    wrongSignature[40] = 'X';
    std::string wrongType = good;
    wrongType[0] = 2;
    std::string shortHeader = good.substr(0, 60);
    for (const std::string &d : {std::string(), std::string("garbage"), wrongSignature, wrongType,
                                 shortHeader, WmfBuilder().Rec(0x041B, {10, 10, 0, 0}).Build()}) {
        TKPEngine e;
        EXPECT_NO_THROW(ImportMetafile(e, d));
        EXPECT_EQ(e.Pages(0)->ObjectCount(), 0);
    }
}

// Files are written with .emf, .WMF and .wmf extensions, the last being the Windows metafile with
// a placeable header added.
TEST(MetafileImport, OpensEnhancedAndWindowsMetafilesThroughTheLoadDispatch) {
    std::string dir = TempDir();
    std::string emf = EmfBuilder().Rectangle(0, 0, 408, 20).Text(4, 5, "<Name>").Build();
    WriteFileAtomic(dir + "/a.emf", emf);
    WmfBuilder wmf;
    wmf.Rec(0x02FA, {1, 2, 0, 0xFF, 0})     // pen: dash, width 2, red
        .Rec(0x012D, {0})                   // select it
        .Rec(0x041B, {20, 408, 0, 0})       // rectangle (bottom, right, top, left)
        .Rec(0x0214, {10, 10})              // move to (y, x)
        .Rec(0x0213, {10, 50})              // line to
        .Rec(0x0325, {3, 1, 2, 3, 4, 5, 6}) // polyline
        .Bytes(0x0521, std::string("\x06\x00<City>\x05\x00\x04\x00", 12)); // text out
    WriteFileAtomic(dir + "/b.WMF", wmf.Build());
    WriteFileAtomic(dir + "/c.wmf", WmfBuilder(wmf).Placeable(0, 0, 408, 20, 1440).Build());
    WriteFileAtomic(dir + "/bad.emf", "not a metafile at all");

    // A line is on the page before loading, and the count of 2 afterwards is only the frame and
    // the field, so loading replaces the form.
    TKPEngine e;
    e.Pages(0)->AddLine();
    EXPECT_EQ(LoadFormFile(e, dir + "/a.emf"), 0);
    TKPPage *p = e.Pages(0);
    ASSERT_EQ(p->ObjectCount(), 2);
    EXPECT_EQ(p->Frames(0)->Width(), p->Width());
    EXPECT_EQ(p->Fields(0)->FieldName(), "Name");

    // The plain and the placeable Windows metafile give the same result. The rectangle from 0 to
    // 408 scales to the page width 816, the line-to and the three-point polyline give three lines,
    // and the dash pen selected before the rectangle is kept.
    for (const char *name : {"/b.WMF", "/c.wmf"}) {
        EXPECT_EQ(LoadFormFile(e, dir + name), 0) << name;
        p = e.Pages(0);
        ASSERT_EQ(p->FrameCount(), 1) << name;
        EXPECT_EQ(p->Frames(0)->Width(), p->Width()) << name;
        EXPECT_EQ(p->Frames(0)->PenStyle(), psDash) << name;
        EXPECT_EQ(p->Frames(0)->PenColor(), 0x0000FF) << name;
        EXPECT_EQ(p->LineCount(), 3) << name;
        ASSERT_EQ(p->FieldCount(), 1) << name;
        EXPECT_EQ(p->Fields(0)->FieldName(), "City");
        EXPECT_EQ(p->Fields(0)->Left(), 8) << name; // 4 scaled by 816 / 408
    }

    // Content that is not a metafile raises EKPConvertError naming the path, and a file that does
    // not exist raises EFileError.
    try {
        LoadFormFile(e, dir + "/bad.emf");
        ADD_FAILURE() << "accepted";
    } catch (const EKPConvertError &x) {
        EXPECT_EQ(std::string(x.what()), "Invalid picture file " + dir + "/bad.emf");
    }
    EXPECT_THROW(LoadFormFile(e, dir + "/none.emf"), EFileError);
    std::system(("rm -rf " + dir).c_str());
}
