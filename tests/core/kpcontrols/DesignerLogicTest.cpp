// The design surface without a screen: selection, layout operations, clipboard, delete,
// the modified test.
#include "DesignerFixture.h"

#include "korvanstream/Errors.h"

#include <functional>

using namespace pressel;
using namespace pressel::test;

// The first three clicks each raise OnClickObject. The fourth click, on a member of a two-object
// selection without Shift, raises none and changes nothing, so the count stays at 3.
TEST_F(DesignerTest, ClickSelectionRules) {
    TKPFrame *a = Frame(10, 10, 20, 20), *b = Frame(50, 50, 20, 20);
    int clicks = 0;
    s.OnClickObject = [&](TKPObject *) { ++clicks; };

    s.DoClickObject(nullptr, false); // empty page area: the page
    EXPECT_TRUE(s.PageSelected());
    s.DoClickObject(a, false);
    s.DoClickObject(b, true);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a, b}));
    s.DoClickObject(a, false); // one of several, no Shift: all stay, no event
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a, b}));
    EXPECT_EQ(clicks, 3);
    s.DoClickObject(nullptr, true); // Shift on empty area keeps the objects
    EXPECT_EQ(s.SelectedObjectCount(), 2);
    s.DoClickObject(a, true); // Shift on a selected object removes it
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{b}));
    // The selection is down to b, so a plain click on a, which is not selected, replaces it.
    s.DoClickObject(a, false);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a}));
}

// The page order is t, f, fr, and selection lists follow it: the tag-7 selection is {t, fr},
// although fr's tag was set first.
TEST_F(DesignerTest, SelectionCommands) {
    TKPText *t = page->AddText();
    TKPField *f = page->AddField();
    TKPFrame *fr = Frame(0, 0, 5, 5);
    fr->SetTag(7);
    t->SetTag(7);
    s.SelectAllFields();
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{f}));
    s.SelectAllText();
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{t}));
    s.SelectByTag(7);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{t, fr}));
    s.InvertSelection();
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{f}));
    // Next and previous step through the page's child order from the single selected object. f is
    // followed by fr. From fr, three steps back give f, then t, then t again, because the first
    // object stays just as the last one does.
    s.SelectNextObject();
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{fr}));
    s.SelectNextObject(); // last stays
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{fr}));
    s.SelectPreviousObject();
    s.SelectPreviousObject();
    s.SelectPreviousObject();
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{t}));
    s.SelectAll();
    EXPECT_EQ(s.SelectedObjectCount(), 3);

    s.ClearSelection();
    s.InvertSelection(); // nothing selected: nothing happens
    EXPECT_TRUE(s.Selection().empty());
    s.SelectPage();
    s.InvertSelection();
    EXPECT_TRUE(s.PageSelected());
    s.SelectForm();
    EXPECT_TRUE(s.FormSelected());
    s.AddToSelection(t); // objects replace a page or form selection
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{t}));
    // Given the class, the selection becomes the form's own default field object, not an object on
    // the page.
    s.SelectDefaultObject(TKPDefaultField::StaticClass());
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{engine.Form()->DefaultField()}));
    s.SetPageIndex(0); // a page change clears the selection
    EXPECT_TRUE(s.Selection().empty());
}

