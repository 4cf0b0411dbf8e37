/*
 * Keeps which engine and page a display shows, its zoom, size and colour, and turns every change
 * of these into RefreshDisplay. RefreshDisplay marks the cached image stale, drops the hit
 * regions, reapplies Autosize, recomputes the page rectangle and asks the host to repaint.
 * AttachEngine registers a display listener and a free notification, and DetachEngine removes
 * them; the destructor calls DetachEngine. Size arrives through SetBounds (where Autosize may
 * substitute the page's size) or Resized, and both end in DoResize, where Stretch recomputes the
 * scale. PaintImage draws the page and then builds the hit list that ObjectAtPoint and MouseDown
 * use to dispatch clicks to the virtual click handlers.
 */
#include "kpcontrols/KPDisplayLogic.h"

#include "canvas/Canvas.h"
#include "kpclasses/KPObject.h"

#include <algorithm>
#include <cmath>

namespace pressel {

TKPDisplayLogic::TKPDisplayLogic(IDisplayHost *host) : host_(host) {}

TKPDisplayLogic::~TKPDisplayLogic() {
    DetachEngine();
}

void TKPDisplayLogic::AttachEngine(TKPEngine *engine) {
    // Both callbacks capture this; DetachEngine removes them before the logic or the engine goes
    // away.
    engine_ = engine;
    engine_->AddDisplayListener(this,
                                [this](TKPEngine *sender, TKorvanStream *object, bool loading) {
                                    EngineChanged(sender, object, loading);
                                });
    // When the engine is freed, SetFormEngine(nullptr) detaches it and refreshes an empty display.
    engine_->AddFreeNotification(this, [this] { SetFormEngine(nullptr); });
}

void TKPDisplayLogic::DetachEngine() {
    if (!engine_)
        return;
    engine_->RemoveDisplayListener(this);
    engine_->RemoveFreeNotification(this);
    engine_ = nullptr;
}

void TKPDisplayLogic::SetFormEngine(TKPEngine *engine) {
    if (engine != engine_) {
        // The old engine's callbacks are removed before the new engine's are added.
        DetachEngine();
        if (engine)
            AttachEngine(engine);
    }
    // A newly attached engine with no page shown starts at page 0.
    if (engine_ && pageIndex_ == -1)
        SetPageIndex(0);
    RefreshDisplay();
}

void TKPDisplayLogic::SetPageIndex(int index) {
    // No engine, or an index out of range, gives -1 (no page); -1 itself is accepted.
    pageIndex_ = (engine_ && index >= -1 && index < engine_->PageCount()) ? index : -1;
    if (pageIndex_ >= 0) {
        try {
            // Expressions are recalculated for the page now shown. If that throws, the display is
            // still refreshed before the error propagates.
            engine_->CalculateExpressions();
        } catch (...) {
            RefreshDisplay();
            throw;
        }
    }
    if (OnChangePage)
        OnChangePage();
    RefreshDisplay();
}

bool TKPDisplayLogic::SetScale(double x) {
    double v = NormalizeScale(x);
    // The fit check runs before scale_ changes, so a refused zoom leaves Scale and the image
    // untouched.
    if (TKPPage *page = CurrentPage(); page && !ScaledPageFits(*page, v / 100))
        return false;
    const bool changed = v != scale_;
    scale_ = v;
    if (changed)
        ZoomChanged();
    RefreshDisplay();
    return true;
}

void TKPDisplayLogic::SetAutosize(bool v) {
    autosize_ = v;
    // Autosize and Stretch exclude each other: switching one on switches the other off.
    if (v)
        stretch_ = false;
    RefreshDisplay();
}

void TKPDisplayLogic::SetStretch(bool v) {
    stretch_ = v;
    if (v)
        autosize_ = false;
    RefreshDisplay();
}

void TKPDisplayLogic::SetCenter(bool v) {
    center_ = v;
    RefreshDisplay();
}

void TKPDisplayLogic::SetColor(TColor c) {
    color_ = c;
    RefreshDisplay();
}

TKPPage *TKPDisplayLogic::CurrentPage() const {
    if (engine_ && pageIndex_ >= 0 && pageIndex_ < engine_->PageCount())
        return engine_->Pages(pageIndex_);
    return nullptr;
}

int TKPDisplayLogic::PageCount() const {
    return engine_ ? engine_->PageCount() : 0;
}

void TKPDisplayLogic::UpdatePageRect() {
    TKPPage *page = CurrentPage();
    pageRect_ = page ? ComputePageRect(*page, ZoomFactor(), width_, height_, center_) : TRect{};
}

void TKPDisplayLogic::RefreshDisplay() {
    imageStale_ = true;
    hitEntriesValid_ = false;
    hitEntries_.clear();
    if (autosize_ && CurrentPage())
        SetBounds(width_, height_); // CanResize gives the page's size
    UpdatePageRect();
    if (host_)
        host_->Invalidate();
}

TSize TKPDisplayLogic::CanResize(int32_t w, int32_t h) const {
    if (TKPPage *page = CurrentPage(); autosize_ && page)
        return ScaledPageSize(*page, ZoomFactor());
    return {std::max(w, 0), std::max(h, 0)};
}

void TKPDisplayLogic::SetBounds(int32_t w, int32_t h) {
    TSize s = CanResize(w, h);
    // An unchanged size returns here. This also stops the Autosize call from RefreshDisplay from
    // resizing and refreshing again.
    if (s.cx == width_ && s.cy == height_)
        return;
    width_ = s.cx;
    height_ = s.cy;
    if (host_)
        host_->ApplySize(width_, height_);
    DoResize();
}

void TKPDisplayLogic::Resized(int32_t w, int32_t h) {
    // Unlike SetBounds, no ApplySize is sent and Autosize is not consulted; the window already has
    // this size.
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width_ && h == height_)
        return;
    width_ = w;
    height_ = h;
    DoResize();
}

