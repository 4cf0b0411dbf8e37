// The design surface: view state, the selection and the layout operations.
#include "kpcontrols/KPDesignerLogic.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace pressel {

namespace {
// Converts a scaled coordinate to int32_t by truncating toward zero and saturating at the type's
// limits: NaN gives 0, 2.5e9 gives INT32_MAX, and -3.7 gives -3.
int32_t Trunc(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}
} // namespace

TKPDesignerLogic::TKPDesignerLogic(IDisplayHost *host)
    : TKPDisplayLogic(host), clipPage_(std::make_unique<TKPPage>()),
      undeletePage_(std::make_unique<TKPPage>()) {}

TKPDesignerLogic::~TKPDesignerLogic() = default;

// ---- the display's steps ---------------------------------------------------------------

void TKPDesignerLogic::SetFormEngine(TKPEngine *engine) {
    // A different engine invalidates every reference the surface holds, so the pressed member, the
    // selection, the drag and the exclusive-or outlines are dropped before the switch.
    if (engine != FormEngine()) {
        pressedMember_ = nullptr;
        selection_.clear();
        dragState_ = dsIdle;
        outlines_.clear();
    }
    // Computed before engine_ is assigned; afterwards the comparison would always be false.
    const bool changed = engine != FormEngine();
    // engine_ is assigned before the base call and re-read from FormEngine() afterwards, so it
    // matches whatever the display holds once the call returns.
    engine_ = engine;
    TKPDisplayLogic::SetFormEngine(engine);
    engine_ = FormEngine();
    // The form of a newly attached engine is where its changes start from.
    if (changed)
        ResetModified();
}

void TKPDesignerLogic::SetPageIndex(int index) {
    ClearSelection();
    TKPDisplayLogic::SetPageIndex(index);
}

void TKPDesignerLogic::EngineChanged(TKPEngine *sender, TKorvanStream *object, bool isLoading) {
    // Only marks the selection for checking; Prune does the work lazily on the next selection
    // query or edit, so a burst of engine changes costs one scan.
    pruneNeeded_ = true;
    engine_ = FormEngine();
    TKPDisplayLogic::EngineChanged(sender, object, isLoading);
}

void TKPDesignerLogic::MouseDown(TMouseButton button, TShiftState shift, TPoint pos) {
    // mouseX_ and mouseY_ are kept relative to the page rectangle, so the press is compared in
    // that frame; during a drag or in add mode no handle lookup is wanted.
    if (button == mbLeft && dragState_ != dsDragging && !AddClass) {
        // A press where no move was seen first (a pen, a synthetic event) still finds
        // the handle under it.
        if (pos.X - PageRect().Left != mouseX_ || pos.Y - PageRect().Top != mouseY_)
            MouseMove(pos.X, pos.Y);
    }
    TKPDisplayLogic::MouseDown(button, shift, pos);
    // Press runs after the base MouseDown, so the click selection is already done when the drag
    // state machine starts.
    if (button == mbLeft && FormEngine() && PageIndex() >= 0)
        Press(pos.X, pos.Y, shift & ssShift);
}

int32_t TKPDesignerLogic::PageToScreenX(int32_t x) const {
    return Geometry().PageToScreenX(x);
}
int32_t TKPDesignerLogic::PageToScreenY(int32_t y) const {
    return Geometry().PageToScreenY(y);
}
int32_t TKPDesignerLogic::PageToScreenLength(int32_t d) const {
    return Geometry().PageToScreenLength(d);
}
int32_t TKPDesignerLogic::ScreenToPageLength(int32_t d) const {
    return Geometry().ScreenToPageLength(d);
}

// Selected items are plain references; anything the engine destroyed since the last look
// (a deleted page, a new form) leaves the selection before it is used again. Only
// addresses are compared, nothing stale is read.
void TKPDesignerLogic::Prune() {
    // pruneNeeded_ is cleared even when the selection is empty, so the next call returns at once
    // until EngineChanged sets it again.
    if (!pruneNeeded_)
        return;
    pruneNeeded_ = false;
    if (selection_.empty())
        return;
    // The live set covers three levels only: the form, its direct children, and the children of
    // each page. A selected item nested deeper would be pruned.
    std::unordered_set<const TKorvanStream *> live;
    if (engine_ && engine_->Form()) {
        TKPForm *form = engine_->Form();
        live.insert(form);
        for (int i = 0; i < form->ChildCount(); ++i) {
            TKorvanStream *c = form->Child(i);
            live.insert(c);
            if (c->Is<TKPPage>())
                for (int k = 0; k < c->ChildCount(); ++k)
                    live.insert(c->Child(k));
        }
    }
    // Membership is tested by address alone; a destroyed item's pointer is never dereferenced.
    std::erase_if(selection_, [&](TKorvanStream *s) { return !live.count(s); });
}

