/*
 * Tests for importing QZN form files. Each test builds a file with the writers from QznWriter.h,
 * calls ImportQzn or LoadFormFile, and inspects the page the objects went to. The header sets
 * paper size and orientation and must carry the accepted version; otherwise EKPConvertError is
 * raised and the form stays as it was. Records become frames, lines, texts, fields, logos and
 * barcodes, and unknown codes leave the template's values in place. A record whose length or
 * fields do not fit ends the import quietly with earlier objects kept, while an unreadable image
 * raises an error.
 */
#include "QznWriter.h"

#include "base/Errors.h"
#include "kpclasses/FormFiles.h"
#include "kpconvert/QznImport.h"
#include "text/StringList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace pressel;
using namespace pressel::testing;

namespace {

// Returns the last page, since objects go to a new page when the first one already holds objects.
TKPPage *Import(TKPEngine &e, const QznFile &f) {
    ImportQzn(e, f.Data());
    return e.Pages(e.PageCount() - 1);
}

template <class T> T *Only(TKPPage *p) {
    EXPECT_EQ(p->ObjectCount(), 1);
    return p->ObjectCount() == 1 ? dynamic_cast<T *>(p->Objects(0)) : nullptr;
}

// A small enhanced metafile used as picture data in image records.
std::string EmfPicture() {
    return EmfBuilder().Rectangle(0, 0, 10, 10).Build();
}

} // namespace

// Paper codes 0 to 4 map to Legal, Letter, A3, A4 and A5; the unknown code 200 falls back to
// Letter, and orientation 2 falls back to portrait.
TEST(QznImport, HeaderGivesPaperAndOrientation) {
    struct Case {
        int paper, orientation;
        TkpPaperSize size;
        TkpOrientation o;
    } cases[] = {{0, 0, kpLegal, kpPortrait}, {1, 1, kpLetter, kpLandscape},
                 {2, 0, kpA3, kpPortrait},    {3, 1, kpA4, kpLandscape},
                 {4, 2, kpA5, kpPortrait},    {200, 0, kpLetter, kpPortrait}};
    for (const Case &c : cases) {
        TKPEngine e;
        TKPPage *p = Import(e, QznFile(c.paper, c.orientation));
        EXPECT_EQ(e.PageCount(), 1);
        EXPECT_EQ(p->ObjectCount(), 0);
        EXPECT_EQ(p->PaperSize(), c.size) << c.paper;
        EXPECT_EQ(p->Orientation(), c.o) << c.orientation;
    }
}

// Version 9, version 11, a 5-byte buffer and empty data are all refused with the same message. The
// default field font remains Arial, so the Courier New template of a successful import was never
// applied.
TEST(QznImport, WrongVersionIsRefusedAndTheFormStaysEmpty) {
    for (std::string data :
         {QznFile(3, 0, 9).Data(), QznFile(3, 0, 11).Data(), std::string("short"), std::string()}) {
        TKPEngine e;
        try {
            ImportQzn(e, data);
            ADD_FAILURE() << "accepted";
        } catch (const EKPConvertError &x) {
            EXPECT_STREQ(x.what(), "Invalid QZN file, try using Ravod Ezoda v5 to convert first");
        }
        EXPECT_EQ(e.Pages(0)->ObjectCount(), 0);
        EXPECT_EQ(e.Form()->DefaultField()->FontName(), "Arial");
    }
}

// The line already on the first page makes the import add a second page for its text.
TEST(QznImport, ObjectsGoToANewPageWhenTheFirstHoldsObjects) {
    TKPEngine e;
    e.Pages(0)->AddLine();
    TKPPage *p = Import(e, QznFile().Add(QznText(1, 0, 0, 10, 10, "x")));
    EXPECT_EQ(e.PageCount(), 2);
    EXPECT_EQ(e.Pages(0)->ObjectCount(), 1);
    EXPECT_EQ(p->TextCount(), 1);
}

