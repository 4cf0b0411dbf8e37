#include "kpdesigner/DesignerRules.h"
#include "PageSet/PageSetup.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

using namespace pressel;

// Text1 and Text3 sit on the first page and Text2 on the second, so numbers 1 to 3 are taken
// across the form and the next text gets Text4; a field gets an empty name, and a barcode is
// counted apart from texts.
TEST(ObjectNaming, SmallestFreeNumberOverAllPages) {
    TKPEngine e;
    TKPPage *p1 = e.Pages(0);
    p1->AddText()->SetShowName("Text1");
    p1->AddText()->SetShowName("Text3");
    TKPPage *p2 = e.AddPage();
    p2->AddText()->SetShowName("Text2");
    TKPText *fresh = p1->AddText();
    EXPECT_EQ(NewObjectName(*e.Form(), *fresh), "Text4");
    TKPBarCode *bar = p2->AddBarCode();
    EXPECT_EQ(NewObjectName(*e.Form(), *bar), "BarCode1");
    EXPECT_EQ(NewObjectName(*e.Form(), *p1->AddField()), "");
    // A barcode named Text5 takes that number from texts too.
    bar->SetShowName("Text4");
    // Once the barcode holds Text4, numbers 1 to 4 are all taken whatever the kind, so the fresh,
    // still unnamed text gets Text5.
    EXPECT_EQ(NewObjectName(*e.Form(), *fresh), "Text5");
}

// With Text1 to Text1000 all in use, the search goes no further than 1000 and gives Text1000 even
// though that name is taken.
TEST(ObjectNaming, StopsAtThousand) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    for (int i = 1; i <= 1000; ++i)
        p->AddText()->SetShowName("Text" + std::to_string(i));
    EXPECT_EQ(NewObjectName(*e.Form(), *p->AddText()), "Text1000");
}

TEST(ObjectNaming, DuplicateAcrossPagesAndKinds) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->SetShowName("Text1");
    TKPBarCode *b = e.AddPage()->AddBarCode();
    b->SetShowName("Code");
    // The text and the barcode are on different pages and of different kinds, yet once both are
    // called Code the name counts as a duplicate.
    EXPECT_FALSE(IsDuplicateName(*e.Form(), *t));
    t->SetShowName("Code");
    EXPECT_TRUE(IsDuplicateName(*e.Form(), *t));
    // The text no longer holds Text1 once it is renamed Code, so number 1 is free again.
    EXPECT_EQ(NewObjectName(*e.Form(), *t), "Text1");
    // Under code page 65001 the message equals the literal as is; under 936 it only matches after
    // ToUtf8, so the message comes back in the system code page. The test leaves 936 set for the
    // process.
    CodePage::SetSystem("65001");
    EXPECT_EQ(DuplicateNameMessage("Code"), "对象名字重复(Code), 请重新命名!");
    CodePage::SetSystem("936");
    EXPECT_EQ(CodePage::System().ToUtf8(DuplicateNameMessage("Code")),
              "对象名字重复(Code), 请重新命名!");
}

