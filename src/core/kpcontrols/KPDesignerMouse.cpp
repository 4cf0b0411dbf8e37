// The design surface: handles, click selection, add mode and the drag state machine.
#include "kpcontrols/KPDesignerLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pressel {

namespace {
int32_t TruncDiv(int32_t v, double f) {
    double r = std::trunc(v / f);
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

// Orders the corners so that Left <= Right and Top <= Bottom. A band dragged up and left from
// (50,40) to (10,20) becomes {10,20,50,40}.
TRect Normalized(const TRect &r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// Every cursor value from dcSizeNWSE to dcSizeAll inclusive counts as a resize cursor;
// DoClickObject uses this to recognise a press on a handle.
bool IsResizeCursor(TDesignCursor c) {
    return c >= dcSizeNWSE && c <= dcSizeAll;
}
} // namespace

// A null class leaves add mode. Clearing activeHandle_ stops a later drag from resizing with a
// handle found before the mode changed.
void TKPDesignerLogic::SetAddClass(const TClassInfo *cls) {
    AddClass = cls;
    Cursor = cls ? dcDrag : dcDefault;
    activeHandle_ = 0;
}

// ---- handles ---------------------------------------------------------------------------

std::vector<THandleSquare> TKPDesignerLogic::PaintHandles() {
    // handleRects_ is emptied on every call, so MouseMove's hit test only sees the handles of the
    // latest paint.
    Prune();
    handleRects_.fill(TRect{});
    std::vector<THandleSquare> out;
    TKPPage *page = CurrentPage();
    auto objs = SelectedObjects();
    if (!page || objs.empty())
        return out;
    // A single selection gets all its handles, each recorded for hit testing. A multiple selection
    // gets only corner handles, which are drawn but never recorded, so they cannot be grabbed.
    bool single = objs.size() < 2;
    TColor color = single ? kHandleColorSingle : kHandleColorMulti;
    out.reserve(objs.size() * (single ? 8 : 4));
    for (TKPObject *o : objs) {
        if (o->Owner() != page)
            continue; // templates and objects of other pages have no place here
        auto add = [&](int handle, int32_t x, int32_t y) {
            // The handle is a 6-pixel square centred on its point. The rectangle kept for hit
            // testing is that square inflated by one.
            TRect sq{x - 3, y - 3, x + 3, y + 3};
            out.push_back({sq, color});
            if (single)
                handleRects_[handle - 1] = sq.Inflated(1);
        };
        if (auto *l = dynamic_cast<TKPLine *>(o)) {
            // A line gets only handles 1 and 2, at its two ends in screen coordinates, instead of
            // box handles.
            add(1, PageToScreenX(l->X1()), PageToScreenY(l->Y1()));
            add(2, PageToScreenX(l->X2()), PageToScreenY(l->Y2()));
            continue;
        }
        TRect b = ObjectScreenBox(o);
        // For rotated text the box is made square: its width is set to the absolute height,
        // measured from Left.
        if (auto *t = dynamic_cast<TKPText *>(o); t && t->Angle() != 0)
            b.Right = b.Left + std::abs(b.Height());
        int32_t mx = (b.Left + b.Right) / 2, my = (b.Top + b.Bottom) / 2;
        for (int h = dhTopLeft; h <= dhLeft; ++h) {
            const THandleInfo &info = kHandleTable[h];
            if (!single && !info.Corner)
                continue;
            // An edge flag picks that edge and no flag picks the midpoint. For example, the
            // top-middle handle sits at (mx, b.Top).
            add(h,
                info.Edges & beLeft    ? b.Left
                : info.Edges & beRight ? b.Right
                                       : mx,
                info.Edges & beTop      ? b.Top
                : info.Edges & beBottom ? b.Bottom
                                        : my);
        }
    }
    return out;
}

// ---- mouse -----------------------------------------------------------------------------

void TKPDesignerLogic::MouseMove(int32_t x, int32_t y) {
    // Stored relative to the page rectangle's origin; Press uses these as the new object's
    // position in add mode.
    mouseX_ = x - PageRect().Left;
    mouseY_ = y - PageRect().Top;
    if (OnXYChange)
        OnXYChange();
    // A press becomes a drag only once the pointer has moved kDragThreshold pixels on either axis
    // from the press point. Smaller jitter stays a click.
    if (dragState_ == dsPressed && (std::abs(x - dragOrigin_.X) >= kDragThreshold ||
                                    std::abs(y - dragOrigin_.Y) >= kDragThreshold)) {
        BeginDrag();
        DragOver(x, y);
        return;
    }
    if (dragState_ == dsDragging) {
        DragOver(x, y);
        return;
    }
    // Hover hit testing runs only when no press is pending, add mode is off, and an engine and
    // page exist.
    if (dragState_ == dsPressed || !engine_ || AddClass || !CurrentPage())
        return;
    if (SelectedObjectCount() != 1) {
        // No handles to find; a resize cursor left from before would swallow clicks.
        activeHandle_ = 0;
        Cursor = dcDefault;
        return;
    }
    // Called only to refresh handleRects_ for the test below; the returned squares are discarded.
    PaintHandles();
    bool line = selection_.front()->Is<TKPLine>();
    activeHandle_ = 0;
    Cursor = dcDefault;
    for (int k = 0; k < 8; ++k) {
        const TRect &h = handleRects_[k];
        // The comparisons are strict, so a pointer exactly on a rectangle's border misses the
        // handle.
        if (h.Left < x && x < h.Right && h.Top < y && y < h.Bottom) {
            activeHandle_ = k + 1;
            // Either end of a line shows the all-directions cursor; box handles take the cursor
            // from the handle table.
            Cursor = line ? dcSizeAll : kHandleTable[k + 1].Cursor;
            break;
        }
    }
}

void TKPDesignerLogic::DoClickObject(TKPObject *object) {
    // Shift comes from the key state recorded at the last mouse press.
    DoClickObject(object, PressShift() & ssShift);
}

void TKPDesignerLogic::DoClickObject(TKPObject *object, bool shift) {
    // Cleared on every click; it is set again only for a plain press on a member of a multiple
    // selection.
    pressedMember_ = nullptr;
    if (!engine_)
        return;
    Prune();
    if (IsResizeCursor(Cursor))
        return; // a press on a handle keeps the selection for the resize
    if (object && IsSelected(object)) {
        if (!shift) {
            // Keeps a multiple selection together for the move; a plain click (no drag)
            // selects the object alone when the button comes up.
            if (SelectedObjectCount() > 1)
                pressedMember_ = object;
            return;
        }
        // A Shift-click on a selected object removes it from the selection; on an unselected
        // object it adds it.
        std::erase(selection_, object);
    } else {
        if (!shift)
            selection_.clear();
        if (object) {
            // A selection whose first item is not a TKPObject is replaced rather than extended, so
            // objects never join it.
            if (!selection_.empty() && !selection_.front()->Is<TKPObject>())
                selection_.clear();
            selection_.push_back(object);
        } else if (selection_.empty() && CurrentPage()) {
            selection_.push_back(CurrentPage());
        }
    }
    SelectionChanged();
    // The base class then raises the button or object click events.
    TKPDisplayLogic::DoClickObject(object);
}

void TKPDesignerLogic::DoDblClickObject(TKPObject *object) {
    TKPDisplayLogic::DoDblClickObject(object);
    if (OnPostCancelDrag)
        OnPostCancelDrag();
}

void TKPDesignerLogic::CancelDrag() {
    if (!engine_)
        return;
    // Only a pending or running drag is marked cancelled. The following Release then sees neither
    // dsPressed nor dsDragging, so it neither ends a drag nor narrows the selection.
    if (dragState_ == dsPressed || dragState_ == dsDragging)
        dragState_ = dsCancelled;
    pressedMember_ = nullptr;
    outlines_.clear();
    Cursor = AddClass ? dcDrag : dcDefault;
    dragKind_ = dkSingle;
    Repaint();
}

void TKPDesignerLogic::Press(int32_t x, int32_t y, bool shift) {
    Prune();
    TKPPage *page = CurrentPage();
    if (!engine_ || !page)
        return;
    // In add mode a press creates an object of AddClass on the current page at the mouse point
    // instead of starting a drag.
    if (Cursor == dcDrag && AddClass) {
        TChangeScope op(Changes(), "添加");
        auto *obj = dynamic_cast<TKPObject *>(page->AddNewChild(*AddClass));
        // If nothing was created, add mode and the selection stay as they were.
        if (!obj)
            return;
        // Without Shift, add mode ends after one object and the new object is selected alone. With
        // Shift, add mode stays and the new object joins an object selection; a selection without
        // objects is dropped first.
        if (!shift) {
            AddClass = nullptr;
            Cursor = dcDefault;
            selection_.clear();
        } else if (!ObjectsSelected()) {
            selection_.clear();
        }
        if (!IsSelected(obj))
            selection_.push_back(obj);
        // The pixel offset from the page origin is divided by the zoom to get page units; a zoom
        // that is not positive divides by 1. For example, mouseX_ 300 at 150 % gives Left 200.
        obj->SetLeft(TruncDiv(mouseX_, ZoomFactor() > 0 ? ZoomFactor() : 1));
        obj->SetTop(TruncDiv(mouseY_, ZoomFactor() > 0 ? ZoomFactor() : 1));
        pruneNeeded_ = false;
        SelectionChanged();
        if (OnAfterAdd)
            OnAfterAdd();
        return;
    }
    // The selection count decides the drag. One object moves or resizes alone, several move
    // together, and none starts a rubber band from a zero-size rectangle at the press point.
    int n = SelectedObjectCount();
    if (n >= 1) {
        dragStartRect_ = dragRect_ = SelectionBounds();
        dragKind_ = n == 1 ? dkSingle : dkMultiple;
    } else {
        dragStartRect_ = dragRect_ = TRect{x, y, x, y};
        dragKind_ = dkRubberBand;
    }
    if (n != 1)
        activeHandle_ = 0; // the handles of a multiple selection do not resize
    dragOrigin_ = {x, y};
    Cursor = dcDefault;
    // The state stays dsPressed until MouseMove passes the threshold; a Release in this state
    // counts as a click.
    dragState_ = dsPressed;
    outlines_.clear();
}

void TKPDesignerLogic::BeginDrag() {
    pressedMember_ = nullptr; // a drag moves the whole selection
    // The cursor shows the drag kind; a rubber band gets the hand pointer.
    Cursor = dragKind_ == dkSingle ? dcDrag : dragKind_ == dkMultiple ? dcMultiDrag : dcHandPoint;
}

TOutlineFigure TKPDesignerLogic::FigureOf(const TRect &r) const {
    // Set only for a lone line; the rectangle then holds the line's two ends rather than a box.
    bool line =
        dragKind_ == dkSingle && SelectedObjectCount() == 1 && selection_.front()->Is<TKPLine>();
    return {line, r};
}

void TKPDesignerLogic::ToggleOutline(const TOutlineFigure &f) {
    // outlines_ mirrors what exclusive-or drawing leaves on screen. Drawing an equal figure a
    // second time erases it, so it is removed instead of added.
    auto it = std::find(outlines_.begin(), outlines_.end(), f);
    if (it != outlines_.end())
        outlines_.erase(it); // the same figure drawn again in exclusive-or mode: gone
    else
        outlines_.push_back(f);
}

void TKPDesignerLogic::DragOver(int32_t x, int32_t y) {
    // The first call after BeginDrag has no earlier figure on screen to erase.
    bool first = dragState_ != dsDragging;
    dragState_ = dsDragging;
    lastDragPos_ = {x, y};
    if (!first)
        ToggleOutline(FigureOf(dragRect_)); // erase the previous figure
    TRect r = dragRect_;
    if (dragKind_ == dkRubberBand) {
        // Runs from the press point to the pointer and may be inverted; EndDrag normalises it.
        r = {dragOrigin_.X, dragOrigin_.Y, x, y};
    } else {
        const TKPLine *line = nullptr;
        if (SelectedObjectCount() == 1)
            line = dynamic_cast<const TKPLine *>(selection_.front());
        if (activeHandle_ == dhNone) {
            // A move offsets the start rectangle by the pointer's travel since the press. Pressed
            // at (100,100) and now at (130,90), the rectangle shifts 30 right and 10 up.
            r = dragStartRect_;
            r.Left += x - dragOrigin_.X, r.Right += x - dragOrigin_.X;
            r.Top += y - dragOrigin_.Y, r.Bottom += y - dragOrigin_.Y;
        } else if (line && (activeHandle_ == 1 || activeHandle_ == 2)) {
            // A line's handle is one end; the other end stays where it is.
            r = activeHandle_ == 1
                    ? TRect{PageToScreenX(line->X2()), PageToScreenY(line->Y2()), x, y}
                    : TRect{PageToScreenX(line->X1()), PageToScreenY(line->Y1()), x, y};
        } else {
            // A handle moves only the edges its table entry names: two for a corner, one for an
            // edge handle. The rectangle is not normalised, so dragging past the opposite edge
            // inverts it; EndDrag takes absolute sizes.
            const uint8_t edges = kHandleTable[activeHandle_].Edges;
            if (edges & beLeft)
                r.Left = x;
            if (edges & beTop)
                r.Top = y;
            if (edges & beRight)
                r.Right = x;
            if (edges & beBottom)
                r.Bottom = y;
        }
    }
    dragRect_ = r;
    ToggleOutline(FigureOf(dragRect_));
    Repaint();
}

void TKPDesignerLogic::Release(int32_t x, int32_t y) {
    // A final position that DragOver has not yet seen is applied, so dragRect_ matches the release
    // point.
    if (dragState_ == dsDragging && TPoint{x, y} != lastDragPos_)
        DragOver(x, y);
    bool ended = dragState_ == dsDragging;
    bool clicked = dragState_ == dsPressed;
    // The state becomes dsEnded after a drag and dsIdle otherwise, including after a cancel.
    dragState_ = ended ? dsEnded : dsIdle;
    // Taken and cleared whatever the state, so it can never act on a later release.
    TKorvanStream *member = std::exchange(pressedMember_, nullptr);
    if (ended)
        EndDrag(x, y);
    else if (Cursor >= dcDrag && !AddClass)
        Cursor = dcDefault;
    // A click without a drag on a member of a multiple selection narrows the selection to that
    // member, completing what DoClickObject deferred. A drag has already cleared pressedMember_ in
    // BeginDrag.
    if (clicked && member) {
        Prune();
        if (IsSelected(member) && selection_.size() > 1) {
            selection_ = {member};
            SelectionChanged();
        }
    }
}

void TKPDesignerLogic::EndDrag(int32_t x, int32_t y) {
    Prune();
    outlines_.clear();
    Cursor = AddClass ? dcDrag : dcDefault;
    auto d = [this](int32_t v) { return ScreenToPageLength(v); };
    // The offset is the change of the left and top edges, converted to page units. For a plain
    // move it equals the pointer's travel.
    int32_t dx = d(dragRect_.Left - dragStartRect_.Left);
    int32_t dy = d(dragRect_.Top - dragStartRect_.Top);
    TKPPage *page = CurrentPage();
    auto objs = SelectedObjects();
    if (dragKind_ == dkRubberBand) {
        selection_.clear();
        // The band is made relative to the page rectangle before the objects inside it are
        // collected.
        TRect band = Normalized(dragRect_);
        band.Left -= PageRect().Left, band.Right -= PageRect().Left;
        band.Top -= PageRect().Top, band.Bottom -= PageRect().Top;
        if (page && engine_)
            for (TKPObject *o : ObjectsInBand(*page, engine_->PaintOptions(), ZoomFactor(), band))
                selection_.push_back(o);
    } else if (objs.size() > 1) {
        // The setters of one drag reach the followers as one report, the step of the drag.
        TChangeScope op(Changes(), "移动");
        for (TKPObject *o : objs) {
            // Lines move both ends; other objects move their Left and Top.
            if (auto *l = dynamic_cast<TKPLine *>(o)) {
                l->SetX1(l->X1() + dx), l->SetY1(l->Y1() + dy);
                l->SetX2(l->X2() + dx), l->SetY2(l->Y2() + dy);
            } else {
                o->SetLeft(o->Left() + dx);
                o->SetTop(o->Top() + dy);
            }
        }
    } else if (objs.size() == 1) {
        TChangeScope op(Changes(), activeHandle_ == dhNone ? "移动" : "调整大小");
        TKPObject *o = objs[0];
        if (auto *l = dynamic_cast<TKPLine *>(o)) {
            // The dragged end is set to the release point in page units, and the other end is left
            // untouched.
            if (activeHandle_ == 1) {
                l->SetX1(d(x - PageRect().Left));
                l->SetY1(d(y - PageRect().Top));
            } else if (activeHandle_ == 2) {
                l->SetX2(d(x - PageRect().Left));
                l->SetY2(d(y - PageRect().Top));
            } else {
                l->SetX1(l->X1() + dx), l->SetY1(l->Y1() + dy);
                l->SetX2(l->X2() + dx), l->SetY2(l->Y2() + dy);
            }
        } else {
            // A right or bottom handle leaves the left and top edges in place, so dx and dy are 0
            // and only the size changes.
            o->SetLeft(o->Left() + dx);
            o->SetTop(o->Top() + dy);
            // Only an edge the handle moved changes a size: a move, or a handle on one
            // edge, keeps the other size exactly instead of rounding it through the zoom.
            const uint8_t edges = kHandleTable[activeHandle_].Edges;
            if (edges & (beLeft | beRight))
                o->SetWidth(std::abs(d(dragRect_.Right - dragRect_.Left)));
            if (edges & (beTop | beBottom))
                o->SetHeight(std::abs(d(dragRect_.Bottom - dragRect_.Top)));
        }
    }
    // The drag kind is reset to dkSingle, as CancelDrag also does, before the refresh and the
    // selection report.
    dragKind_ = dkSingle;
    pruneNeeded_ = false;
    Refresh();
    SelectionChanged();
}

} // namespace pressel