// Every case starts from the same three frames, and first lies at (10, 10)-(30, 30). For right
// edges, a (30 wide) gets left 30 - 30 = 0 and b (15 wide) gets 15. For bottom edges, a's top
// becomes 30 - 20 = 10 and b's becomes 25. Sizes never change; only the aligned edge moves.
TEST_F(DesignerTest, AlignEdgesToTheFirstObject) {
    struct Case {
        void (TKPDesignerLogic::*op)();
        // TRect is left, top, right, bottom, as the first frame's (10, 10, 30, 30) from Frame(10,
        // 10, 20, 20) shows.
        TRect a, b; // expected bounds of the second and third objects
    } cases[] = {
        {&TKPDesignerLogic::AlignLeftEdges, {10, 40, 40, 60}, {10, 80, 25, 85}},
        {&TKPDesignerLogic::AlignRightEdges, {0, 40, 30, 60}, {15, 80, 30, 85}},
        {&TKPDesignerLogic::AlignTopEdges, {50, 10, 80, 30}, {90, 10, 105, 15}},
        {&TKPDesignerLogic::AlignBottomEdges, {50, 10, 80, 30}, {90, 25, 105, 30}},
    };
    for (const auto &c : cases) {
        page->DeleteChildren();
        TKPFrame *first = Frame(10, 10, 20, 20), *a = Frame(50, 40, 30, 20),
                 *b = Frame(90, 80, 15, 5);
        // SelectAll takes the frames in page order, so first is the reference object that the
        // others align to.
        s.SelectAll();
        (s.*c.op)();
        EXPECT_EQ(first->BoundsRect(), (TRect{10, 10, 30, 30}));
        EXPECT_EQ(a->BoundsRect(), c.a);
        EXPECT_EQ(b->BoundsRect(), c.b);
    }
    // One object alone is not aligned.
    page->DeleteChildren();
    TKPFrame *alone = Frame(5, 5, 5, 5);
    s.SelectAll();
    s.AlignRightEdges();
    EXPECT_EQ(alone->Left(), 5);
}

// Each frame is 4 by 4 and placed at (l, l), so one list drives both axes. The outer objects stay
// put and the inner ones get an even step. {0, 7, 10} gives a step of 5. With four frames over a
// span of 10 the step is 4, not 10/3, so the last frame moves from 10 to 12. Two objects are left
// as they are.
TEST_F(DesignerTest, SpacingSpreadsTheLeftEdges) {
    struct Case {
        std::vector<int32_t> lefts, expected;
    } cases[] = {{{0, 7, 10}, {0, 5, 10}},
                 {{0, 3, 5, 10}, {0, 4, 8, 12}},
                 {{10, 0, 7}, {0, 5, 10}},
                 {{0, 1}, {0, 1}}};
    for (const auto &c : cases) {
        page->DeleteChildren();
        std::vector<TKPFrame *> frames;
        for (int32_t l : c.lefts)
            frames.push_back(Frame(l, l, 4, 4));
        s.SelectAll();
        s.SpaceHorizontally();
        s.SpaceVertically();
        std::vector<int32_t> lefts, tops;
        // Positions are read in selection order. {10, 0, 7} expects {0, 5, 10}, so the frame first
        // added at 10 is read last.
        for (TKorvanStream *o : s.Selection()) { // the list is sorted itself
            lefts.push_back(static_cast<TKPObject *>(o)->Left());
            tops.push_back(static_cast<TKPObject *>(o)->Top());
        }
        EXPECT_EQ(lefts, c.expected);
        EXPECT_EQ(tops, c.expected);
    }
}