TEST(QznImport, RectanglesAndEllipses) {
    TKPEngine e;
    // Arguments after the tag are left, top, width and height, so (10, 20, 30, 40) yields bounds
    // (10, 20, 40, 60). The first color becomes the brush color and the second the pen color. The
    // corner 5 makes the first rectangle round, pen style code 1 gives psDash, and brush style
    // code 2 gives bsFDiagonal.
    TKPPage *p = Import(e, QznFile()
                               .Add(QznRectangle(7, 10, 20, 30, 40, 1, 2, 0x0000FF, 0x00FF00, 3, 5))
                               .Add(QznRectangle(8, 0, 0, 5, 5, 9, 9, 1, 2, 0, 0))
                               .Add(QznEllipse(9, 1, 2, 3, 4, 2, 3, 0x111111, 0x222222, 4)));
    ASSERT_EQ(p->FrameCount(), 3);
    TKPFrame *r = p->Frames(0);
    EXPECT_EQ(r->Tag(), 7);
    EXPECT_EQ(r->BoundsRect(), (TRect{10, 20, 40, 60}));
    EXPECT_EQ(r->FrameType(), kpRound);
    EXPECT_EQ(r->Corner(), 5);
    EXPECT_EQ(r->PenWidth(), 3);
    EXPECT_EQ(r->PenColor(), 0x00FF00);
    EXPECT_EQ(r->PenStyle(), psDash);
    EXPECT_EQ(r->BrushColor(), 0x0000FF);
    EXPECT_EQ(r->BrushStyle(), bsFDiagonal);

    TKPFrame *keep = p->Frames(1); // unknown style codes and pen width 0 keep the template's
    TKPFrame *t = e.Form()->DefaultFrame();
    EXPECT_EQ(keep->FrameType(), kpSquare);
    EXPECT_EQ(keep->PenWidth(), t->PenWidth());
    EXPECT_EQ(keep->PenStyle(), t->PenStyle());
    EXPECT_EQ(keep->BrushStyle(), t->BrushStyle());

    // For the ellipse, pen style code 2 gives psDot and brush style code 3 gives bsDiagCross, and
    // its corner stays 0.
    TKPFrame *el = p->Frames(2);
    EXPECT_EQ(el->Tag(), 9);
    EXPECT_EQ(el->FrameType(), kpEllipse);
    EXPECT_EQ(el->Corner(), 0);
    EXPECT_EQ(el->PenColor(), 0x111111);
    EXPECT_EQ(el->BrushColor(), 0x222222);
    EXPECT_EQ(el->PenStyle(), psDot);
    EXPECT_EQ(el->BrushStyle(), bsDiagCross);
    EXPECT_EQ(el->PenWidth(), 4);
}

TEST(QznImport, LinesRunThroughTheMiddleOfTheirBox) {
    TKPEngine e;
    // A line runs through the middle of its box. The value 1.0 draws it vertically at 100 + 21 / 2
    // = 110, from top 50 to 50 + 200. The value 0.0 draws it horizontally at 20 + 7 / 2 = 23, from
    // 10 to 310. Pen style code 3 gives psClear, and pen width 0 keeps the template width.
    TKPPage *p = Import(e, QznFile()
                               .Add(QznLine(1, 100, 50, 21, 200, 1.0f, 3, 0xABCDEF, 2))
                               .Add(QznLine(2, 10, 20, 300, 7, 0.0f, 0, 0, 0))
                               .Add(QznLine(3, 10, 20, 300, -7, -0.0f, 0, 0, 0)));
    ASSERT_EQ(p->LineCount(), 3);
    TKPLine *v = p->Lines(0);
    EXPECT_EQ(v->Tag(), 1);
    EXPECT_EQ(v->X1(), 110);
    EXPECT_EQ(v->X2(), 110);
    EXPECT_EQ(v->Y1(), 50);
    EXPECT_EQ(v->Y2(), 250);
    EXPECT_EQ(v->PenStyle(), psClear);
    EXPECT_EQ(v->PenColor(), 0xABCDEF);
    EXPECT_EQ(v->PenWidth(), 2);
    TKPLine *h = p->Lines(1);
    EXPECT_EQ(h->X1(), 10);
    EXPECT_EQ(h->X2(), 310);
    EXPECT_EQ(h->Y1(), 23);
    EXPECT_EQ(h->Y2(), 23);
    EXPECT_EQ(h->PenWidth(), e.Form()->DefaultLine()->PenWidth());
    EXPECT_EQ(p->Lines(2)->Y1(), 17); // -7 / 2 truncates toward zero
}

