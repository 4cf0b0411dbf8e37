/*
 * Tests the document model behind the engine. This covers the form's template children and pages,
 * the update bracket that drives OnChange, paper geometry, and rescaling when PixelsPerInch
 * changes. It also covers font size against font height, line bounds, and new objects taking their
 * values from templates. Field naming, clashes and tab-order navigation are checked, as are child
 * ordering and sorting, property access by name, buffers and clipboard, and barcode bitmaps that
 * survive saving and regenerate on change. Tests that change the locale save it first and restore
 * it afterwards.
 */
#include "base/Errors.h"
#include "base/IntMath.h"
#include "korvanstream/ComponentStream.h"
#include "korvanstream/MemoryStream.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Papers.h"
#include "text/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace pressel;

TEST(Engine, NewEngineHasTemplatesThenOnePage) {
    TKPEngine e;
    // Seven templates come before the single page, in a fixed class order.
    ASSERT_EQ(e.Form()->ChildCount(), 8);
    const char *names[] = {"TKPDefaultLine",    "TKPDefaultFrame",  "TKPDefaultLogo",
                           "TKPDefaultBarCode", "TKPDefaultButton", "TKPDefaultText",
                           "TKPDefaultField",   "TKPPage"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.Form()->Child(i)->ClassName(), names[i]);
    EXPECT_EQ(e.PageCount(), 1);
    EXPECT_EQ(e.FieldCount(), 0);
    EXPECT_EQ(e.Pages(0)->PageName(), "Page 1");
    EXPECT_EQ(e.Version(), "6.1.1");
    e.SetVersion("x");
    // SetVersion has no effect, and Version keeps its built-in value.
    EXPECT_EQ(e.Version(), "6.1.1");
}

TEST(Engine, AddPageNamesAnUntitledFirstPage) {
    TKPEngine e;
    e.Pages(0)->SetPageName("Untitled Page");
    TKPPage *p = e.AddPage();
    // The new page is named by its position. Adding it also renames a first page left as "Untitled
    // Page" to "Page 1".
    EXPECT_EQ(p->PageName(), "Page 2");
    EXPECT_EQ(e.Pages(0)->PageName(), "Page 1");
    try {
        e.Pages(2);
        FAIL();
    } catch (const EKorvanError &err) {
        EXPECT_STREQ(err.what(), "Index out of bounds: .TKPPage (2)");
    }
}

// OnChange fires once on BeginUpdate and once on EndUpdate, not for each change inside the
// bracket. An empty bracket still reports at its end. Outside a bracket, each change reports.
TEST(Engine, UpdateBracketReportsOnceAtEachEnd) {
    TKPEngine e;
    int reports = 0;
    e.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++reports; };
    e.BeginUpdate();
    EXPECT_EQ(reports, 1);
    e.Pages(0)->SetColor(0x123456);
    e.Pages(0)->SetPageName("x");
    e.EndUpdate();
    EXPECT_EQ(reports, 2);
    e.BeginUpdate();
    e.EndUpdate();
    EXPECT_EQ(reports, 3);
    e.Pages(0)->AddText()->SetLeft(5);
    EXPECT_GT(reports, 3);
}

TEST(Engine, FindsFieldsWithoutRegardToCase) {
    TKPEngine e;
    TKPField *f = e.Pages(0)->AddField();
    EXPECT_EQ(e.FindField("FIELD1"), f);
    EXPECT_EQ(e.Fields(0), f);
    // Fields returns nullptr past the end, while FieldByName throws EKPError and Pages throws
    // EKorvanError.
    EXPECT_EQ(e.Fields(1), nullptr);
    try {
        e.FieldByName("X");
        FAIL();
    } catch (const EKPError &err) {
        EXPECT_STREQ(err.what(), "Field \"X\" was not found");
    }
}

// A show handler that sets no page number leaves the first page chosen.
TEST(Engine, PreviewPageHandlerWithoutAnswerShowsTheFirstPage) {
    TKPEngine e;
    e.AddPage();
    e.OnPreviewPageShow = [](TKPEngine *, int, int &) {};
    EXPECT_EQ(e.PreviewPage(1), e.Pages(0));
    e.OnPreviewPageCount = [](TKPEngine *, int &n) { n = 5; };
    EXPECT_EQ(e.PreviewPageCount(), 5);
}

