// The design surface without a screen: the selection of a page's objects, every editing
// operation the designer's commands call, the clipboard and undelete pages, the modified
// test, and the mouse state machine (handles, click selection, add mode, drag with its
// threshold, move, resize, rubber band). A widget feeds it mouse positions in control
// pixels and paints what it reports (handles, outline figures, cursor).
#pragma once
#include "canvas/Geometry.h"
#include "korvanstream/MemoryStream.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/RulerUnits.h"
#include "kpclasses/UndoHistory.h"
#include "kpcontrols/KPDisplayLogic.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

// Questions the surface asks the user; the window shows them, tests answer them.
class IDesignerHost {
public:
    virtual ~IDesignerHost() = default;
    // A warning box with Yes and No; true for Yes.
    virtual bool AskWarningYesNo(const std::string &text) = 0;
};

// The cursor the surface wants shown over it.
enum TDesignCursor : uint8_t {
    dcDefault,
    dcSizeNWSE, // handles 1 and 5
    dcSizeNS,   // handles 2 and 6
    dcSizeNESW, // handles 3 and 7
    dcSizeWE,   // handles 4 and 8
    dcSizeAll,  // either end of a single line
    dcDrag,     // add mode, or a single object pressed
    dcMultiDrag,
    dcHandPoint // rubber band
};

enum TDesignDragKind : uint8_t { dkSingle, dkMultiple, dkRubberBand };

// The drag's states: idle; pressed (the button went down, the threshold is not yet
// passed); dragging (the outline follows the pointer); ended (the button came up after a
// drag, its change applied) or cancelled (the posted cancel call dropped it). Ended and
// cancelled behave as idle until the next press.
enum TDragState : uint8_t { dsIdle, dsPressed, dsDragging, dsEnded, dsCancelled };

// The edges of a box a handle moves.
enum TBoxEdge : uint8_t { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };

// The eight handles of a single selection, numbered clockwise from the top left corner
// (0 is none). A line has two: 1 and 2 are its first and second end.
enum TDragHandle : uint8_t {
    dhNone,
    dhTopLeft,
    dhTop,
    dhTopRight,
    dhRight,
    dhBottomRight,
    dhBottom,
    dhBottomLeft,
    dhLeft
};

struct THandleInfo {
    uint8_t Edges;        // the TBoxEdge set the handle moves
    TDesignCursor Cursor; // shown over it
    bool Corner;          // corners are the handles a multiple selection shows too
};

// Indexed by TDragHandle.
inline constexpr THandleInfo kHandleTable[9] = {
    {0, dcDefault, false},       {beLeft | beTop, dcSizeNWSE, true},
    {beTop, dcSizeNS, false},    {beTop | beRight, dcSizeNESW, true},
    {beRight, dcSizeWE, false},  {beRight | beBottom, dcSizeNWSE, true},
    {beBottom, dcSizeNS, false}, {beBottom | beLeft, dcSizeNESW, true},
    {beLeft, dcSizeWE, false},
};

// A figure drawn in exclusive-or mode: drawing it twice erases it.
struct TOutlineFigure {
    bool IsLine = false; // a line from (Left, Top) to (Right, Bottom), else a rectangle
    TRect Rect;
    bool operator==(const TOutlineFigure &) const = default;
};

// A filled handle square to paint, in control pixels (right and bottom exclusive).
struct THandleSquare {
    TRect Rect;
    TColor Color; // 0x00BBGGRR
};

constexpr TColor kHandleColorSingle = 0x00FF0000; // blue
constexpr TColor kHandleColorMulti = 0x00808000;  // teal
constexpr int kDragThreshold = 5;

class TKPDesignerLogic : public TKPDisplayLogic {
public:
    explicit TKPDesignerLogic(IDisplayHost *host = nullptr);
    ~TKPDesignerLogic() override;

    // ---- the display's steps the design surface extends ----------------------------
    void SetFormEngine(TKPEngine *engine) override;
    // The selection is cleared first: a page change never keeps it.
    void SetPageIndex(int index) override;
    // Selected objects that the change destroyed leave the selection before next use.
    void EngineChanged(TKPEngine *sender, TKorvanStream *object, bool isLoading) override;
    TkpPaintMode PaintMode() const override { return kpPaintDesign; }
    bool FindsInvisible() const override { return true; }
    // The hit test and click of the display, then the press of the design surface.
    void MouseDown(TMouseButton button, TShiftState shift, TPoint pos) override;
    // Click selection with the Shift state of the press.
    void DoClickObject(TKPObject *object) override;
    void DoDblClickObject(TKPObject *object) override;

    IDesignerHost *Host = nullptr;
    // The control posts the cancel-drag call here and runs CancelDrag when it arrives.
    std::function<void()> OnPostCancelDrag;
    // Events of the design surface (click events are the display's).
    std::function<void()> OnAfterAdd;
    std::function<void()> OnAfterDelPage;
    std::function<void()> OnXYChange;
    std::function<void()> OnSelectionChange;

    // ---- coordinates -------------------------------------------------------------------
    int32_t PageToScreenX(int32_t x) const;
    int32_t PageToScreenY(int32_t y) const;
    int32_t PageToScreenLength(int32_t d) const;
    int32_t ScreenToPageLength(int32_t d) const;