TEST(QznImport, TextsTakeFontAlignmentAndSkipBlanks) {
    // QznFont sets style bits 1, 2 and 8 (bold, italic, strikeout), size 14, height 20, color and
    // alignment code 2 (centered); the false argument turns autosize off.
    QznRecord t = QznText(4, 11, 12, 13, 14, "Hello", false);
    QznFont(t, 1 | 2 | 8, 14, "SimSun", 20, 0x0000FF, 2);
    QznRecord keep = QznText(5, 0, 0, 1, 1, "Keep");
    // Alignment code 9 is unknown, so this text keeps the template's alignment.
    keep.U8(65, 9);
    TKPEngine e;
    // The empty and all-space texts are skipped, leaving two of the five records as texts.
    TKPPage *p = Import(e, QznFile()
                               .Add(QznText(1, 0, 0, 1, 1, ""))
                               .Add(QznText(2, 0, 0, 1, 1, " "))
                               .Add(QznText(3, 0, 0, 1, 1, "  "))
                               .Add(t)
                               .Add(keep));
    ASSERT_EQ(p->TextCount(), 2);
    TKPText *x = p->Texts(0);
    EXPECT_EQ(x->Text(), "Hello");
    EXPECT_EQ(x->Tag(), 4);
    EXPECT_FALSE(x->Autosize());
    // The 13 by 14 box at (11, 12) gives right and bottom edges 24 and 26.
    EXPECT_EQ(x->BoundsRect(), (TRect{11, 12, 24, 26}));
    EXPECT_EQ(x->FontName(), "SimSun");
    EXPECT_EQ(x->FontStyle(), (1 << fsBold) | (1 << fsItalic) | (1 << fsStrikeOut));
    EXPECT_EQ(x->FontHeight(), -20); // the height wins over the size set before it
    EXPECT_EQ(x->FontColor(), 0x0000FF);
    EXPECT_EQ(x->Alignment(), kpCentered);
    EXPECT_EQ(p->Texts(1)->Alignment(), e.Form()->DefaultText()->Alignment());
    EXPECT_TRUE(p->Texts(1)->Autosize());
}

TEST(QznImport, FieldsTakeEveryValueAndDefaultToCourierNew) {
    QznRecord f = QznField(6, 1, 2, 3, 4, "Amount", 1);
    // The values written here reappear as check index 3, tab order 5 and help context 77, format
    // code 1 gives kpFloat, and alignment code 1 gives kpRight.
    f.U8(108, 3).I16(112, 5).I16(114, 255).I32(116, 77).U8(120, 0).U8(122, 1).U8(65, 1);
    QznRecord g = QznField(7, 0, 0, 1, 1, "Locked", 0);
    g.I16(114, 12).U8(120, 1);
    // Style bit 4 gives underline and alignment code 3 gives justified. The 1 written at 120
    // leaves this field inactive, where the 0 written for Amount left it active, and its max
    // length 12 is kept.
    QznFont(g, 4, 9, "Tahoma", -12, 0x123456, 3);
    TKPEngine e;
    // The fields with empty and blank names are skipped, so only two fields are created.
    TKPPage *p = Import(e, QznFile()
                               .Add(f)
                               .Add(g)
                               .Add(QznField(8, 0, 0, 1, 1, ""))
                               .Add(QznField(9, 0, 0, 1, 1, "  ")));
    ASSERT_EQ(p->FieldCount(), 2);
    TKPField *a = p->Fields(0);
    EXPECT_EQ(a->FieldName(), "Amount");
    EXPECT_EQ(a->Tag(), 6);
    EXPECT_EQ(a->Format(), kpFloat);
    EXPECT_EQ(a->CheckIndex(), 3);
    EXPECT_EQ(a->TabOrder(), 5);
    EXPECT_EQ(a->Maxlength(), 0); // 255 means no limit
    EXPECT_EQ(a->HelpContext(), 77);
    EXPECT_TRUE(a->Active());
    EXPECT_TRUE(a->Autosize());
    EXPECT_EQ(a->Alignment(), kpRight);
    TKPField *b = p->Fields(1);
    EXPECT_FALSE(b->Active());
    EXPECT_EQ(b->Maxlength(), 12);
    EXPECT_EQ(b->FontName(), "Tahoma");
    EXPECT_EQ(b->FontStyle(), 1 << fsUnderline);
    EXPECT_EQ(b->FontHeight(), -12);
    EXPECT_EQ(b->FontColor(), 0x123456);
    EXPECT_EQ(b->Alignment(), kpJustified);
    // After the import, the field template uses Courier New at size 11.
    EXPECT_EQ(e.Form()->DefaultField()->FontName(), "Courier New");
    EXPECT_EQ(e.Form()->DefaultField()->FontSize(), 11);

    // A record that names no font keeps the Courier New of the template.
    QznRecord plain = QznField(1, 0, 0, 1, 1, "Plain");
    plain.Short(30, "");
    QznRecord text = QznText(2, 0, 0, 1, 1, "t");
    text.Short(30, "");
    TKPEngine e2;
    TKPPage *p2 = Import(e2, QznFile().Add(plain).Add(text));
    EXPECT_EQ(p2->Fields(0)->FontName(), "Courier New");
    // The text with no font name takes the text template's font, not Courier New.
    EXPECT_EQ(p2->Texts(0)->FontName(), e2.Form()->DefaultText()->FontName());
}