void TKPDesignerLogic::Repaint() {
    if (host_)
        host_->Invalidate();
}

void TKPDesignerLogic::Refresh() {
    RefreshDisplay();
}

// ---- selection -------------------------------------------------------------------------

bool TKPDesignerLogic::IsSelected(const TKorvanStream *item) const {
    // Linear search; selections are page-sized, and the order of selection_ is kept because other
    // operations depend on it.
    return std::find(selection_.begin(), selection_.end(), item) != selection_.end();
}

bool TKPDesignerLogic::ObjectsSelected() const {
    // Objects never share the selection with a page or the form, so the first item decides the
    // kind of the whole selection.
    return !selection_.empty() && selection_.front()->Is<TKPObject>();
}

bool TKPDesignerLogic::PageSelected() const {
    return !selection_.empty() && selection_.front()->Is<TKPPage>();
}

bool TKPDesignerLogic::FormSelected() const {
    return !selection_.empty() && selection_.front()->Is<TKPForm>();
}

int TKPDesignerLogic::SelectedObjectCount() const {
    // The whole size counts because, when the first item is an object, every item is one.
    return ObjectsSelected() ? static_cast<int>(selection_.size()) : 0;
}

std::vector<TKPObject *> TKPDesignerLogic::SelectedObjects() const {
    std::vector<TKPObject *> r;
    if (!ObjectsSelected())
        return r;
    r.reserve(selection_.size());
    for (TKorvanStream *s : selection_)
        if (s->Is<TKPObject>())
            r.push_back(static_cast<TKPObject *>(s));
    return r;
}

void TKPDesignerLogic::SelectionChanged() {
    Repaint();
    if (OnSelectionChange)
        OnSelectionChange();
}

TSelectionPlace TKPDesignerLogic::SelectionPlace() {
    Prune();
    TSelectionPlace place;
    place.Page = PageIndex();
    // An empty or formless selection yields only the page index, which ShowSelectionPlace restores
    // as an empty selection.
    if (selection_.empty() || !engine_ || !engine_->Form())
        return place;
    TKPForm *form = engine_->Form();
    if (FormSelected()) {
        place.FormSelected = true;
        return place;
    }
    if (PageSelected()) {
        place.PageSelected = true;
        return place;
    }
    // Maps each object of the current page to its index, so each selected item is found in
    // constant time instead of by a search per item.
    std::unordered_map<const TKorvanStream *, int> at;
    if (TKPPage *page = CurrentPage())
        for (int i = 0; i < page->ChildCount(); ++i)
            at.emplace(page->Child(i), i);
    for (TKorvanStream *item : selection_) {
        if (auto it = at.find(item); it != at.end()) {
            place.Objects.push_back(it->second);
            continue;
        }
        // Items not on the current page are looked for among the form's direct children (the
        // default objects); an item found in neither list is left out of the place.
        for (int i = 0; i < form->ChildCount(); ++i)
            if (form->Child(i) == item)
                place.Defaults.push_back(i);
    }
    return place;
}

void TKPDesignerLogic::ShowSelectionPlace(const TSelectionPlace &place) {
    if (!engine_ || !engine_->Form())
        return;
    // Turning the page goes through SetPageIndex, which clears the selection and fires a change
    // event before the selection is rebuilt below.
    if (place.Page >= 0 && place.Page < engine_->PageCount() && place.Page != PageIndex())
        SetPageIndex(place.Page);
    selection_.clear();
    TKPForm *form = engine_->Form();
    TKPPage *page = CurrentPage();
    if (place.FormSelected) {
        selection_.push_back(form);
    } else if (place.PageSelected) {
        if (page)
            selection_.push_back(page);
    } else {
        // Indices beyond the current child counts are skipped, so a place recorded before objects
        // were deleted restores what still exists.
        for (int i : place.Objects)
            if (page && i >= 0 && i < page->ChildCount())
                selection_.push_back(page->Child(i));
        for (int i : place.Defaults)
            if (i >= 0 && i < form->ChildCount())
                selection_.push_back(form->Child(i));
    }
    // Every item was just read from the live form, so no prune is pending.
    pruneNeeded_ = false;
    SelectionChanged();
}