// The engine writes its form as an extra property of its own component record. Reading that
// property back into e2 through ReadExtra must rebuild the page content.
TEST(Engine, FormDataRoundTripsThroughTheEngineComponent) {
    TKPEngine e;
    e.Pages(0)->AddText()->SetText("inside");
    e.SetPrintJob("job");
    TMemoryStream m;
    TComponentWriter w(m);
    w.WriteSignature();
    w.WriteComponent(&e);

    TKPEngine e2;
    TComponentReader r(m);
    m.Seek(4);
    // The engine is no document node: read its properties as a component would.
    m.ReadView(1 + m.Data()[4]); // class name
    // Reading one byte covers the name only when that name is empty.
    m.ReadView(1);               // name
    // A zero byte ends the property list. Each property that ReadExtra does not take is skipped by
    // value.
    while (m.PeekByte() != 0) {
        std::string name = r.ReadShortStr();
        if (!e2.ReadExtra(name, r))
            r.SkipValue();
    }
    EXPECT_EQ(e2.Pages(0)->Texts(0)->Text(), "inside");
}

TEST(Paper, TableLookupsAndPageGeometry) {
    const TStdPapers &t = PaperTable();
    EXPECT_EQ(t.FindPaper(11.69, 8.3), kpA4);
    EXPECT_EQ(t.FindPaper(11.0, 9.3), kpLetter);
    // Sizes that match no table entry give kpCustomPaper.
    EXPECT_EQ(t.FindPaper(11.3, 8.5), kpCustomPaper);
    EXPECT_EQ(t.PaperAt(39), kpLetter);
    // Indices outside the table fall back to kpLetter.
    EXPECT_EQ(t.PaperAt(-1), kpLetter);
    // These are the Windows DMPAPER codes: 9 for A4 and 256 for a user-defined size.
    EXPECT_EQ(t.WindowsPaperCode(kpCustomPaper), 256);
    EXPECT_EQ(t.WindowsPaperCode(kpA4), 9);
    EXPECT_EQ(t.PaperNames().back(), "Customer Paper");

    TKPEngine e;
    TKPPage *p = e.Pages(0);
    // Letter at 96 pixels per inch is 8.5 x 11 inches, or 816 x 1056. Landscape swaps the two.
    EXPECT_EQ(p->Width(), 816);
    p->SetOrientation(kpLandscape);
    EXPECT_EQ(p->Width(), 1056);
    EXPECT_EQ(p->Height(), 816);
    p->SetOrientation(kpPortrait);
    p->SetPaperSize(kpA4);
    // A4 comes to about 793.7 x 1122.5 pixels, and the fractions are dropped.
    EXPECT_EQ(p->Width(), 793);
    EXPECT_EQ(p->Height(), 1122);
    p->SetWidth(500);
    EXPECT_EQ(p->Width(), 793);
    p->SetPaperSize(kpCustomPaper);
    p->SetWidth(600);
    p->SetHeight(400);
    p->SetOrientation(kpLandscape);
    EXPECT_EQ(p->Width(), 600);
    EXPECT_EQ(p->Height(), 400);

    // A page outside any engine is named "Untitled Page" and defaults to portrait letter size at
    // 96.
    TKPPage loose;
    EXPECT_EQ(loose.PageName(), "Untitled Page");
    EXPECT_EQ(loose.Width(), 816);
    EXPECT_EQ(loose.Height(), 1056);
}

TEST(Form, PixelsPerInchRescalesEverything) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPText *t = p->AddText();
    t->SetLeft(50);
    t->SetTop(33);
    TKPFrame *fr = p->AddFrame();
    fr->SetCorner(7);
    TKPButton *b = p->AddButton();
    // Positions and sizes scale by new/old resolution. From 96 to 192 everything doubles: page
    // width 816 to 1632, Left 50 to 100, Corner 7 to 14, and the default frame width 100 to 200.
    e.Form()->SetPixelsPerInch(192);
    EXPECT_EQ(p->Width(), 1632);
    EXPECT_EQ(t->Left(), 100);
    EXPECT_EQ(t->FontHeight(), -22);
    EXPECT_EQ(fr->Corner(), 14);
    EXPECT_EQ(fr->Width(), 200);
    EXPECT_EQ(b->FontHeight(), -11);
    e.Form()->SetPixelsPerInch(96);
    EXPECT_EQ(t->Left(), 50);
    e.Form()->SetPixelsPerInch(100);
    // 50 * 100 / 96 = 52.08, which comes out as 52.
    EXPECT_EQ(t->Left(), 52);
    // Zero is rejected, and the resolution stays at 100.
    e.Form()->SetPixelsPerInch(0);
    EXPECT_EQ(e.Form()->PixelsPerInch(), 100);

    // Read from a file, the resolution is taken as it is.
    TKPEngine e2;
    e2.Form()->SetPixelsPerInch(300);
    e2.Pages(0)->AddText()->SetLeft(40);
    TMemoryStream m;
    e2.Form()->SaveToStream(m);
    TKPEngine e3;
    // Loading takes the stored resolution and coordinates as they are, with no rescaling to 96.
    e3.Form()->LoadFromStream(m);
    EXPECT_EQ(e3.Form()->PixelsPerInch(), 300);
    EXPECT_EQ(e3.Pages(0)->Texts(0)->Left(), 40);
}