TEST(QznImport, FormatCodes) {
    // Codes with no format of their own (9, 21 and 255 here) fall back to kpText, and several
    // codes share kpFloat, kpPercent or kpDate.
    std::pair<int, TkpFieldformat> codes[] = {
        {0, kpText},      {1, kpFloat},     {2, kpInteger}, {3, kpFloat}, {4, kpPercent},
        {5, kpPercent},   {6, kpDate},      {7, kpDate},    {8, kpDate},  {9, kpText},
        {18, kpCheckbox}, {19, kpCombobox}, {20, kpMemo},   {21, kpText}, {255, kpText}};
    QznFile file;
    // Each field is named F plus its code, so no two names clash.
    for (auto [code, fmt] : codes)
        file.Add(QznField(0, 0, 0, 1, 1, "F" + std::to_string(code), code));
    TKPEngine e;
    TKPPage *p = Import(e, file);
    ASSERT_EQ(p->FieldCount(), static_cast<int>(std::size(codes)));
    for (size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(p->Fields(static_cast<int>(i))->Format(), codes[i].second) << codes[i].first;
}

TEST(QznImport, AFieldNameClashEndsOnlyThatField) {
    // The clash ends only this field: no exception reaches the caller even though the engine wants
    // them, and the following text is still imported.
    QznRecord dup = QznField(2, 30, 40, 5, 5, "Name");
    dup.I16(114, 255).I32(116, 9);
    TKPEngine e;
    ASSERT_TRUE(e.WantExceptions());
    TKPPage *p = Import(e, QznFile()
                               .Add(QznField(1, 0, 0, 1, 1, "Name"))
                               .Add(dup)
                               .Add(QznText(3, 0, 0, 1, 1, "after")));
    ASSERT_EQ(p->FieldCount(), 2);
    TKPField *second = p->Fields(1);
    EXPECT_NE(second->FieldName(), "Name");
    EXPECT_EQ(second->Left(), 30); // values set before the name stay
    EXPECT_EQ(second->HelpContext(), 9);
    EXPECT_EQ(second->Maxlength(), 255); // the step after the name never ran
    EXPECT_EQ(p->TextCount(), 1);
}

TEST(QznImport, AFieldNamedAsTheAutomaticNameKeepsItAndTheWholeRecord) {
    // Each field is created with the next automatic name first: a record that names the
    // field exactly that (in any letter case) is no clash.
    QznRecord first = QznField(1, 0, 0, 1, 1, "Field1");
    // Max length 255 on these records shows whether the step after the name ran, since it becomes
    // 0 when it did.
    first.I16(114, 255).I32(116, 4);
    QznRecord second = QznField(2, 0, 20, 1, 1, "FIELD2");
    second.I16(114, 255);
    TKPEngine e;
    ASSERT_TRUE(e.WantExceptions());
    TKPPage *p =
        Import(e, QznFile().Add(first).Add(second).Add(QznField(3, 0, 40, 1, 1, "field1")));
    ASSERT_EQ(p->FieldCount(), 3);
    EXPECT_EQ(p->Fields(0)->FieldName(), "Field1");
    EXPECT_EQ(p->Fields(0)->Maxlength(), 0); // the rule after the name ran
    EXPECT_EQ(p->Fields(0)->HelpContext(), 4);
    EXPECT_EQ(p->Fields(1)->FieldName(), "FIELD2");
    EXPECT_EQ(p->Fields(1)->Maxlength(), 0);
    // A name another field holds still clashes: the third keeps its automatic name.
    EXPECT_NE(p->Fields(2)->FieldName(), "field1");
}

TEST(QznImport, PicturesAndBarcodesLoadTheirImages) {
    std::string bmp = TinyBmp(), emf = EmfPicture();
    // A placeable Windows metafile used as barcode picture data.
    std::string wmf = WmfBuilder().Placeable(0, 0, 10, 10, 96).Rec(0x041B, {10, 10, 0, 0}).Build();
    TKPEngine e;
    // Record type 70 makes a logo and type 80 a barcode. Picture kind 2 loads a bitmap and kind 1
    // a metafile, while kind 7 or a data length of 0 or -5 leaves the picture empty.
    TKPPage *p = Import(e, QznFile()
                               .Add(QznImage(70, 1, 2, bmp))
                               .Add(QznImage(70, 2, 1, emf))
                               .Add(QznImage(80, 3, 1, wmf))
                               .Add(QznImage(70, 4, 7, bmp))
                               .Add(QznImage(70, 5, 2, bmp, 0))
                               .Add(QznImage(70, 6, 2, bmp, -5)));
    ASSERT_EQ(p->LogoCount(), 6);
    EXPECT_EQ(p->Logos(0)->Tag(), 1);
    EXPECT_EQ(p->Logos(0)->BoundsRect(), (TRect{5, 6, 75, 86}));
    EXPECT_EQ(p->Logos(0)->Picture()->GraphicClass(), "TBitmap");
    EXPECT_EQ(p->Logos(0)->Picture()->Data(), bmp);
    EXPECT_EQ(p->Logos(1)->Picture()->GraphicClass(), "TMetafile");
    EXPECT_EQ(p->Logos(1)->Picture()->Data(), emf);
    auto *bar = dynamic_cast<TKPBarCode *>(p->Logos(2));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Tag(), 3);
    EXPECT_EQ(bar->Picture()->GraphicClass(), "TMetafile");
    EXPECT_EQ(bar->Picture()->Data(), wmf);
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(p->Logos(i)->Picture()->Empty()) << i;
}