void TKPDesignerLogic::ClearSelection() {
    selection_.clear();
    pruneNeeded_ = false;
    SelectionChanged();
}

void TKPDesignerLogic::AddToSelection(TKorvanStream *item) {
    Prune();
    // A null item returns before SelectionChanged, so no event fires.
    if (!item)
        return;
    // A page or the form always replaces the selection. An object replaces a page or form
    // selection and otherwise joins the existing objects.
    if (item->Is<TKPPage>() || item->Is<TKPForm>())
        selection_.clear();
    else if (!selection_.empty() && !selection_.front()->Is<TKPObject>())
        selection_.clear(); // objects never share the selection with a page or the form
    // Duplicates are ignored, but the change event still fires.
    if (!IsSelected(item))
        selection_.push_back(item);
    SelectionChanged();
}

void TKPDesignerLogic::RemoveFromSelection(TKorvanStream *item) {
    Prune();
    // Fires the change event even when the item was not selected.
    std::erase(selection_, item);
    SelectionChanged();
}

void TKPDesignerLogic::SelectPage() {
    selection_.clear();
    if (TKPPage *p = CurrentPage())
        selection_.push_back(p);
    pruneNeeded_ = false;
    SelectionChanged();
}

// The form is reached through the current page, so with no page shown the selection ends up empty.
void TKPDesignerLogic::SelectForm() {
    selection_.clear();
    if (TKPPage *p = CurrentPage())
        if (p->Form())
            selection_.push_back(p->Form());
    pruneNeeded_ = false;
    SelectionChanged();
}

void TKPDesignerLogic::SelectDefaultObject(const TClassInfo &cls) {
    selection_.clear();
    pruneNeeded_ = false;
    if (engine_ && engine_->Form()) {
        TKPForm *form = engine_->Form();
        for (int i = 0; i < form->ChildCount(); ++i)
            if (&form->Child(i)->ClassType() == &cls) {
                selection_.push_back(form->Child(i));
                break;
            }
    }
    SelectionChanged();
}

namespace {
// Replaces sel with the page's children that satisfy p, kept in page (stacking) order.
template <class Pred> void SelectWhere(TKPPage *page, std::vector<TKorvanStream *> &sel, Pred p) {
    sel.clear();
    for (int i = 0; i < page->ChildCount(); ++i)
        if (p(page->Child(i)))
            sel.push_back(page->Child(i));
}
} // namespace

void TKPDesignerLogic::SelectAll() {
    if (TKPPage *page = CurrentPage()) {
        SelectWhere(page, selection_, [](TKorvanStream *) { return true; });
        pruneNeeded_ = false;
        SelectionChanged();
    }
}

void TKPDesignerLogic::SelectAllFields() {
    if (TKPPage *page = CurrentPage()) {
        SelectWhere(page, selection_, [](TKorvanStream *c) { return c->Is<TKPField>(); });
        pruneNeeded_ = false;
        SelectionChanged();
    }
}

void TKPDesignerLogic::SelectAllText() {
    if (TKPPage *page = CurrentPage()) {
        SelectWhere(page, selection_, [](TKorvanStream *c) { return c->Is<TKPText>(); });
        pruneNeeded_ = false;
        SelectionChanged();
    }
}

void TKPDesignerLogic::SelectByTag(int32_t tag) {
    if (TKPPage *page = CurrentPage()) {
        SelectWhere(page, selection_, [tag](TKorvanStream *c) { return c->Tag() == tag; });
        pruneNeeded_ = false;
        SelectionChanged();
    }
}