// The expected values fit a grid point taken toward zero and then rounded to a whole pixel. One
// centimetre is about 37.8 pixels, so 50 is one step (38), 37 is no step (0), and -80 is -2 steps
// (-75.6, so -76). At 200% the millimetre grid is 3.78, so 50 is 13 steps, or 49.1, giving 49.
// Inches and pixels behave the same way with grids of 48 and 50.
TEST_F(DesignerTest, SnapToGridByRulerUnits) {
    struct Case {
        TkpRulerUnits units;
        double zoom;
        int32_t left, snapped;
    } cases[] = {
        {kpInches, 100, 50, 48},
        {kpInches, 100, -5, 0},
        {kpCentimeters, 100, 50, 38},
        {kpCentimeters, 100, 37, 0},
        {kpCentimeters, 100, 756, 756}, // 20 cm is 755.9 pixels: the grid point is 756
        {kpCentimeters, 100, -80, -76},
        {kpPixels, 100, 74, 50},
        {kpPixels, 100, -74, -50},
        // Millimetres: a 5 mm grid (18.9 pixels) at 100%, 1 mm (3.78 pixels) at 200%.
        {kpMillimeters, 100, 56, 38},
        {kpMillimeters, 100, 57, 57},
        {kpMillimeters, 200, 50, 49},
        {kpMillimeters, 200, 53, 53},
        {kpMillimeters, 200, -12, -11},
    };
    for (const auto &c : cases) {
        engine.SetRulerUnits(c.units);
        // The scale is in per cent, so 100 and 200 here are the zooms 1.0 and 2.0 that SetZoom
        // passes on as z * 100.
        s.SetScale(c.zoom);
        page->DeleteChildren();
        TKPFrame *f = Frame(c.left, c.left, 7, 9);
        s.SelectAll();
        s.SnapToGrid();
        EXPECT_EQ(f->Left(), c.snapped) << int(c.units) << " " << c.zoom << " " << c.left;
        EXPECT_EQ(f->Top(), c.snapped);
        EXPECT_EQ(f->Width(), 7);
        // A second snap must leave each result alone. 756 shows why the rounding matters: it is
        // just over 20 steps, so it snaps to 755.9 and rounds back to 756.
        s.SnapToGrid(); // a snapped object stays where it is
        EXPECT_EQ(f->Left(), c.snapped);
    }
}

// The page is 816 by 1056 form pixels. Centring the 16 by 10 frame therefore gives left 400 and
// top 523, and the move by -8 then gives 392.
TEST_F(DesignerTest, PageRelativeOperations) {
    TKPFrame *f = Frame(3, 4, 16, 10);
    TKPLine *l = Line(10, 10, 30, 50);
    s.SelectAll();
    s.CenterHorizontally();
    s.CenterVertically();
    EXPECT_EQ(f->Left(), (816 - 16) / 2);
    EXPECT_EQ(f->Top(), (1056 - 10) / 2);
    s.MoveSelection(-8, 1);
    EXPECT_EQ(f->Left(), 392);
    // A frame changes its width and height. The line's deltas go to its second end, so its spans
    // of 20 and 40 become 21 and 38.
    s.ResizeSelection(1, -2);
    EXPECT_EQ(f->Width(), 17);
    EXPECT_EQ(f->Height(), 8);
    EXPECT_EQ(l->X2() - l->X1(), 21); // a line grows at its second end
    EXPECT_EQ(l->Y2() - l->Y1(), 38);
    s.FillPage();
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 816, 1056}));

    page->DeleteChildren();
    TKPFrame *r = Frame(10, 21, 31, 40);
    r->SetCorner(9);
    TKPText *t = page->AddText();
    t->SetLeft(100);
    t->SetFontSize(10);
    TKPLine *ln = Line(3, 5, 7, 9);
    s.SelectAll();
    // Scaling by 150 per cent drops fractions: top 21 becomes 31.5, then 31; width 31 becomes 46;
    // corner 9 becomes 13; line ends 3, 5, 7, 9 become 4, 7, 10, 13. A text's left and its font
    // size scale too.
    s.ScaleSelection(150);
    EXPECT_EQ(r->BoundsRect(), (TRect{15, 31, 15 + 46, 31 + 60}));
    EXPECT_EQ(r->Corner(), 13);
    EXPECT_EQ(t->Left(), 150);
    EXPECT_EQ(t->FontSize(), 15);
    EXPECT_EQ((std::vector<int32_t>{ln->X1(), ln->Y1(), ln->X2(), ln->Y2()}),
              (std::vector<int32_t>{4, 7, 10, 13}));
}

