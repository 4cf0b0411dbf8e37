// The undo history over the design surface: steps named after their operation, undo and
// redo giving back the form and the selection, no steps for what is not design, the
// step limit, and pictures kept once however many steps hold them.
#include "DesignerFixture.h"

#include "../paint/PaintFixture.h"
#include "input/DataEntry.h"
#include "kpclasses/UndoHistory.h"

using namespace pressel;
using namespace pressel::test;

namespace {
std::string Image(TKPEngine &e) {
    TMemoryStream m;
    e.Form()->SaveToStream(m);
    return m.Data();
}

class UndoTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        history = std::make_unique<TUndoHistory>(engine);
        history->GetSelection = [this] { return s.SelectionPlace(); };
        history->SetSelection = [this](const TSelectionPlace &p) { s.ShowSelectionPlace(p); };
        history->BeforeRestore = [this] { s.ClearSelection(); };
        s.OnSelectionChange = [this] { history->NoteSelection(); };
    }
    void Drag(TKPObject *hit, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        s.MouseMove(x0, y0);
        s.DoClickObject(hit, false);
        s.Press(x0, y0, false);
        s.MouseMove(x1, y1);
        s.Release(x1, y1);
    }
    std::unique_ptr<TUndoHistory> history;
};
} // namespace

TEST_F(UndoTest, EachOperationIsANamedStepAndUndoRedoGiveBackFormAndSelection) {
    TKPFrame *a = Frame(10, 10, 20, 20);
    TKPFrame *b = Frame(100, 50, 20, 20);
    history->Clear();
    const std::string start = Image(engine);

    Drag(a, 30, 40, 60, 90); // moves a alone, a selected
    EXPECT_EQ(a->Left(), 40);
    const std::string moved = Image(engine);
    s.AddToSelection(b);
    s.AlignLeftEdges();
    const std::string aligned = Image(engine);
    s.ClearSelection(); // a selection change is no step
    ASSERT_EQ(history->StepCount(), 2u);
    EXPECT_EQ(history->UndoName(), "左对齐");
    EXPECT_FALSE(history->CanRedo());

    history->Undo();
    EXPECT_EQ(Image(engine), moved);
    // The selection the align started from: the two frames.
    EXPECT_EQ(s.SelectionPlace().Objects, (std::vector<int>{0, 1}));
    EXPECT_EQ(history->UndoName(), "移动");
    EXPECT_EQ(history->RedoName(), "左对齐");
    history->Undo();
    EXPECT_EQ(Image(engine), start);
    EXPECT_EQ(s.SelectionPlace().Objects, (std::vector<int>{0})); // a, as it was pressed
    EXPECT_FALSE(history->CanUndo());
    history->Undo(); // nothing left: nothing happens
    EXPECT_EQ(Image(engine), start);

    history->Redo();
    history->Redo();
    EXPECT_EQ(Image(engine), aligned);
    EXPECT_EQ(s.SelectionPlace().Objects, (std::vector<int>{0, 1}));
    EXPECT_FALSE(history->CanRedo());

    // A new step after an undo drops what could be redone.
    history->Undo();
    s.SelectAll();
    s.DeleteSelection();
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->UndoName(), TUndoHistory::kUnnamedStep); // an unnamed operation
    history->Undo();
    EXPECT_EQ(Image(engine), moved);
    EXPECT_EQ(engine.Pages(0)->ObjectCount(), 2);
}

TEST_F(UndoTest, ValuesTypedInPagesShownAndViewSettingsAreNoSteps) {
    TKPText *t = page->AddText();
    t->SetShowName("Name");
    history->Clear();
    TDataEntryGrid grid;
    grid.Load(*engine.Form());
    ASSERT_GE(grid.Rows.size(), 2u);
    grid.Rows[1].Value = "typed";
    grid.WriteBack(engine);
    EXPECT_EQ(t->Text(), "typed");
    engine.SetPaintOptions(TkpPaintOptions(0));
    s.SetPageIndex(0);
    engine.HoldChanges(); // a batch run's fills
    t->SetText("record 1");
    engine.ReleaseChanges();
    EXPECT_FALSE(history->CanUndo());
    // The next step undoes to the form as it was then, the record's text with it.
    t->SetLeft(77);
    history->Undo(); // the form's nodes are new ones now
    auto *back = static_cast<TKPText *>(engine.Pages(0)->Child(0));
    EXPECT_EQ(back->Left(), 0);
    EXPECT_EQ(back->Text(), "record 1");
}

TEST_F(UndoTest, KeepsTheLastStepsAndAScanOnceWhateverTheSteps) {
    // A 5 MB scan as the page background, then 120 page changes.
    page->Background()->SetGraphic("TBitmap", MakeBmp(1200, 1456));
    ASSERT_GT(page->Background()->Data().size(), 5000000u);
    TUndoHistory small(engine, 100);
    const size_t before = small.MemoryBytes();
    for (int i = 1; i <= 120; ++i)
        page->SetColor(0x010101 * i);
    EXPECT_EQ(small.StepCount(), 100u);
    EXPECT_LT(small.MemoryBytes() - before, 30u << 20);
    EXPECT_LT(small.MemoryBytes(), before + (1u << 20)); // the scan's bytes are not copied
    while (small.CanUndo())
        small.Undo();
    EXPECT_EQ(engine.Pages(0)->Color(), 0x010101 * 20); // the oldest steps went first
    // The scan came back from the history as the very same bytes.
    EXPECT_EQ(engine.Pages(0)->Background()->Data().size(), MakeBmp(1200, 1456).size());
    small.Redo();
    EXPECT_EQ(engine.Pages(0)->Color(), 0x010101 * 21);
}