void TKPDisplayLogic::DoResize() {
    TKPPage *page = CurrentPage();
    // The smaller ratio is used so the whole page fits. A 800×600 control and a 400×400 page give
    // min(2, 1.5) × 100 = 150 %.
    if (stretch_ && page && page->Width() > 0 && page->Height() > 0)
        SetScale(std::min(double(width_) / page->Width(), double(height_) / page->Height()) * 100);
    RefreshDisplay();
}

namespace {

// A positive whole number in decimal digits, or 0.
int ParsePercent(const std::string &s) {
    // More than nine digits is refused, so std::stoi cannot overflow.
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(s);
}

int32_t Proportional(int32_t a, int32_t num, int32_t den) {
    // The result is truncated and clamped to 0 … INT32_MAX. For example, Proportional(1100, 600,
    // 800) = 825.
    if (den <= 0)
        return 0;
    double v = std::trunc(double(a) * num / den);
    return int32_t(std::clamp(v, 0.0, 2147483647.0));
}

} // namespace

bool TKPDisplayLogic::ApplyZoom(const TZoomBox &box, int percent) {
    return ApplyZoom(box, std::to_string(percent));
}

bool TKPDisplayLogic::ApplyZoom(const TZoomBox &box, const std::string &zoom) {
    TKPPage *page = CurrentPage();
    if (!page)
        return false;
    // Fitting switches Stretch on, so each SetBounds below recomputes the scale from the new size.
    SetAutosize(false);
    SetStretch(true);
    const int32_t b = box.Border, v = box.VScrollWidth, h = box.HScrollArrow;
    const int32_t pw = page->Width(), ph = page->Height();
    bool accepted = true;
    if (zoom == "PW") {
        // Fit width: the box width less the border, with the height in page proportion. If that
        // height overflows the box, a vertical scroll bar will show, so the width also loses its
        // width. With a page of 800×1100, a box 604 wide and a border of 4, W = 600 and H = 825.
        int32_t W = box.Width - b, H = Proportional(ph, W, pw);
        if (box.Height + b < H) {
            W = box.Width - b - v;
            H = Proportional(ph, W, pw);
        }
        SetBounds(W, H);
    } else if (zoom == "PH") {
        int32_t H = box.Height - b, W = Proportional(pw, H, ph);
        if (box.Width + b < W) {
            H = box.Height - b - h;
            W = Proportional(pw, H, ph);
        }
        SetBounds(W, H);
    } else if (int n = ParsePercent(zoom); n > 0) {
        // Autosize is on only during SetScale, so its refresh sizes the control to the scaled
        // page.
        SetAutosize(true);
        accepted = SetScale(n);
        SetAutosize(false);
    }
    int32_t W = width_, H = height_;
    // The control grows to at least fill the box, leaving room for a scroll bar on one axis where
    // the other axis overflows.
    if (box.Height + b < H && W < box.Width + b + v)
        W = box.Width - b - v;
    else if (W < box.Width + b)
        W = box.Width - b;
    if (box.Width + b < W && H < box.Height + b + h)
        H = box.Height - b - h;
    else if (H < box.Height + b)
        H = box.Height - b;
    SetBounds(W, H);
    return accepted;
}

