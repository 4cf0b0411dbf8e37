// The design surface's mouse state machine: handles, threshold, move, resize, rubber
// band, add mode, cancelled drags. The page lies at (10, 20) on the control.
#include "DesignerFixture.h"

using namespace pressel;
using namespace pressel::test;

namespace {
struct MouseDriver {
    TKPDesignerLogic &s;
    // What the display does for a press: hover, hit test result, click selection, press.
    void Drag(TKPObject *hit, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool shift = false) {
        s.MouseMove(x0, y0);
        s.DoClickObject(hit, shift);
        s.Press(x0, y0, shift);
        s.MouseMove((x0 + x1) / 2, (y0 + y1) / 2);
        s.MouseMove(x1, y1);
        s.Release(x1, y1);
    }
};
} // namespace

TEST_F(DesignerTest, HandlesOfOneAndOfSeveralObjects) {
    TKPFrame *a = Frame(10, 10, 20, 20);
    s.AddToSelection(a);
    auto one = s.PaintHandles();
    ASSERT_EQ(one.size(), 8u);
    // Clockwise from the top-left of the screen box (20, 30)-(40, 50).
    const TPoint centres[8] = {{20, 30}, {30, 30}, {40, 30}, {40, 40},
                               {40, 50}, {30, 50}, {20, 50}, {20, 40}};
    for (int k = 0; k < 8; ++k) {
        TPoint c = centres[k];
        EXPECT_EQ(s.HandleRects()[k], (TRect{c.X - 4, c.Y - 4, c.X + 4, c.Y + 4})) << k;
    }
    for (const auto &h : one)
        EXPECT_EQ(h.Color, 0x00FF0000);
    EXPECT_EQ(one[0].Rect, (TRect{17, 27, 23, 33}));

    TKPLine *l = Line(0, 0, 30, 40);
    s.AddToSelection(l);
    auto several = s.PaintHandles();
    EXPECT_EQ(several.size(), 4u + 2u); // corners only, and a line's two ends
    for (const auto &h : several)
        EXPECT_EQ(h.Color, 0x00808000);
    for (const auto &r : s.HandleRects())
        EXPECT_EQ(r, TRect{}); // a multiple selection has no handles to grab

    s.ClearSelection();
    TKPText *t = page->AddText();
    t->SetAutosize(false);
    t->SetLeft(100), t->SetTop(100), t->SetWidth(80), t->SetHeight(12);
    t->SetAngle(90);
    s.AddToSelection(t);
    s.PaintHandles();
    EXPECT_EQ(s.HandleRects()[2].Left, 110 + 12 - 4); // a turned text's box is square
}

TEST_F(DesignerTest, HoverFindsHandlesAndCursors) {
    TKPFrame *a = Frame(10, 10, 20, 20);
    s.AddToSelection(a);
    const struct {
        int32_t x, y;
        int handle;
        TDesignCursor cursor;
    } cases[] = {{20, 30, 1, dcSizeNWSE}, {30, 30, 2, dcSizeNS},   {40, 30, 3, dcSizeNESW},
                 {43, 40, 4, dcSizeWE},   {40, 50, 5, dcSizeNWSE}, {30, 53, 6, dcSizeNS},
                 {17, 50, 7, dcSizeNESW}, {20, 40, 8, dcSizeWE},   {30, 40, 0, dcDefault},
                 {44, 30, 0, dcDefault}};
    for (const auto &c : cases) {
        s.MouseMove(c.x, c.y);
        EXPECT_EQ(s.ActiveHandle(), c.handle) << c.x << "," << c.y;
        EXPECT_EQ(s.Cursor, c.cursor) << c.x << "," << c.y;
    }
    EXPECT_EQ(s.MouseX(), 34);
    EXPECT_EQ(s.MouseY(), 10);
    s.ClearSelection();
    s.AddToSelection(Line(0, 0, 50, 50));
    s.MouseMove(60, 70);
    EXPECT_EQ(s.ActiveHandle(), 2);
    EXPECT_EQ(s.Cursor, dcSizeAll);
}