TEST(Object, FontSizeFollowsTheFormResolution) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    EXPECT_EQ(t->FontSize(), 8);
    t->SetFontSize(10);
    // The height is minus the point size converted to pixels: -(10 * 96 / 72) = -13.33, which
    // rounds to -13.
    EXPECT_EQ(t->FontHeight(), -13);
    TKPText loose;
    loose.SetFontHeight(-16);
    // In the other direction, 16 * 72 / 96 = 12.
    EXPECT_EQ(loose.FontSize(), 12);
    // MulDiv rounds halves away from zero, so -2.5 becomes -3 and 2.5 becomes 3.
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    // Heights a hostile file can hold: no overflow, the platform's -1 for unrepresentable sizes.
    EXPECT_EQ(MulDiv(INT32_MAX, 600, 72), -1);
    EXPECT_EQ(MulDiv(INT32_MIN, 1, 1), INT32_MIN);
    loose.SetFontHeight(INT32_MIN);
    // 2147483648 * 72 / 96 = 1610612736 exactly, so INT32_MIN turns into a positive size without
    // overflow.
    EXPECT_EQ(loose.FontSize(), 1610612736);
    t->SetFontSize(INT32_MAX);
    // MulDiv(INT32_MAX, 96, 72) cannot be represented and gives -1, so the negated height is 1.
    EXPECT_EQ(t->FontHeight(), 1);
    e.Form()->SetPixelsPerInch(72);
    t->SetFontHeight(INT32_MIN);
    // At 72 pixels per inch the size would be -INT32_MIN, which int cannot hold, so INT32_MAX is
    // returned.
    EXPECT_EQ(t->FontSize(), INT32_MAX);
}

TEST(Object, LineBounds) {
    TKPEngine e;
    TKPLine *l = e.Pages(0)->AddLine();
    // A new line spans (0,0) to (100,100). SetLeft moves both ends, giving X1 50 and X2 150.
    EXPECT_EQ(l->BoundsRect(), (TRect{0, 0, 100, 100}));
    l->SetLeft(50);
    EXPECT_EQ(l->X1(), 50);
    EXPECT_EQ(l->X2(), 150);
    l->SetX1(100);
    l->SetX2(0);
    // With X1 to the right of X2, Left and Width still describe the normalised box.
    EXPECT_EQ(l->Left(), 0);
    EXPECT_EQ(l->Width(), 100);
    l->SetWidth(30);
    // SetWidth keeps Left at 0 and moves the right end, which is X1, to 30.
    EXPECT_EQ(l->X1(), 30);
    l->SetTop(10);
    l->SetHeight(5);
    EXPECT_EQ(l->Y1(), 10);
    EXPECT_EQ(l->Y2(), 15);
}

TEST(Object, NewObjectsStartFromTheirTemplates) {
    TKPEngine e;
    e.Form()->DefaultText()->SetFontName("SimSun");
    e.Form()->DefaultBarCode()->SetText("999");
    e.Form()->DefaultBarCode()->SetAutosize(false);
    TKPText *t = e.Pages(0)->AddText();
    EXPECT_EQ(t->FontName(), "SimSun");
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    // Text and Autosize are set after the template copy, so the template's "999" and false do not
    // reach new barcodes.
    EXPECT_EQ(b->Text(), "1234567890"); // fixed after the template copy
    EXPECT_TRUE(b->Autosize());
    EXPECT_FLOAT_EQ(b->BarWidthMM(), 0.2f);
    EXPECT_EQ(b->Style(), bsCode39);
    TKPButton *bt = e.Pages(0)->AddButton();
    // A new button does not print and has a font style of 1.
    EXPECT_FALSE(bt->Prints());
    EXPECT_EQ(bt->FontStyle(), 1);
}