TEST(QznImport, AnImageThatCannotBeReadEndsTheImport) {
    // A bitmap with its first two bytes replaced, so it no longer starts like a BMP file.
    std::string notBmp = "XX" + TinyBmp().substr(2);
    struct Case {
        const char *what;
        QznRecord rec;
    } cases[] = {
        {"bitmap without signature", QznImage(70, 1, 2, notBmp)},
        {"metafile of garbage", QznImage(70, 1, 1, std::string(40, '\x07'))},
        {"length past the record", QznImage(80, 1, 2, TinyBmp(), 1000)},
        {"huge length", QznImage(70, 1, 2, TinyBmp(), 0x7FFFFFFF)},
    };
    // Each case raises EKPConvertError after the "before" text and the logo object exist, and the
    // "after" text is never read.
    for (const Case &c : cases) {
        TKPEngine e;
        QznFile f;
        f.Add(QznText(1, 0, 0, 1, 1, "before")).Add(c.rec).Add(QznText(2, 0, 0, 1, 1, "after"));
        EXPECT_THROW(ImportQzn(e, f.Data()), EKPConvertError) << c.what;
        TKPPage *p = e.Pages(0);
        EXPECT_EQ(p->TextCount(), 1) << c.what;
        EXPECT_EQ(p->LogoCount(), 1) << c.what; // created before its image was read
        // A logo stays empty; a barcode keeps the bitmap its generator made.
        std::string fresh;
        // A barcode from a fresh engine supplies the bitmap a new barcode starts with, for
        // comparison.
        if (p->Logos(0)->Is<TKPBarCode>())
            fresh = TKPEngine().Pages(0)->AddBarCode()->Picture()->Data();
        EXPECT_EQ(p->Logos(0)->Picture()->Data(), fresh) << c.what;
    }
}