// The page order starts as a, b, f1, f2, and the selection is b then a. Bringing to front puts b
// then a at the end. Sending to back then gives a, b at the start.
TEST_F(DesignerTest, StackingOrderAndOptimize) {
    TKPFrame *a = Frame(0, 0, 1, 1), *b = Frame(0, 0, 1, 1);
    TKPField *f1 = page->AddField();
    TKPField *f2 = page->AddField();
    s.AddToSelection(b);
    s.AddToSelection(a);
    s.BringToFront();
    EXPECT_EQ(page->Child(2), b);
    EXPECT_EQ(page->Child(3), a);
    s.SendToBack();
    EXPECT_EQ(page->Child(0), a);
    EXPECT_EQ(page->Child(1), b);
    // After the send to back the fields were in the order f1, f2. OptimizeForm puts them first as
    // f2, f1, and the frames follow.
    s.OptimizeForm(); // fields first, in reverse of their former order
    EXPECT_EQ(page->Child(0), f2);
    EXPECT_EQ(page->Child(1), f1);
    EXPECT_EQ(page->Child(2), a);
}

// With the page selected, the object operations and copy find no objects, so f keeps its bounds.
// Index -1 leaves no current page. SelectAll, Undelete and Paste then add and select nothing, and
// the page keeps its single child.
TEST_F(DesignerTest, OperationsWithoutSelectionOrPageDoNothing) {
    TKPFrame *f = Frame(10, 10, 10, 10);
    s.SelectPage();
    s.MoveSelection(5, 5);
    s.FillPage();
    s.ScaleSelection(200);
    s.CopySelection();
    EXPECT_EQ(f->BoundsRect(), (TRect{10, 10, 20, 20}));
    s.SetPageIndex(-1);
    s.SelectAll();
    s.Undelete();
    s.PasteSelection();
    EXPECT_TRUE(s.Selection().empty());
    EXPECT_EQ(page->ChildCount(), 1);
}

// Names clash case-insensitively. A taken name loses its trailing digits and gets the lowest free
// number from 2: Amount, with Amount2 also taken, becomes Amount3; Amount7 becomes Amount2; AMOUNT
// beside amount becomes AMOUNT2. A name made only of digits, and a free name, are kept.
TEST_F(DesignerTest, CopyAndPasteRenamesTakenFieldNames) {
    struct Case {
        std::vector<std::string> existing;
        std::string pasted, expected;
    } cases[] = {{{"Amount", "Amount2"}, "Amount", "Amount3"},
                 {{"Amount7"}, "Amount7", "Amount2"},
                 {{"amount"}, "AMOUNT", "AMOUNT2"},
                 {{"123"}, "123", "123"},
                 {{"Other"}, "Free", "Free"}};
    for (const auto &c : cases) {
        page->DeleteChildren();
        for (const auto &n : c.existing)
            page->AddField()->SetFieldName(n);
        TKPField *src = page->AddField();
        src->SetFieldNameRaw(c.pasted);
        src->SetLeft(33);
        s.ClearSelection();
        s.AddToSelection(src);
        s.CopySelection();
        // The source is released after copying, so the clipboard text alone must carry its name
        // and left position.
        src->Release();
        s.PasteSelection();
        ASSERT_EQ(s.SelectedObjectCount(), 1);
        auto *copy = static_cast<TKPField *>(s.Selection()[0]);
        EXPECT_EQ(copy->FieldName(), c.expected);
        EXPECT_EQ(copy->Left(), 33);
        // The copy gets the last tab order among the page's fields.
        EXPECT_EQ(copy->TabOrder(), page->FieldCount() - 1);
        EXPECT_EQ(copy->Owner(), page);
    }
}