TEST_F(DesignerTest, ResizeByEachHandle) {
    // Frame (100, 100, 40 x 20) lies on the control at (110, 120)-(150, 140); each handle
    // is dragged by (+10, +6).
    const struct {
        int32_t x, y;
        TRect bounds;
    } cases[] = {{110, 120, {110, 106, 140, 120}}, {130, 120, {100, 106, 140, 120}},
                 {150, 120, {100, 106, 150, 120}}, {150, 130, {100, 100, 150, 120}},
                 {150, 140, {100, 100, 150, 126}}, {130, 140, {100, 100, 140, 126}},
                 {110, 140, {110, 100, 140, 126}}, {110, 130, {110, 100, 140, 120}}};
    MouseDriver m{s};
    int handle = 1;
    for (const auto &c : cases) {
        page->DeleteChildren();
        s.ClearSelection();
        TKPFrame *f = Frame(100, 100, 40, 20);
        s.AddToSelection(f);
        s.MouseMove(c.x, c.y);
        EXPECT_EQ(s.ActiveHandle(), handle++);
        m.Drag(f, c.x, c.y, c.x + 10, c.y + 6);
        EXPECT_EQ(f->BoundsRect(), c.bounds) << handle - 1;
        EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{f}));
    }
    // Handle 5 dragged past the top-left corner: sizes stay positive, the corner stays.
    page->DeleteChildren();
    s.ClearSelection();
    TKPFrame *f = Frame(100, 100, 40, 20);
    s.AddToSelection(f);
    m.Drag(f, 150, 140, 90, 100);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 100, 120, 120}));
}

TEST_F(DesignerTest, LineEndsAndMoves) {
    MouseDriver m{s};
    TKPLine *l = Line(100, 100, 200, 150);
    s.AddToSelection(l);
    m.Drag(l, 110, 120, 60, 70); // handle 1 to page point (50, 50)
    EXPECT_EQ((std::vector<int32_t>{l->X1(), l->Y1(), l->X2(), l->Y2()}),
              (std::vector<int32_t>{50, 50, 200, 150}));
    m.Drag(l, 210, 170, 215, 180); // handle 2
    EXPECT_EQ((std::vector<int32_t>{l->X2(), l->Y2()}), (std::vector<int32_t>{205, 160}));
    m.Drag(l, 120, 130, 127, 128); // the middle: the whole line moves
    EXPECT_EQ((std::vector<int32_t>{l->X1(), l->Y1(), l->X2(), l->Y2()}),
              (std::vector<int32_t>{57, 48, 212, 158}));
}

TEST_F(DesignerTest, ThresholdMoveAndOutline) {
    TKPFrame *f = Frame(100, 100, 40, 20);
    s.DoClickObject(f, false);
    s.Press(120, 130, false);
    s.MouseMove(124, 126); // under 5 pixels: still a click
    EXPECT_FALSE(s.Dragging());
    s.Release(124, 126);
    EXPECT_EQ(f->Left(), 100);

    s.Press(120, 130, false);
    s.MouseMove(125, 130);
    ASSERT_TRUE(s.Dragging());
    EXPECT_EQ(s.Cursor, dcDrag);
    ASSERT_EQ(s.Outlines().size(), 1u);
    EXPECT_EQ(s.Outlines()[0].Rect, (TRect{115, 120, 155, 140}));
    s.MouseMove(130, 140); // the old outline erased, the new one drawn
    ASSERT_EQ(s.Outlines().size(), 1u);
    EXPECT_EQ(s.Outlines()[0].Rect, (TRect{120, 130, 160, 150}));
    s.Release(130, 140);
    EXPECT_TRUE(s.Outlines().empty());
    EXPECT_EQ(f->BoundsRect(), (TRect{110, 110, 150, 130}));
    EXPECT_EQ(s.Cursor, dcDefault);

    // At 200 per cent screen pixels halve; a move keeps the size exactly.
    SetZoom(2.0);
    TKPFrame *g = Frame(0, 0, 7, 5);
    MouseDriver{s}.Drag(g, 13, 23, 34, 44);
    EXPECT_EQ(g->BoundsRect(), (TRect{10, 10, 17, 15}));
}

TEST_F(DesignerTest, SeveralObjectsMoveTogether) {
    TKPFrame *a = Frame(0, 0, 10, 10), *b = Frame(50, 50, 10, 10);
    TKPLine *l = Line(5, 5, 20, 30);
    s.SelectAll();
    MouseDriver{s}.Drag(b, 65, 75, 85, 85); // a press on one of them keeps all
    EXPECT_EQ(a->BoundsRect(), (TRect{20, 10, 30, 20}));
    EXPECT_EQ(b->BoundsRect(), (TRect{70, 60, 80, 70}));
    EXPECT_EQ((std::vector<int32_t>{l->X1(), l->Y1(), l->X2(), l->Y2()}),
              (std::vector<int32_t>{25, 15, 40, 40}));
    EXPECT_EQ(s.SelectedObjectCount(), 3);
}