TEST(ObjectNaming, PastedObjectsWithTakenNamesAreNamedAnew) {
    TKPEngine e;
    TKPPage *p1 = e.Pages(0);
    p1->AddText()->SetShowName("Text1");
    p1->AddText()->SetShowName("Amount");
    p1->AddBarCode()->SetShowName("BarCode1");
    // What a paste appended: copies of Text1, Amount and BarCode1, a fresh Code name, an
    // unnamed text and a field.
    TKPPage *p2 = e.AddPage();
    TKPText *t1 = p2->AddText(), *amount = p2->AddText(), *unnamed = p2->AddText();
    TKPBarCode *b1 = p2->AddBarCode(), *code = p2->AddBarCode();
    t1->SetShowName("Text1");
    amount->SetShowName("Amount");
    b1->SetShowName("BarCode1");
    code->SetShowName("Code");
    unnamed->SetShowName("");
    TKPField *f = p2->AddField();
    // The field name is kept so the test can show afterwards that renaming leaves fields
    // untouched.
    const std::string fieldName = f->FieldName();
    // Only t1, amount and b1 clash with names on the first page, hence 3. Code is unique and stays
    // as it is, and the unnamed text and the field are not renamed.
    EXPECT_EQ(RenameTakenNames(*e.Form(), {t1, amount, unnamed, b1, code, f}), 3);
    // Each name goes to one object; the first free number counts the pasted ones too.
    EXPECT_EQ(t1->ShowName(), "Text2");
    // A taken name is replaced by a fresh name of the object's kind, not by the old name plus a
    // number. Amount gets Text3 because Text2 has just gone to t1.
    EXPECT_EQ(amount->ShowName(), "Text3");
    EXPECT_EQ(b1->ShowName(), "BarCode2");
    EXPECT_EQ(code->ShowName(), "Code");
    EXPECT_EQ(unnamed->ShowName(), "");
    EXPECT_EQ(f->FieldName(), fieldName);
    EXPECT_EQ(static_cast<TKPText *>(p1->Objects(0))->ShowName(), "Text1");
    // Pasting the same objects again renames them once more.
    EXPECT_EQ(RenameTakenNames(*e.Form(), {t1}), 0);
    TKPText *again = p2->AddText();
    again->SetShowName("Text2");
    // Text1, Text2 and Text3 are held by the first page, t1 and amount, so the clashing copy gets
    // Text4.
    EXPECT_EQ(RenameTakenNames(*e.Form(), {again}), 1);
    EXPECT_EQ(again->ShowName(), "Text4");
}

TEST(WindowCaption, FileNameModifiedMarkAndProgram) {
    // The caption is the file's base name, then an asterisk when modified, then " — Pressel". Both
    // "untitled" and the empty name give the same fixed placeholder, and non-ASCII names pass
    // through unchanged.
    EXPECT_EQ(WindowCaption("/home/u/forms/waybill.kpt", false), "waybill.kpt — Pressel");
    EXPECT_EQ(WindowCaption("/home/u/forms/waybill.kpt", true), "waybill.kpt* — Pressel");
    EXPECT_EQ(WindowCaption("untitled", false), "未命名 — Pressel");
    EXPECT_EQ(WindowCaption("untitled", true), "未命名* — Pressel");
    EXPECT_EQ(WindowCaption("", false), "未命名 — Pressel");
    EXPECT_EQ(WindowCaption("/tmp/运单.kpb", true), "运单.kpb* — Pressel");
}

TEST(Find, FieldsAndTextsOfThePageIgnoringCase) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *amount = p->AddField();
    amount->SetFieldName("Amount1");
    TKPField *other = p->AddField();
    other->SetFieldName("Date");
    TKPText *t = p->AddText();
    t->SetText("Total amount");
    e.AddPage()->AddField()->SetFieldName("Amount2");
    // The match ignores case and looks for the query inside field names and text contents. Results
    // come only from the page given and in the order they were added, so Amount2 on the other page
    // is left out.
    auto found = FindObjects(*p, "AMOUNT");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], amount);
    EXPECT_EQ(found[1], t);
    EXPECT_EQ(FindObjects(*p, "zzz").size(), 0u);
}

TEST(StatusBar, Texts) {
    TKPEngine e;
    TStatusInput in;
    in.FileName = "untitled";
    in.Page = e.Pages(0);
    in.FormPageCount = 1;
    in.SavedSize = 500;
    TStatusTexts t = MakeStatusTexts(in);
    // The panels hold, in order, the file name, object count, selection count, saved size and
    // pointer position.
    EXPECT_EQ(t.Panels[0], "untitled");
    EXPECT_EQ(t.Panels[1], "0 objects");
    EXPECT_EQ(t.Panels[2], "0 selected");
    EXPECT_EQ(t.Panels[3], "0 bytes"); // an empty single page shows no size
    EXPECT_EQ(t.Panels[4], "0.00, 0.00 IN");
    e.Pages(0)->AddText();
    in.Selected = 1;
    t = MakeStatusTexts(in);
    EXPECT_EQ(t.Panels[1], "1 objects");
    EXPECT_EQ(t.Panels[2], "1 selected");
    // The saved size shows only once the page holds an object; with no page the object panel is
    // empty and the size reads 0 bytes.
    EXPECT_EQ(t.Panels[3], "500 bytes");
    in.Page = nullptr;
    EXPECT_EQ(MakeStatusTexts(in).Panels[1], "");
    EXPECT_EQ(MakeStatusTexts(in).Panels[3], "0 bytes");
}