TEST(QznImport, BrokenRecordsEndTheImportAndKeepWhatCameBefore) {
    QznRecord before = QznText(1, 0, 0, 1, 1, "before");
    QznRecord after = QznText(2, 0, 0, 1, 1, "after");
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"length 0", QznRecord(20, 48).Length(0).Data()},
        {"negative length", QznRecord(20, 48).Length(-48).Data()},
        {"length past the end", QznRecord(99, 48).Length(100000).Data()},
        {"huge length", QznRecord(99, 48).Length(0x7FFFFFFF).Data()},
        {"rectangle too short for its fields", QznRecord(20, 30).Data()},
        {"line too short", QznRecord(30, 37).Data()},
        {"ellipse too short", QznRecord(40, 38).Data()},
        {"field too short", QznRecord(60, 122).Short(66, "F").Data()},
        {"text running past its record",
         QznText(5, 0, 0, 1, 1, "abc").Short(79, "abc", 200).Data()},
        {"picture too short", QznRecord(70, 40).Data()},
        {"truncated record header", std::string("\0\0\0\0\0\0\0\0\x14\0\0", 11)},
    };
    // Each broken record ends the import without an exception, keeping only the text before it.
    // The cases cover lengths of 0, negative, past the data or huge, records shorter than their
    // type's fields, a text string running past its record, and a cut record header.
    for (const Case &c : cases) {
        TKPEngine e;
        QznFile f;
        f.Add(before).Raw(c.bytes).Add(after);
        ImportQzn(e, f.Data());
        TKPPage *p = e.Pages(0);
        EXPECT_EQ(p->ObjectCount(), 1) << c.what;
        EXPECT_EQ(p->TextCount(), 1) << c.what;
    }
}

TEST(QznImport, UnknownRecordsAreSkippedAndOddHeaderLengthsAreSafe) {
    TKPEngine e;
    // Type 33 is unknown: its 20 bytes are skipped and the text after it is imported.
    QznRecord unknown(33, 20);
    TKPPage *p = Import(e, QznFile().Add(unknown).Add(QznText(1, 0, 0, 1, 1, "x")));
    EXPECT_EQ(p->ObjectCount(), 1);

    // A header length of -1, 0, past the data or huge makes the import read no record and raise no
    // error.
    for (int64_t header : {-1LL, 0LL, 100000LL, 0x7FFFFFFFLL}) {
        TKPEngine e2;
        QznFile f;
        f.Add(QznText(1, 0, 0, 1, 1, "x")).HeaderLength(header);
        EXPECT_NO_THROW(ImportQzn(e2, f.Data())) << header;
        EXPECT_EQ(e2.Pages(0)->ObjectCount(), 0) << header;
    }
}

// Through LoadFormFile, the upper-case .QZN extension selects the QZN import. A new form is made
// first, so the existing line is gone, and paper 2 with orientation 1 gives A3 landscape.
TEST(QznImport, OpensThroughTheLoadDispatch) {
    char tmpl[] = "/tmp/pressel-qzn-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/old.QZN";
    WriteFileAtomic(path, QznFile(2, 1).Add(QznField(1, 8, 9, 10, 11, "Total")).Data());
    TKPEngine e;
    e.Pages(0)->AddLine();
    EXPECT_EQ(LoadFormFile(e, path), 0);
    ASSERT_EQ(e.PageCount(), 1); // a new form first
    EXPECT_EQ(e.Pages(0)->PaperSize(), kpA3);
    EXPECT_EQ(e.Pages(0)->Orientation(), kpLandscape);
    ASSERT_EQ(e.Pages(0)->FieldCount(), 1);
    EXPECT_EQ(e.Pages(0)->Fields(0)->FieldName(), "Total");

    // Version 5 is refused, and the page has no objects after the refused load.
    WriteFileAtomic(path, QznFile(3, 0, 5).Data());
    EXPECT_THROW(LoadFormFile(e, path), EKPConvertError);
    EXPECT_EQ(e.Pages(0)->ObjectCount(), 0);
    std::system(("rm -rf " + dir).c_str());
}
