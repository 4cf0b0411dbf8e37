// The page display without its window: which engine and page it shows, the zoom rules
// (Scale, Autosize, Stretch, Center, fitting into a scroll box), when the cached page
// image must be rebuilt, how the image is painted, and what a mouse press dispatches.
// The window (a widget) reaches it through IDisplayHost and forwards its events.
// The active display and the design surface derive from it.
#pragma once
#include "kpclasses/KPEngine.h"
#include "kpclasses/PaintMode.h"
#include "kpcontrols/DisplayGeometry.h"

#include <functional>
#include <string>

namespace pressel {

class TCanvas;
class TKPButton;

// What the logic needs from its window.
class IDisplayHost {
public:
    virtual ~IDisplayHost() = default;
    // Repaint soon (the cached page image is rebuilt only when it is stale).
    virtual void Invalidate() = 0;
    // Give the control this size (the logic already knows it and runs its resize steps).
    virtual void ApplySize(int32_t w, int32_t h) = 0;
    // A millisecond tick counter (for the double-click rule).
    virtual uint32_t TickCount() = 0;
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// Key state of a mouse or key event: bit set of the values below.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;

// The scroll box a display is zoomed into (ApplyZoom).
struct TZoomBox {
    int32_t Width = 0, Height = 0; // outer size of the box
    int32_t Border = 0;            // pixels the border takes in all (4 for a single line)
    int32_t VScrollWidth = 0;      // width of a vertical scroll bar
    int32_t HScrollArrow = 0;      // width of a horizontal scroll bar's arrow (its height)
};

using TKPClickObjectEvent = std::function<void(TKPObject *object)>;
using TKPClickButtonEvent = std::function<void(TKPButton *button)>;
using TNotifyEvent = std::function<void()>;

class TKPDisplayLogic {
public:
    static constexpr TColor kDefaultColor = 0x808080;

    explicit TKPDisplayLogic(IDisplayHost *host = nullptr);
    virtual ~TKPDisplayLogic();
    TKPDisplayLogic(const TKPDisplayLogic &) = delete;
    TKPDisplayLogic &operator=(const TKPDisplayLogic &) = delete;
    void SetHost(IDisplayHost *host) { host_ = host; }

    TKPEngine *FormEngine() const { return engine_; }
    virtual void SetFormEngine(TKPEngine *engine);
    int PageIndex() const { return pageIndex_; }
    virtual void SetPageIndex(int index);
    double Scale() const { return scale_; }
    // The zoom rule of NormalizeScale; a zoom at which the current page would not fit
    // into a page image is refused (false, Scale unchanged) before anything is allocated.
    bool SetScale(double x);
    bool Autosize() const { return autosize_; }
    void SetAutosize(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

    double ZoomFactor() const { return scale_ / 100; }
    TKPPage *CurrentPage() const;
    int PageCount() const;
    bool ImageStale() const { return imageStale_; }
    const TRect &PageRect() const { return pageRect_; }
    TDisplayGeometry Geometry() const { return {pageRect_, ZoomFactor()}; }
    uint32_t LastClickTick() const { return clicks_.LastClickTick(); }
    // The key state of the last mouse press (the design surface's Shift-click).
    TShiftState PressShift() const { return pressShift_; }

    // Marks the page image stale, applies Autosize, asks for a repaint.
    void RefreshDisplay();
    // Zooms into a scroll box: "PW" (fit width), "PH" (fit height) or a whole positive
    // percentage (other text only switches Stretch on and fills the box). False when
    // nothing was done or the percentage was refused.
    bool ApplyZoom(const TZoomBox &box, const std::string &zoom);
    bool ApplyZoom(const TZoomBox &box, int percent);

    // Control size. SetBounds asks for a size (Autosize may replace it); Resized tells the
    // logic the window got a size from elsewhere.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetBounds(int32_t w, int32_t h);
    void Resized(int32_t w, int32_t h);
    TSize CanResize(int32_t w, int32_t h) const;

    // Paints the whole client area: the page in PaintMode() over PageRect, the strips
    // around it in Color, and clears ImageStale. Errors of the page painting propagate.
    void PaintImage(TCanvas &canvas);
    virtual TkpPaintMode PaintMode() const { return kpPaintView; }
    // Whether clicks find invisible objects (the design surface).
    virtual bool FindsInvisible() const { return false; }

    // A mouse press at a control position: the object hit and the click or double click.
    virtual void MouseDown(TMouseButton button, TShiftState shift, TPoint pos);
    // The object under a control position, as a left press would find it (or nullptr).
    // The hit regions are kept from one refresh to the next (measuring autosized texts
    // is what takes the time), so a click on a page of many objects stays quick.
    TKPObject *ObjectAtPoint(TPoint pos) const;

    virtual void EngineChanged(TKPEngine *sender, TKorvanStream *object, bool isLoading);
    virtual void DoClickObject(TKPObject *object);
    virtual void DoDblClickObject(TKPObject *object);

    TKPClickObjectEvent OnClickObject;
    TKPClickObjectEvent OnDblClickObject;
    TKPClickButtonEvent OnClickButton;
    TNotifyEvent OnChangePage;

protected:
    // Resize handling: Stretch recomputes the zoom, then the display is refreshed.
    virtual void DoResize();
    // Scale took a new value (before the refresh).
    virtual void ZoomChanged() {}
    void UpdatePageRect();
    IDisplayHost *host_ = nullptr;

private:
    void AttachEngine(TKPEngine *engine);
    void DetachEngine();

    TKPEngine *engine_ = nullptr;
    int pageIndex_ = -1;
    double scale_ = 100;
    bool autosize_ = false, center_ = false, stretch_ = false;
    TColor color_ = kDefaultColor;
    bool imageStale_ = true;
    TRect pageRect_;
    TClickTimer clicks_;
    struct THitEntry {
        TKPObject *Object;
        THitRegion Region;
    };
    const std::vector<THitEntry> &HitEntries() const;
    mutable std::vector<THitEntry> hitEntries_; // candidates, topmost first
    mutable bool hitEntriesValid_ = false;
    TShiftState pressShift_ = 0;
    int32_t width_ = 100, height_ = 100;
};

} // namespace pressel