TEST_F(DesignerTest, ClickWithoutDragOnAMemberOfSeveralSelectsItAlone) {
    TKPFrame *a = Frame(0, 0, 10, 10), *b = Frame(50, 50, 10, 10), *c = Frame(100, 0, 10, 10);
    MouseDriver m{s};
    s.SelectAll();
    int changes = 0;
    s.OnSelectionChange = [&] { ++changes; };
    m.Drag(b, 65, 75, 67, 77); // moved less than the threshold: a click
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{b}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b->BoundsRect(), (TRect{50, 50, 60, 60}));
    // A drag from a member still moves them all, and keeps them selected.
    s.SelectAll();
    m.Drag(b, 65, 75, 75, 85);
    EXPECT_EQ(s.SelectedObjectCount(), 3);
    EXPECT_EQ(a->BoundsRect(), (TRect{10, 10, 20, 20}));
    // Shift keeps the others: the clicked one leaves the selection.
    m.Drag(c, 125, 35, 125, 35, true);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a, b}));
    // A double click abandons the press: the selection stays as the first click left it.
    s.SelectAll();
    s.MouseMove(15, 25);
    s.DoClickObject(a, false);
    s.Press(15, 25, false);
    s.CancelDrag();
    s.Release(15, 25);
    EXPECT_EQ(s.SelectedObjectCount(), 3);
}

TEST_F(DesignerTest, RubberBandCatchesWhatIsShown) {
    TKPFrame *a = Frame(10, 10, 10, 10);
    TKPFrame *hidden = Frame(30, 10, 10, 10);
    hidden->SetVisible(false);
    TKPField *fd = page->AddField();
    fd->SetAutosize(false);
    fd->SetLeft(50), fd->SetTop(10), fd->SetWidth(10), fd->SetHeight(10);
    TKPLine *diagonal = Line(180, 200, 300, 20); // its box meets the band, the line not
    TKPFrame *flat = Frame(70, 15, 0, 0);        // no size: caught where it lies
    TKPFrame *outside = Frame(300, 300, 5, 5);
    MouseDriver m{s};
    m.Drag(nullptr, 15, 25, 195, 45); // page-relative band (5, 5)-(185, 25)
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{flat, fd, a}));
    (void)diagonal, (void)outside;

    engine.SetPaintOptions(engine.PaintOptions() & ~(1u << kpShowFields));
    s.ClearSelection();
    m.Drag(nullptr, 195, 45, 15, 25); // the band drawn backwards is normalised
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{flat, a}));
    s.ClearSelection();
    m.Drag(nullptr, 312, 42, 320, 50); // only the square on the line's end (300, 20)
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{diagonal}));
}

TEST_F(DesignerTest, DoubleClickCancelsTheDrag) {
    TKPFrame *f = Frame(100, 100, 40, 20);
    bool posted = false;
    TKPObject *dbl = nullptr;
    s.OnPostCancelDrag = [&] { posted = true; };
    s.OnDblClickObject = [&](TKPObject *o) { dbl = o; };
    s.DoClickObject(f, false);
    s.DoDblClickObject(f);
    s.Press(120, 130, false);
    EXPECT_TRUE(posted);
    EXPECT_EQ(dbl, f);
    s.CancelDrag(); // the queued call runs
    s.MouseMove(150, 160);
    s.Release(150, 160);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 100, 140, 120}));
    EXPECT_FALSE(s.Dragging());
}