void TKPDisplayLogic::PaintImage(TCanvas &canvas) {
    UpdatePageRect();
    TKPPage *page = CurrentPage();
    canvas.Brush = {color_, bsSolid};
    if (!page) {
        canvas.FillRect({0, 0, width_, height_});
        imageStale_ = false;
        return;
    }
    // The page is painted first, and then the four strips outside pageRect_ are filled in Color;
    // the strips overlap at the corners.
    page->PaintPage(canvas, pageRect_, PaintMode());
    const TRect &r = pageRect_;
    canvas.Brush = {color_, bsSolid};
    if (r.Left > 0)
        canvas.FillRect({0, 0, r.Left, height_});
    if (r.Right < width_)
        canvas.FillRect({r.Right, 0, width_, height_});
    if (r.Top > 0)
        canvas.FillRect({0, 0, width_, r.Top});
    if (r.Bottom < height_)
        canvas.FillRect({0, r.Bottom, width_, height_});
    imageStale_ = false;
    HitEntries(); // measured now, while the page's texts are fresh in the font caches
}

const std::vector<TKPDisplayLogic::THitEntry> &TKPDisplayLogic::HitEntries() const {
    // The list is cached until RefreshDisplay invalidates it.
    if (hitEntriesValid_)
        return hitEntries_;
    hitEntries_.clear();
    if (TKPPage *page = CurrentPage()) {
        const TkpPaintOptions options = engine_->PaintOptions();
        // Objects are walked from the last index down, so ObjectAtPoint's first match is the
        // topmost object.
        for (int i = page->ObjectCount() - 1; i >= 0; --i) {
            TKPObject *o = page->Objects(i);
            if (o && IsHitCandidate(*o, options, FindsInvisible()))
                hitEntries_.push_back({o, HitRegionOf(*o, ZoomFactor())});
        }
    }
    hitEntriesValid_ = true;
    return hitEntries_;
}

TKPObject *TKPDisplayLogic::ObjectAtPoint(TPoint pos) const {
    if (!CurrentPage())
        return nullptr;
    // Control positions are converted to page-relative ones, which is what the hit regions use.
    const TPoint p = Geometry().ToPageRelative(pos);
    for (const THitEntry &e : HitEntries())
        if (e.Region.Contains(p))
            return e.Object;
    return nullptr;
}

void TKPDisplayLogic::MouseDown(TMouseButton button, TShiftState shift, TPoint pos) {
    // The key state is stored for every button, even one that is then ignored.
    pressShift_ = shift;
    if (button != mbLeft || !engine_ || !CurrentPage())
        return;
    TKPObject *object = ObjectAtPoint(pos);
    // The click timer decides between a click and a double click from the tick; without a host the
    // tick is 0.
    if (clicks_.Press(host_ ? host_->TickCount() : 0))
        DoDblClickObject(object);
    else
        DoClickObject(object);
}

void TKPDisplayLogic::EngineChanged(TKPEngine *, TKorvanStream *, bool isLoading) {
    // Changes during loading do not pick a page; the first change after loading selects page 0 if
    // none is shown.
    if (!isLoading && pageIndex_ == -1)
        SetPageIndex(0);
    RefreshDisplay();
}

void TKPDisplayLogic::DoClickObject(TKPObject *object) {
    // A button goes to OnClickButton when that handler is set. Every other case, including a null
    // object, goes to OnClickObject.
    if (auto *button = dynamic_cast<TKPButton *>(object); button && OnClickButton) {
        OnClickButton(button);
        return;
    }
    if (OnClickObject)
        OnClickObject(object);
}

void TKPDisplayLogic::DoDblClickObject(TKPObject *object) {
    if (OnDblClickObject)
        OnDblClickObject(object);
}

} // namespace pressel