// a is cut together with its brush colour, while the second frame stays on the page.
TEST_F(DesignerTest, CutPastesElsewhereAndBadTextChangesNothing) {
    TKPFrame *a = Frame(1, 2, 3, 4);
    a->SetBrushColor(0x123456);
    Frame(5, 5, 5, 5);
    s.AddToSelection(a);
    s.CutSelection();
    EXPECT_TRUE(s.Selection().empty());
    EXPECT_EQ(page->ChildCount(), 1);
    EXPECT_EQ(s.UndeletePage().ChildCount(), 0); // cut objects do not go to undelete
    // SetPageIndex(1) makes the new page current, so the paste lands there with a's bounds (1,
    // 2)-(4, 6), its colour, and the pasted frame as the only selection.
    TKPPage *second = engine.AddPage();
    s.SetPageIndex(1);
    s.PasteSelection();
    ASSERT_EQ(second->ChildCount(), 1);
    auto *pasted = static_cast<TKPFrame *>(second->Child(0));
    EXPECT_EQ(pasted->BoundsRect(), (TRect{1, 2, 4, 6}));
    EXPECT_EQ(pasted->BrushColor(), 0x123456);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{pasted}));

    // Texts that are not a page in the text form: the reader's error, nothing pasted.
    const std::string bad[] = {"not a page at all", engine.Form()->SaveToText(),
                               pasted->SaveToText(), "object TKPPage\r\n  Width = \r\nend"};
    // Each text fails in the reader: plain words, a whole form, a single object instead of a page,
    // and a page with an empty value. Each must throw before anything is added, leaving one child
    // and two pages.
    for (const auto &text : bad) {
        IClipboard::Current()->SetText(text);
        EXPECT_THROW(s.PasteSelection(), EKorvanError) << text.substr(0, 40);
        EXPECT_EQ(second->ChildCount(), 1);
        EXPECT_EQ(engine.PageCount(), 2);
    }
}

TEST_F(DesignerTest, DeleteAndUndelete) {
    TKPFrame *a = Frame(1, 1, 5, 5);
    Frame(9, 9, 5, 5);
    int changes = 0;
    engine.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++changes; };
    s.AddToSelection(a);
    s.DeleteSelection();
    EXPECT_EQ(changes, 2); // one report at each end of the update bracket
    EXPECT_EQ(page->ChildCount(), 1);
    EXPECT_TRUE(s.Selection().empty());
    EXPECT_TRUE(s.CanUndelete());
    s.Undelete();
    ASSERT_EQ(page->ChildCount(), 2);
    // The undeleted frame is added after the remaining one, at index 1, keeps its bounds, and is
    // the only object selected.
    EXPECT_EQ(static_cast<TKPObject *>(page->Child(1))->BoundsRect(), (TRect{1, 1, 6, 6}));
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{page->Child(1)}));
    // A deletion comes back once: a second undelete adds no hidden duplicate.
    EXPECT_FALSE(s.CanUndelete());
    s.Undelete();
    EXPECT_EQ(page->ChildCount(), 2);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{page->Child(1)}));
    // The next deletion is restored again, once.
    s.SelectAll();
    s.DeleteSelection();
    s.Undelete();
    s.Undelete();
    EXPECT_EQ(page->ChildCount(), 2);
}

TEST_F(DesignerTest, DeletingAPageAsksAndRenumbers) {
    // The fixture's current page is the first one, so that is the page each deletion targets.
    s.SelectPage();
    s.DeleteSelection(); // the only page: nothing asked, nothing deleted
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(engine.PageCount(), 1);

    engine.AddPage()->SetPageName("Cover");
    engine.AddPage(); // "Page 3"
    int deleted = 0;
    s.OnAfterDelPage = [&] { ++deleted; };
    // A "no" answer keeps all three pages and does not raise OnAfterDelPage.
    host.Answer = false;
    s.SelectPage();
    s.DeleteSelection();
    EXPECT_EQ(engine.PageCount(), 3);
    host.Answer = true;
    s.SelectPage();
    s.DeleteSelection();
    EXPECT_EQ(host.Questions,
              (std::vector<std::string>(2, "Do you want to delete the current PAGE?")));
    ASSERT_EQ(engine.PageCount(), 2);
    // Deleting the first page leaves "Cover" untouched, while the page named "Page 3" is renamed
    // after its new position, "Page 2".
    EXPECT_EQ(engine.Pages(0)->PageName(), "Cover");
    EXPECT_EQ(engine.Pages(1)->PageName(), "Page 2");
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(s.Selection().empty());
}