TEST_F(DesignerTest, AddModePlacesObjects) {
    SetZoom(0.5);
    int added = 0;
    s.OnAfterAdd = [&] { ++added; };
    s.SetAddClass(&TKPText::StaticClass());
    s.MouseMove(10 + 51, 20 + 31);
    s.DoClickObject(nullptr, true);
    s.Press(10 + 51, 20 + 31, true); // Shift: add mode stays
    ASSERT_EQ(page->ChildCount(), 1);
    auto *t = static_cast<TKPText *>(page->Child(0));
    EXPECT_EQ(t->Left(), 102);
    EXPECT_EQ(t->Top(), 62);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{t}));
    EXPECT_EQ(s.AddClass, &TKPText::StaticClass());
    s.MouseMove(20, 30);
    s.Press(20, 30, true);
    EXPECT_EQ(s.SelectedObjectCount(), 2);
    s.MouseMove(40, 30);
    s.Press(40, 30, false); // without Shift: the last one
    EXPECT_EQ(s.AddClass, nullptr);
    EXPECT_EQ(s.Cursor, dcDefault);
    EXPECT_EQ(s.SelectedObjectCount(), 1);
    EXPECT_EQ(page->ChildCount(), 3);
    EXPECT_EQ(added, 3);
    EXPECT_FALSE(s.DragPending());
}

TEST_F(DesignerTest, PressOnAHandleKeepsTheSelection) {
    TKPFrame *a = Frame(10, 10, 20, 20);
    TKPFrame *under = Frame(0, 0, 100, 100); // topmost under the handle
    s.AddToSelection(a);
    int clicks = 0;
    s.OnClickObject = [&](TKPObject *) { ++clicks; };
    s.MouseMove(40, 50);
    s.DoClickObject(under, false);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(DesignerTest, ObjectsOffThePageOrWithoutSizeAreGrabbedAndMovedBack) {
    // Each object is pressed where it lies on the control, even outside the page rectangle,
    // and dragged back by (+20, +10).
    const struct {
        int32_t l, t, w, h;                    // form pixels
        TPoint press;                          // control pixels
    } cases[] = {{-8, 50, 6, 6, {4, 72}},      // in the strip left of the page
                 {200, -15, 30, 10, {215, 7}}, // above the page
                 {820, 60, 4, 4, {831, 81}},   // right of the page's edge
                 {300, 300, 0, 0, {310, 320}}, // no size: its one pixel
                 {400, 300, 0, 25, {410, 330}}};
    for (const auto &c : cases) {
        page->DeleteChildren();
        s.ClearSelection();
        TKPFrame *f = Frame(c.l, c.t, c.w, c.h);
        ASSERT_EQ(s.ObjectAtPoint(c.press), f) << c.l << "," << c.t;
        MouseDriver{s}.Drag(f, c.press.X, c.press.Y, c.press.X + 20, c.press.Y + 10);
        ASSERT_EQ(Sel(), (std::vector<TKorvanStream *>{f}));
        EXPECT_EQ(f->BoundsRect(), (TRect{c.l + 20, c.t + 10, c.l + 20 + c.w, c.t + 10 + c.h}));
    }
    // Far off the control: caught by select all and brought back with the keys' moves.
    page->DeleteChildren();
    TKPFrame *far = Frame(5000, -3000, 10, 10);
    s.SelectAll();
    s.MoveSelection(-4900, 3100);
    EXPECT_EQ(far->BoundsRect(), (TRect{100, 100, 110, 110}));
}

TEST_F(DesignerTest, AnOperationReachesTheFollowersOnceNamedByItsCommand) {
    std::vector<TKorvanStream *> frames;
    for (int i = 0; i < 100; ++i)
        frames.push_back(Frame(10 + i, 10 + 2 * i, 20, 20));
    std::vector<TChangeReport> seen;
    auto sub = engine.Changes().Subscribe([&](const TChangeReport &r) { seen.push_back(r); });
    MouseDriver m{s};
    m.Drag(static_cast<TKPObject *>(frames[0]), 30, 40, 60, 90); // move one frame
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Name, "移动");
    EXPECT_EQ(static_cast<TKPObject *>(frames[0])->Left(), 40);
    seen.clear();
    // The frame's bottom-right handle lies at (70, 100) now.
    m.Drag(static_cast<TKPObject *>(frames[0]), 70, 100, 80, 105);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Name, "调整大小");
    EXPECT_EQ(static_cast<TKPObject *>(frames[0])->Width(), 30);
    EXPECT_EQ(static_cast<TKPObject *>(frames[0])->Height(), 25);
    EXPECT_EQ(s.DragState(), dsEnded);
    seen.clear();
    for (TKorvanStream *f : frames)
        s.AddToSelection(f);
    s.AlignLeftEdges();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Name, "左对齐");
    EXPECT_EQ(static_cast<TKPObject *>(frames[99])->Left(), 40);
}