TEST(Field, NamesTabOrderAndNameClashes) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *a = p->AddField();
    TKPField *b = p->AddField();
    EXPECT_EQ(a->FieldName(), "Field1");
    EXPECT_EQ(b->FieldName(), "Field2");
    EXPECT_EQ(b->TabOrder(), 1);
    a->SetFieldNameRaw("Field7");
    b->SetFieldNameRaw("F2ield1");
    EXPECT_EQ(e.Form()->NextFieldName(), "Field22");
    b->SetFieldNameRaw("Field3");
    EXPECT_EQ(e.Form()->NextFieldName(), "Field8");
    try {
        // Name clashes are found without regard to case. The failed rename throws EKPError and
        // keeps the old name.
        a->SetFieldName("FIELD7");
        FAIL();
    } catch (const EKPError &err) {
        EXPECT_STREQ(err.what(), "Fieldname already used: FIELD7");
    }
    EXPECT_EQ(a->FieldName(), "Field7");
    // With WantExceptions off, SetFieldName accepts the clashing name without throwing.
    e.SetWantExceptions(false);
    a->SetFieldName("Field3");
    EXPECT_EQ(a->FieldName(), "Field3");
}

// NextField returns the active field with the smallest tab order above the given one, wrapping to
// the smallest. PriorField returns the largest below, wrapping to the largest. The inactive field
// with order 1 is skipped, and the field with order -1 is never picked, even when wrapping. A
// negative start gives nullptr.
TEST(Field, TabOrderNavigationWrapsAndSkips) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *f[4];
    int orders[] = {2, 0, 5, -1};
    for (int i = 0; i < 4; ++i) {
        f[i] = p->AddField();
        f[i]->SetActive(true);
        f[i]->SetTabOrderRaw(orders[i]);
    }
    TKPField *inactive = p->AddField();
    inactive->SetTabOrderRaw(1);
    EXPECT_EQ(p->NextField(0), f[0]);
    EXPECT_EQ(p->NextField(2), f[2]);
    EXPECT_EQ(p->NextField(5), f[1]);  // wraps to the smallest
    EXPECT_EQ(p->PriorField(0), f[2]); // wraps to the largest
    EXPECT_EQ(p->PriorField(5), f[0]);
    EXPECT_EQ(p->NextField(-1), nullptr);
}

TEST(Field, FormatSetterSideEffects) {
    TLocaleSettings saved = TLocaleSettings::Current();
    TLocaleSettings::Current().DecimalSeparator = ',';
    TLocaleSettings::Current().ShortDateFormat = "M/d/yyyy";
    TKPEngine e;
    TKPField *f = e.Pages(0)->AddField();
    f->SetFormat(kpFloat);
    // The float display format stays "#.00" whatever the locale's decimal separator is.
    EXPECT_EQ(f->DisplayFormat(), "#.00"); // "." marks the place of the locale separator
    f->SetFormat(kpDate);
    // The date format and edit mask come from ShortDateFormat when the format is set. Day and
    // month widen to two digits, and the locale's separator is kept: "M/d/yyyy" gives "mm/dd/yyyy"
    // with the mask "99/99/9999;; ".
    EXPECT_EQ(f->DisplayFormat(), "mm/dd/yyyy");
    EXPECT_EQ(f->EditMask(), "99/99/9999;; ");
    TLocaleSettings::Current().ShortDateFormat = "dd.MM.yyyy";
    f->SetFormat(kpDate);
    EXPECT_EQ(f->DisplayFormat(), "dd.mm.yyyy");
    EXPECT_EQ(f->EditMask(), "99.99.9999;; ");
    f->SetFormat(kpCheckbox);
    EXPECT_EQ(f->DisplayFormat(), "");
    EXPECT_EQ(f->EditMask(), "");
    // Switching to kpCheckbox clears the display format and mask, and sets a 2-pixel solid pen.
    EXPECT_EQ(f->PenWidth(), 2);
    EXPECT_EQ(f->PenStyle(), psSolid);
    TLocaleSettings::Current() = saved;

    // Read from a file, a check box keeps its stored pen width.
    f->SetPenWidth(5);
    TMemoryStream m;
    e.Form()->SaveToStream(m);
    TKPEngine e2;
    e2.Form()->LoadFromStream(m);
    EXPECT_EQ(e2.Pages(0)->Fields(0)->PenWidth(), 5);
}