TEST_F(DesignerTest, FieldLinksThroughTheClipboard) {
    TKPField *a = page->AddField(), *b = page->AddField();
    a->SetFieldNameRaw("Name");
    a->SetFieldLink("cust.name");
    b->SetFieldNameRaw("City");
    // Copy writes one name=link line per field in page order, joined by CR LF with none at the
    // end. A field with an empty link still gets a line that ends at the equals sign.
    s.CopyFieldLinks();
    EXPECT_EQ(IClipboard::Current()->GetText(), "Name=cust.name\r\nCity=");
    IClipboard::Current()->SetText("CITY=addr.city\nother=x\r\n");
    // Paste matches names case-insensitively and accepts LF endings. It ignores lines for unknown
    // fields and empties the link of any field that has no line.
    s.PasteFieldLinks();
    EXPECT_EQ(a->FieldLink(), ""); // no line for it: emptied
    EXPECT_EQ(b->FieldLink(), "addr.city");
}

// Each change is made on a new form whose only page is empty, so Modified must detect it without
// any objects present.
TEST_F(DesignerTest, EveryChangeOfAFormWithoutObjectsIsModified) {
    TPicture scan;
    scan.SetGraphic("TBitmap", std::string("BM") + std::string(60, '\x01'));
    const std::function<void()> changes[] = {
        [&] { page->SetPaperSize(kpCustomPaper); },
        [&] { page->SetOrientation(kpLandscape); },
        [&] { page->SetBackground(scan); },
        [&] { page->SetPageName("Slip"); },
        [&] { engine.Form()->SetPixelsPerInch(120); },
        [&] { engine.Form()->DefaultText()->SetFontSize(20); },
        [&] { engine.AddPage(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        engine.NewForm();
        // NewForm replaces the pages, so page is fetched again before each reset; otherwise the
        // lambdas would change a page that no longer exists.
        page = engine.Pages(0);
        s.ResetModified();
        EXPECT_FALSE(s.Modified()) << i;
        changes[i]();
        EXPECT_TRUE(s.Modified()) << i;
    }
    // Deleting the second page of a form whose first page is empty.
    engine.NewForm();
    engine.AddPage();
    s.ResetModified();
    s.SetPageIndex(1);
    s.SelectPage();
    // Both pages are empty, so after the deletion only the page count differs from the saved
    // image.
    s.DeleteSelection();
    ASSERT_EQ(engine.PageCount(), 1);
    EXPECT_TRUE(s.Modified());
}

// Modified compares the current image with the one taken at reset, not a change flag. Moving f
// back to 1 therefore makes the form equal again.
TEST_F(DesignerTest, ModifiedComparesBinaryImages) {
    s.ResetModified();
    EXPECT_GT(s.SavedSize(), 0u); // the form is imaged also while its page is empty
    EXPECT_FALSE(s.Modified());
    TKPFrame *f = Frame(1, 1, 5, 5);
    EXPECT_TRUE(s.Modified());
    s.ResetModified();
    EXPECT_GT(s.SavedSize(), 0u);
    EXPECT_FALSE(s.Modified());
    f->SetLeft(2);
    EXPECT_TRUE(s.Modified());
    f->SetLeft(1);
    EXPECT_FALSE(s.Modified());
}

TEST_F(DesignerTest, SelectionForgetsDestroyedObjects) {
    TKPFrame *a = Frame(1, 1, 5, 5);
    s.AddToSelection(a);
    // NewForm destroys a, so the selection must drop it before the move would reach it.
    engine.NewForm();
    s.MoveSelection(1, 1); // nothing stale is touched
    EXPECT_TRUE(s.Selection().empty());
}