void TKPDesignerLogic::InvertSelection() {
    Prune();
    TKPPage *page = CurrentPage();
    // Inversion is defined only against an object selection; with a page or the form selected
    // nothing happens. Inverting a full selection leaves it empty.
    if (!page || !ObjectsSelected())
        return;
    std::unordered_set<const TKorvanStream *> was(selection_.begin(), selection_.end());
    SelectWhere(page, selection_, [&](TKorvanStream *c) { return !was.count(c); });
    SelectionChanged();
}

void TKPDesignerLogic::SelectNextObject() {
    Prune();
    TKPPage *page = CurrentPage();
    // Stepping needs exactly one selected object.
    if (!page || !ObjectsSelected() || selection_.size() != 1)
        return;
    int i = page->IndexOf(selection_.front());
    // No wrap: at the last child the selection stays and no event fires.
    if (i >= 0 && i + 1 < page->ChildCount()) {
        selection_.front() = page->Child(i + 1);
        SelectionChanged();
    }
}

void TKPDesignerLogic::SelectPreviousObject() {
    Prune();
    TKPPage *page = CurrentPage();
    if (!page || !ObjectsSelected() || selection_.size() != 1)
        return;
    int i = page->IndexOf(selection_.front());
    // At index 0, or when the object is not on the current page (IndexOf gives -1), nothing
    // changes.
    if (i > 0) {
        selection_.front() = page->Child(i - 1);
        SelectionChanged();
    }
}

void TKPDesignerLogic::GetSelection(std::vector<TKorvanStream *> &list) const {
    list = selection_;
}

TRect TKPDesignerLogic::ObjectScreenBox(const TKPObject *o) const {
    // The right and bottom edges add a converted length to the converted origin rather than
    // converting the far edge as a point.
    int32_t sx = PageToScreenX(o->Left()), sy = PageToScreenY(o->Top());
    return {sx, sy, sx + PageToScreenLength(o->Width()), sy + PageToScreenLength(o->Height())};
}

TRect TKPDesignerLogic::SelectionBounds() const {
    std::vector<TKPObject *> objs = SelectedObjects();
    if (objs.size() == 1) {
        // A single line reports its end points as given, so Right may be smaller than Left when
        // the line runs leftward or upward.
        if (auto *l = dynamic_cast<TKPLine *>(objs[0]))
            return {PageToScreenX(l->X1()), PageToScreenY(l->Y1()), PageToScreenX(l->X2()),
                    PageToScreenY(l->Y2())};
        return ObjectScreenBox(objs[0]);
    }
    // Starts from an inverted rectangle so the first box sets every edge. With no selected objects
    // this rectangle is returned unchanged.
    TRect r{32767, 32767, -1, -1};
    for (TKPObject *o : objs) {
        TRect b = ObjectScreenBox(o); // a line's box is its normalised end-point rectangle
        r.Left = std::min(r.Left, b.Left);
        r.Top = std::min(r.Top, b.Top);
        r.Right = std::max(r.Right, b.Right);
        r.Bottom = std::max(r.Bottom, b.Bottom);
    }
    return r;
}

// ---- layout operations -----------------------------------------------------------------

bool TKPDesignerLogic::MayEdit() const {
    return ObjectsSelected();
}

void TKPDesignerLogic::EndEdit() {
    SelectionChanged();
    Refresh();
}

void TKPDesignerLogic::AlignLeftEdges() {
    // The change scope is opened before anything else, so every setter call below falls into one
    // named change.
    TChangeScope op(Changes(), "左对齐");
    Prune();
    auto objs = SelectedObjects();
    if (objs.size() < 2)
        return;
    // objs[0] is the reference: the first item in selection order, which is the click order, or
    // page order after a SelectWhere-based selection.
    for (size_t i = 1; i < objs.size(); ++i)
        objs[i]->SetLeft(objs[0]->Left());
    EndEdit();
}

void TKPDesignerLogic::AlignRightEdges() {
    TChangeScope op(Changes(), "右对齐");
    Prune();
    auto objs = SelectedObjects();
    if (objs.size() < 2)
        return;
    // Example: a reference at Left 10, Width 50 gives right 60; an object of Width 20 then gets
    // Left 40.
    int32_t right = objs[0]->Left() + objs[0]->Width();
    for (size_t i = 1; i < objs.size(); ++i)
        objs[i]->SetLeft(right - objs[i]->Width());
    EndEdit();
}