TEST(StatusBar, PositionInEachUnit) {
    struct Case {
        TkpRulerUnits units;
        int ppi, x, y;
        const char *want;
    } cases[] = {
        {kpCentimeters, 96, 378, 0, "10.00, 0.00 CM"},
        {kpCentimeters, 96, 756, -756, "20.00, -20.00 CM"},
        {kpCentimeters, 300, 2362, 118, "20.00, 1.00 CM"},
        {kpMillimeters, 96, 48, 1, "12.7, 0.3 MM"},
        {kpMillimeters, 300, 2362, 0, "200.0, 0.0 MM"},
        {kpInches, 96, 144, 48, "1.50, 0.50 IN"},
        {kpInches, 300, 100, 0, "0.33, 0.00 IN"},
        {kpPixels, 96, -3, 17, "-3, 17 PX"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PositionText(c.units, c.ppi, c.x, c.y), c.want);
}

TEST(FileRules, SaveQuestionPresetAndFilterExtension) {
    // A missing name is asked about as "untitled".
    EXPECT_EQ(SaveChangesQuestion("/home/u/forms/bill.kpb"),
              "Do you want to save changes to \"bill.kpb\"?");
    EXPECT_EQ(SaveChangesQuestion(""), "Do you want to save changes to \"untitled\"?");
    // The preset keeps the folder and cuts the file name at its first dot; dots in folder names
    // are not counted.
    EXPECT_EQ(SaveAsPreset("/home/u/my.forms/bill.v2.kpb"), "/home/u/my.forms/bill");
    EXPECT_EQ(SaveAsPreset("untitled"), "");
    EXPECT_TRUE(IsFormFileName("/a/b.kpt"));
    EXPECT_FALSE(IsFormFileName("/a/b.qzn"));
    // The filter index picks the extension: 1 gives .kpb, 2 gives .kpt, 12 gives .pdf and 13 adds
    // nothing. A name already ending in .kpb is left as is under the .kpt filter, and a dot in a
    // folder is no extension.
    EXPECT_EQ(WithFilterExtension("/d/invoice", kSaveFilter, 2), "/d/invoice.kpt");
    EXPECT_EQ(WithFilterExtension("/d/invoice", kSaveFilter, 12), "/d/invoice.pdf");
    EXPECT_EQ(WithFilterExtension("/d/invoice.kpb", kSaveFilter, 2), "/d/invoice.kpb");
    EXPECT_EQ(WithFilterExtension("/d.x/invoice", kSaveFilter, 1), "/d.x/invoice.kpb");
    EXPECT_EQ(WithFilterExtension("/d/invoice", kSaveFilter, 13), "/d/invoice"); // All Files
}

TEST(DefaultsFile, RoundTripAndBrokenBlocks) {
    TKPEngine a;
    a.Form()->DefaultText()->SetText("Preset");
    a.Form()->DefaultField()->SetFieldName("F");
    TStringList file = SaveDefaultObjects(*a.Form());
    // The saved file opens with the TKPDefaultLine block, and loading it returns 6 blocks read.
    ASSERT_GT(file.Count(), 12);
    EXPECT_NE(file.Lines[0].find("TKPDefaultLine"), std::string::npos);
    TKPEngine b;
    EXPECT_EQ(LoadDefaultObjects(*b.Form(), file), 6);
    EXPECT_EQ(b.Form()->DefaultText()->Text(), "Preset");
    // A broken block is skipped; its object stays as it was; the others are read.
    TStringList broken;
    broken.Lines = {"object TKPDefaultText", "  Text = 'unterminated", "  Bogus = ((", "end"};
    TKPEngine c;
    c.Form()->DefaultText()->SetText("Kept");
    // Nothing is read from the broken block, and the text keeps its earlier value.
    EXPECT_EQ(LoadDefaultObjects(*c.Form(), broken), 0);
    EXPECT_EQ(c.Form()->DefaultText()->Text(), "Kept");
    broken.Lines.insert(broken.Lines.end(), file.Lines.begin(), file.Lines.end());
    // A broken block in front does not stop the good blocks that follow it.
    EXPECT_EQ(LoadDefaultObjects(*c.Form(), broken), 6);
    EXPECT_EQ(c.Form()->DefaultText()->Text(), "Preset");
}

TEST(PageSetup, ShowChangeAndApply) {
    TKPEngine e;
    TKPPage *page = e.Pages(0);
    page->SetPaperSize(kpA4);
    TPageSetup s(PaperTable());
    // Show copies the page's paper and its size in millimetres into the dialog state.
    s.Show(*page);
    EXPECT_EQ(s.Paper, kpA4);
    EXPECT_EQ(s.HeightMm, 297);
    EXPECT_EQ(s.WidthMm, 210);
    EXPECT_TRUE(s.OrientationEnabled);
    s.Orientation = 1;
    // Choosing the custom paper turns orientation off and resets it to 0.
    s.PaperChanged(PaperTable().PaperIndex(kpCustomPaper));
    EXPECT_FALSE(s.OrientationEnabled);
    EXPECT_EQ(s.Orientation, 0);
    // 280 x 216 mm matches Letter when matching is on...
    s.HeightMm = 280;
    s.WidthMm = 216;
    s.Apply(*page);
    // 280 × 216 mm is close enough to Letter for matching to choose it.
    EXPECT_EQ(page->PaperSize(), kpLetter);
    // ...and stays custom, 1058 x 816 pixels, when it is off.
    s.PaperChanged(PaperTable().PaperIndex(kpCustomPaper));
    s.HeightMm = 280;
    s.WidthMm = 216;
    s.MatchStandard = false;
    s.Apply(*page);
    EXPECT_EQ(page->PaperSize(), kpCustomPaper);
    // The size is stored in pixels at 96 per inch: 280 mm / 25.4 × 96 = 1058.3 gives 1058, and 216
    // mm gives 816. Show turns 1058 back into 280 mm.
    EXPECT_EQ(page->Height(), 1058);
    EXPECT_EQ(page->Width(), 816);
    // Showing a custom page gives its size back in millimetres.
    s.Show(*page);
    EXPECT_EQ(s.HeightMm, 280);
    EXPECT_EQ(s.WidthMm, 216);
    // A height far from every paper keeps the custom paper even when the width matches.
    s.MatchStandard = true;
    s.HeightMm = 250;
    s.WidthMm = 216;
    // A width of 216 mm alone does not match a paper; the height must match too.
    s.Apply(*page);
    EXPECT_EQ(page->PaperSize(), kpCustomPaper);
}

TEST(PageSetup, LandscapeIsApplied) {
    TKPEngine e;
    TKPPage *page = e.Pages(0);
    TPageSetup s(PaperTable());
    s.Show(*page);
    s.PaperChanged(PaperTable().PaperIndex(kpA4));
    s.Orientation = 1;
    s.Apply(*page);
    // Landscape is stored on the page and swaps its sides, so the width exceeds the height.
    EXPECT_EQ(page->Orientation(), kpLandscape);
    EXPECT_GT(page->Width(), page->Height());
}

TEST(SkippedItems, CountedListedAndCut) {
    // With no warnings the message is empty.
    EXPECT_EQ(SkippedItemsMessage("a.kpt", {}), "");
    TReadWarnings w = {{3, "unknown class 'TKPWidget', skipped"},
                       {0, "unknown property 'X' of TKPText, skipped"},
                       {9, "unknown value 'Q' for property 'Alignment' of TKPText, skipped"}};
    EXPECT_EQ(SkippedItemsMessage("/f/\xe8\xa1\xa8.kpt", w, 2),
              "3 items of the file could not be read and were skipped:\n"
              "/f/\xe8\xa1\xa8.kpt:3: unknown class 'TKPWidget', skipped\n"
              "/f/\xe8\xa1\xa8.kpt: unknown property 'X' of TKPText, skipped\n"
              "... and 1 more");
}