    // ---- selection ---------------------------------------------------------------------
    const std::vector<TKorvanStream *> &Selection() const { return selection_; }
    // The selection without the items that a change of the engine destroyed.
    const std::vector<TKorvanStream *> &LiveSelection() {
        Prune();
        return selection_;
    }
    bool IsSelected(const TKorvanStream *item) const;
    bool ObjectsSelected() const;
    bool PageSelected() const;
    bool FormSelected() const;
    int SelectedObjectCount() const;
    void ClearSelection();
    void AddToSelection(TKorvanStream *item);
    void RemoveFromSelection(TKorvanStream *item);
    void SelectPage();
    void SelectForm();
    void SelectDefaultObject(const TClassInfo &cls);
    void SelectAll();
    void SelectAllFields();
    void SelectAllText();
    void SelectByTag(int32_t tag);
    void InvertSelection();
    void SelectNextObject();
    void SelectPreviousObject();
    void GetSelection(std::vector<TKorvanStream *> &list) const;
    TRect SelectionBounds() const;
    virtual void SelectionChanged();
    // The selection by position, for the undo history; showing one again turns to its
    // page (leaving out positions the form no longer has).
    TSelectionPlace SelectionPlace();
    void ShowSelectionPlace(const TSelectionPlace &place);

    // ---- editing -----------------------------------------------------------------------
    void AlignLeftEdges();
    void AlignRightEdges();
    void AlignTopEdges();
    void AlignBottomEdges();
    void SpaceHorizontally();
    void SpaceVertically();
    void SnapToGrid();
    void BringToFront();
    void SendToBack();
    void FillPage();
    void CenterHorizontally();
    void CenterVertically();
    void MoveSelection(int32_t dx, int32_t dy);
    void ResizeSelection(int32_t dx, int32_t dy);
    void ScaleSelection(double percent);
    void CopySelection();
    void CutSelection();
    void PasteSelection();
    void DeleteSelection();
    // Restores the objects of the last deletion once, on the current page.
    void Undelete();
    bool CanUndelete() const { return undeletePage_->ChildCount() > 0; }
    // Drops what the last deletion holds (its objects came back another way).
    void ForgetUndelete();
    void CopyFieldLinks();
    void PasteFieldLinks();
    void OptimizeForm();
    // The snap grid for the engine's ruler units (millimetres: finer at a larger zoom).
    TUnitStep GridStep() const;

    TKPPage &ClipPage() { return *clipPage_; }
    TKPPage &UndeletePage() { return *undeletePage_; }

    // ---- the modified test -------------------------------------------------------------
    // Snapshot of the binary image of the whole form (every page and property).
    void ResetModified();
    bool Modified();
    size_t SavedSize() const { return savedImage_.Size(); }

    // ---- mouse -------------------------------------------------------------------------
    const TClassInfo *AddClass = nullptr;
    // Enters add mode for cls (nullptr leaves it), with the matching cursor.
    void SetAddClass(const TClassInfo *cls);
    TDesignCursor Cursor = dcDefault;
    int32_t MouseX() const { return mouseX_; }
    int32_t MouseY() const { return mouseY_; }
    int ActiveHandle() const { return activeHandle_; }
    const std::array<TRect, 8> &HandleRects() const { return handleRects_; }
    TDragState DragState() const { return dragState_; }
    bool Dragging() const { return dragState_ == dsDragging; }
    bool DragPending() const { return dragState_ == dsPressed; }
    TDesignDragKind DragKind() const { return dragKind_; }
    const TRect &DragRect() const { return dragRect_; }
    const TRect &DragStartRect() const { return dragStartRect_; }
    const TPoint &DragOrigin() const { return dragOrigin_; }

    // The pointer moved to (x, y), control pixels; drives a pending or running drag.
    void MouseMove(int32_t x, int32_t y);
    // Click selection with the object under the pointer (nullptr for none).
    void DoClickObject(TKPObject *object, bool shift);
    // The left button went down at (x, y) after the click selection ran.
    void Press(int32_t x, int32_t y, bool shift);
    // The left button went up: ends the drag (changes applied when it ever moved); a
    // release without a drag on a member of a multiple selection selects that one alone.
    void Release(int32_t x, int32_t y);
    // The posted cancel-drag call.
    void CancelDrag();

    // The handle squares to paint over the page image; also fills HandleRects.
    std::vector<THandleSquare> PaintHandles();
    // Figures currently drawn in exclusive-or mode, in drawing order.
    const std::vector<TOutlineFigure> &Outlines() const { return outlines_; }

private:
    // The engine's change channel, for the scope of one operation (nullptr without engine).
    TChangeChannel *Changes() const { return engine_ ? &engine_->Changes() : nullptr; }
    void Prune();
    std::vector<TKPObject *> SelectedObjects() const;
    bool MayEdit() const;
    void EndEdit(); // SelectionChanged, then refresh
    void Refresh();
    void Repaint();
    TRect ObjectScreenBox(const TKPObject *o) const;
    void ToggleOutline(const TOutlineFigure &f);
    TOutlineFigure FigureOf(const TRect &r) const;
    void BeginDrag();
    void DragOver(int32_t x, int32_t y);
    void EndDrag(int32_t x, int32_t y);
    void WriteFormImage(TMemoryStream &stream);

    TKPEngine *engine_ = nullptr; // the display's engine, kept in step by SetFormEngine
    std::vector<TKorvanStream *> selection_;
    bool pruneNeeded_ = false; // the engine changed since the selection was last checked
    std::unique_ptr<TKPPage> clipPage_;
    std::unique_ptr<TKPPage> undeletePage_;
    TMemoryStream savedImage_;
    TMemoryStream scratchImage_;

    int32_t mouseX_ = 0, mouseY_ = 0;
    std::array<TRect, 8> handleRects_{};
    int activeHandle_ = 0;
    TRect dragStartRect_, dragRect_;
    TPoint dragOrigin_;
    TPoint lastDragPos_;
    TDragState dragState_ = dsIdle;
    // A member of a multiple selection pressed without Shift: it alone stays selected when
    // the button comes up without a drag.
    TKorvanStream *pressedMember_ = nullptr;
    TDesignDragKind dragKind_ = dkSingle;
    std::vector<TOutlineFigure> outlines_;
};

} // namespace pressel