void TKPDesignerLogic::AlignTopEdges() {
    TChangeScope op(Changes(), "顶对齐");
    Prune();
    auto objs = SelectedObjects();
    if (objs.size() < 2)
        return;
    for (size_t i = 1; i < objs.size(); ++i)
        objs[i]->SetTop(objs[0]->Top());
    EndEdit();
}

void TKPDesignerLogic::AlignBottomEdges() {
    TChangeScope op(Changes(), "底对齐");
    Prune();
    auto objs = SelectedObjects();
    if (objs.size() < 2)
        return;
    int32_t bottom = objs[0]->Top() + objs[0]->Height();
    for (size_t i = 1; i < objs.size(); ++i)
        objs[i]->SetTop(bottom - objs[i]->Height());
    EndEdit();
}

namespace {
// Sorts the selection list itself by a coordinate and spreads that coordinate evenly.
template <class Get, class Set>
void SpaceEvenly(std::vector<TKorvanStream *> &sel, Get get, Set set) {
    // Callers guarantee every item is an object and there are at least three, so n - 1 is never
    // zero.
    auto key = [&](TKorvanStream *s) { return get(static_cast<TKPObject *>(s)); };
    // Sorting reorders selection_ itself, so after spacing, objs[0] in the align operations is the
    // leftmost or topmost item.
    std::stable_sort(sel.begin(), sel.end(),
                     [&](TKorvanStream *a, TKorvanStream *b) { return key(a) < key(b); });
    int64_t n = static_cast<int64_t>(sel.size());
    int64_t first = key(sel.front()), last = key(sel.back());
    // The step is rounded up. Example: lefts 0, 10 and 25 give 25 / 2 = 12 remainder 1, so step 13
    // and positions 0, 13, 26, which moves the last item by one.
    int64_t step = (last - first) / (n - 1);
    if ((last - first) % (n - 1) > 0)
        ++step;
    for (int64_t i = 0; i < n; ++i)
        set(static_cast<TKPObject *>(sel[i]), static_cast<int32_t>(first + i * step));
}
} // namespace

void TKPDesignerLogic::SpaceHorizontally() {
    TChangeScope op(Changes(), "水平方向等间距");
    Prune();
    // Spacing only means something with two fixed ends and at least one item between them.
    if (SelectedObjects().size() < 3)
        return;
    SpaceEvenly(
        selection_, [](TKPObject *o) { return o->Left(); },
        [](TKPObject *o, int32_t v) { o->SetLeft(v); });
    EndEdit();
}

void TKPDesignerLogic::SpaceVertically() {
    TChangeScope op(Changes(), "垂直方向等间距");
    Prune();
    if (SelectedObjects().size() < 3)
        return;
    SpaceEvenly(
        selection_, [](TKPObject *o) { return o->Top(); },
        [](TKPObject *o, int32_t v) { o->SetTop(v); });
    EndEdit();
}

TUnitStep TKPDesignerLogic::GridStep() const {
    // Without a form the grid assumes 96 pixels per inch, and without an engine it assumes inches.
    int32_t ppi = 96;
    if (engine_ && engine_->Form())
        ppi = engine_->Form()->PixelsPerInch();
    return GridStepOf(engine_ ? engine_->RulerUnits() : kpInches, ppi, ZoomFactor());
}

void TKPDesignerLogic::SnapToGrid() {
    TChangeScope op(Changes(), "对齐网格");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    const TUnitStep g = GridStep();
    // A non-positive step numerator means no grid can be formed, so objects are left where they
    // are.
    if (g.Num <= 0)
        return; // a resolution too small for a grid: nothing to snap to
    for (TKPObject *o : objs) {
        o->SetLeft(SnapToGridPoint(o->Left(), g));
        o->SetTop(SnapToGridPoint(o->Top(), g));
    }
    EndEdit();
}

void TKPDesignerLogic::BringToFront() {
    TChangeScope op(Changes(), "放到前面");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    // Each object moves to the end in turn, so the selected objects end up on top in selection
    // order, the last selected topmost.
    for (TKPObject *o : objs)
        if (o->Owner())
            o->Owner()->MoveToLast(o);
    // Refresh is used instead of EndEdit, so no selection event fires for a restacking.
    if (engine_)
        engine_->Change(CurrentPage(), false); // a new order reports no property
    Refresh();
}