// The form keeps only a form of the password that does not contain its text, in memory and in the
// stream. The check ignores case and still works after a reload.
TEST(Form, PasswordIsStoredHashedAndCheckedIgnoringCase) {
    TKPEngine e;
    e.Form()->SetPassword("Secret");
    EXPECT_EQ(e.Form()->Password().find("Secret"), std::string::npos);
    EXPECT_TRUE(e.Form()->CheckPassword("sECRET"));
    EXPECT_FALSE(e.Form()->CheckPassword("other"));
    TMemoryStream m;
    e.Form()->SaveToStream(m);
    EXPECT_EQ(m.Data().find("Secret"), std::string::npos);
    TKPEngine e2;
    e2.Form()->LoadFromStream(m);
    EXPECT_TRUE(e2.Form()->CheckPassword("secret"));
}

TEST(Tree, ChildOrderingAndSorting) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPText *t = p->AddText();
    TKPFrame *fr = p->AddFrame();
    TKPLine *l = p->AddLine();
    // t at index 0 swaps with the child at index 2, giving l, fr, t.
    p->ExchangeChild(t, 2);
    EXPECT_EQ(p->Child(0), l);
    EXPECT_EQ(p->Child(1), fr);
    EXPECT_EQ(p->Child(2), t);
    p->MoveToFirst(t);
    EXPECT_EQ(p->Child(0), t);
    p->MoveToLast(t);
    EXPECT_EQ(p->Child(2), t);
    // An index past the end leaves t in the last place.
    t->SetIndex(99);
    EXPECT_EQ(p->Child(2), t);

    p->SortChildren(); // no handler: unchanged
    EXPECT_EQ(p->Child(0), l);
    // The handler swaps when a lies left of b, so sorting orders children by decreasing Left: t at
    // 30, fr at 20, l at 10.
    p->OnCompareItems = [](TKorvanStream *, TKorvanStream *a, TKorvanStream *b, bool &swap) {
        swap = static_cast<TKPObject *>(a)->Left() < static_cast<TKPObject *>(b)->Left();
    };
    t->SetLeft(30);
    fr->SetLeft(20);
    l->SetLeft(10);
    p->SortChildren();
    EXPECT_EQ(p->Child(0), t);
    EXPECT_EQ(p->Child(2), l);
    // Sorting by class name gives TKPFrame, TKPLine, TKPText.
    p->SortByClassName();
    EXPECT_EQ(p->Child(0), fr);
    EXPECT_EQ(p->Child(1), l);

    // CountOf counts instances of subclasses as well, so all three objects count as TKPObject.
    EXPECT_EQ(p->CountOf(TKPObject::StaticClass()), 3);
    EXPECT_THROW(p->AddChild(nullptr), EKorvanError);
    EXPECT_THROW(p->AddNewChildByName("TNope"), EKorvanError);
    EXPECT_EQ(p->AddNewChildByName("TKPText")->ClassName(), "TKPText");
}

TEST(Tree, PropertyListAndByNameAccess) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->BuildPropList();
    // The built list leaves out Tag and OnCompareItems, and starts with ShowName.
    for (int i = 0; i < t->PropCount(); ++i) {
        EXPECT_NE(t->PropInfo(i).Name, "Tag");
        EXPECT_NE(t->PropInfo(i).Name, "OnCompareItems");
    }
    EXPECT_EQ(t->PropInfo(0).Name, "ShowName");
    EXPECT_THROW(t->PropInfo(t->PropCount()), EKorvanError);
    EXPECT_EQ(t->GetStrByName("Text"), "Text");
    // Lookup by name is case-sensitive: "text" finds nothing and returns "".
    EXPECT_EQ(t->GetStrByName("text"), "");
    t->SetOrdByName("Angle", 45);
    EXPECT_EQ(t->Angle(), 45);
    EXPECT_EQ(t->GetOrdByName("FontSize"), 8);
    t->SetStrByName("FontName", "Courier New");
    EXPECT_EQ(t->FontName(), "Courier New");
    // ResetProperties goes back to class defaults, not to the template, so Text becomes "" rather
    // than the template's "Text".
    t->ResetProperties();
    EXPECT_EQ(t->Text(), "");
    EXPECT_EQ(t->Angle(), 0);
}

TEST(Tree, AssignBuffersAndClipboard) {
    TKPEngine e;
    TKPText *src = e.Pages(0)->AddText();
    src->SetText("copy me");
    TKPField *dst = e.Pages(0)->AddField();
    dst->SetData("kept");
    dst->Assign(src); // different classes: shared properties copied, others kept
    EXPECT_EQ(dst->Data(), "kept");

    TKPText *t2 = e.Pages(0)->AddText();
    t2->Assign(src);
    EXPECT_EQ(t2->Text(), "copy me");

    TMemoryStream m;
    src->SaveToStream(m);
    std::string buf(m.Size(), '\0');
    // SaveToBuffer returns the byte count, which equals the stream size.
    EXPECT_EQ(src->SaveToBuffer(buf.data(), static_cast<int>(buf.size())),
              static_cast<int>(m.Size()));
    std::string tiny(m.Size() - 1, 'z');
    // A buffer one byte too small throws, and the buffer is left unchanged.
    EXPECT_THROW(src->SaveToBuffer(tiny.data(), static_cast<int>(tiny.size())), EKorvanError);
    EXPECT_EQ(tiny, std::string(m.Size() - 1, 'z'));
    TKPText t3;
    t3.LoadFromBuffer(buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(t3.Text(), "copy me");

    e.Pages(0)->CopyToClipboard();
    TKPPage pasted;
    pasted.PasteFromClipboard();
    // The clipboard carries all of the page's objects: src, dst and t2.
    EXPECT_EQ(pasted.ObjectCount(), 3);
}

TEST(Object, BarcodesKeepTheirBitmapThroughFilesAndRegenerateOnChange) {
    TKPEngine e;
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    b->SetStyle(bsCode128B);
    b->SetText("ABC-123");
    std::string bmp = b->Picture()->Data();
    ASSERT_FALSE(bmp.empty());
    int width = b->Width();

    TKPEngine e2;
    TStringList l;
    e.Form()->SaveToStrings(l);
    e2.Form()->LoadFromStrings(l);
    TKPBarCode *b2 = static_cast<TKPBarCode *>(e2.Pages(0)->Logos(0));
    EXPECT_EQ(b2->Picture()->Data(), bmp);
    // With autosize, the width is taken from the bitmap stored in the file.
    EXPECT_EQ(b2->Width(), width); // autosize: the bitmap's size
    b2->SetText("ABC-1234");
    EXPECT_NE(b2->Picture()->Data(), bmp);

    // A form file without the bitmap: it is made from the stored settings, not the
    // template's.
    std::string text = e.Form()->SaveToText();
    size_t at = text.find("      Picture.Data = {");
    ASSERT_NE(at, std::string::npos);
    size_t end = text.find("}\r\n", at);
    // end + 3 also removes the closing "}\r\n" of the Picture.Data block.
    text.erase(at, end + 3 - at);
    TKPEngine e3;
    e3.Form()->LoadFromText(text);
    EXPECT_EQ(static_cast<TKPBarCode *>(e3.Pages(0)->Logos(0))->Picture()->Data(), bmp);

    // Without the bitmap and with a text the style cannot encode, nothing is shown: not the
    // template's bitmap of its own text.
    const struct {
        const char *style, *text;
    } bad[] = {{"bsCode128B", "'ABC-123'#214"}, {"bsQRCode", "'ABC-123' + 'x'"}};
    for (const auto &c : bad) {
        SCOPED_TRACE(c.style);
        std::string unencodable = text;
        at = unencodable.find("Style = bsCode128B");
        ASSERT_NE(at, std::string::npos);
        // 18 is the length of "Style = bsCode128B", and 9 below is the length of "'ABC-123'".
        unencodable.replace(at, 18, std::string("Style = ") + c.style);
        at = unencodable.find("'ABC-123'");
        ASSERT_NE(at, std::string::npos);
        unencodable.replace(at, 9, c.text);
        if (std::string(c.style) == "bsQRCode") // beyond a QR Code's 2,953 bytes
            unencodable.replace(unencodable.find("'x'"), 3, "'" + std::string(3000, 'x') + "'");
        TKPEngine e4;
        e4.Form()->LoadFromText(unencodable);
        auto *b4 = static_cast<TKPBarCode *>(e4.Pages(0)->Logos(0));
        EXPECT_TRUE(b4->Picture()->Empty());
        EXPECT_NE(b4->Generator().LastError(), "");
    }
}