void TKPDesignerLogic::SendToBack() {
    TChangeScope op(Changes(), "放到后面");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    for (TKPObject *o : objs)
        if (o->Owner())
            o->Owner()->MoveToFirst(o);
    if (engine_)
        engine_->Change(CurrentPage(), false); // a new order reports no property
    Refresh();
}

void TKPDesignerLogic::FillPage() {
    TChangeScope op(Changes(), "到页首");
    Prune();
    auto objs = SelectedObjects();
    TKPPage *page = CurrentPage();
    if (objs.empty() || !page)
        return;
    for (TKPObject *o : objs) {
        // An object's own page is used when it has one, otherwise the page on screen.
        TKPPage *p = o->Page() ? o->Page() : page;
        o->SetLeft(0);
        o->SetTop(0);
        o->SetHeight(p->Height());
        o->SetWidth(p->Width());
    }
    EndEdit();
}

void TKPDesignerLogic::CenterHorizontally() {
    TChangeScope op(Changes(), "水平中央");
    Prune();
    auto objs = SelectedObjects();
    TKPPage *page = CurrentPage();
    if (objs.empty() || !page)
        return;
    for (TKPObject *o : objs) {
        TKPPage *p = o->Page() ? o->Page() : page;
        // Example: page width 800 and object width 200 give Left 300. Integer division truncates,
        // and an object wider than the page gets a negative Left.
        o->SetLeft((p->Width() - o->Width()) / 2);
    }
    EndEdit();
}

void TKPDesignerLogic::CenterVertically() {
    TChangeScope op(Changes(), "垂直中央");
    Prune();
    auto objs = SelectedObjects();
    TKPPage *page = CurrentPage();
    if (objs.empty() || !page)
        return;
    for (TKPObject *o : objs) {
        TKPPage *p = o->Page() ? o->Page() : page;
        o->SetTop((p->Height() - o->Height()) / 2);
    }
    EndEdit();
}

void TKPDesignerLogic::MoveSelection(int32_t dx, int32_t dy) {
    TChangeScope op(Changes(), "移动");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    // Offsets are in page units and are not clamped to the page.
    for (TKPObject *o : objs) {
        o->SetLeft(o->Left() + dx);
        o->SetTop(o->Top() + dy);
    }
    EndEdit();
}

void TKPDesignerLogic::ResizeSelection(int32_t dx, int32_t dy) {
    TChangeScope op(Changes(), "调整大小");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    for (TKPObject *o : objs) {
        // A line resizes by moving its second end only; the first end stays put.
        if (auto *l = dynamic_cast<TKPLine *>(o)) {
            l->SetX2(l->X2() + dx);
            l->SetY2(l->Y2() + dy);
        } else {
            o->SetWidth(o->Width() + dx);
            o->SetHeight(o->Height() + dy);
        }
    }
    EndEdit();
}

void TKPDesignerLogic::ScaleSelection(double percent) {
    TChangeScope op(Changes(), "改变选中尺寸");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    // Example: percent 150 gives s 1.5, so Left 7 becomes Trunc(10.5) = 10. Coordinates scale
    // about the page origin, not about the object.
    double s = percent / 100;
    for (TKPObject *o : objs) {
        if (auto *l = dynamic_cast<TKPLine *>(o)) {
            l->SetX1(Trunc(s * l->X1()));
            l->SetX2(Trunc(s * l->X2()));
            l->SetY1(Trunc(s * l->Y1()));
            l->SetY2(Trunc(s * l->Y2()));
            continue;
        }
        o->SetLeft(Trunc(s * o->Left()));
        o->SetTop(Trunc(s * o->Top()));
        o->SetWidth(Trunc(s * o->Width()));
        o->SetHeight(Trunc(s * o->Height()));
        // Frames also scale their corner, and text and fields their font size, so the object keeps
        // its proportions.
        if (auto *f = dynamic_cast<TKPFrame *>(o))
            f->SetCorner(Trunc(s * f->Corner()));
        if (o->Is<TKPText>() || o->Is<TKPField>())
            o->SetFontSize(Trunc(s * o->FontSize()));
    }
    // Ends with Refresh rather than EndEdit, so no selection event fires.
    Refresh();
}

} // namespace pressel
