// Where a page lies on a display at a zoom, how page and screen coordinates convert, and
// which object a point on the page hits. Shared by the page display, the active display
// and the design surface; no toolkit involved.
#pragma once
#include "canvas/Geometry.h"
#include "kpclasses/KPTypes.h"

#include <cstdint>
#include <vector>

namespace pressel {

class TKPPage;
class TKPObject;

// The zoom rule: x in (0, 1001) cut to three decimals (towards zero), anything else 100.
double NormalizeScale(double x);

// The largest page image a display allocates: pixels in all and pixels on a side.
constexpr int64_t kMaxDisplayImagePixels = int64_t(1) << 28;
constexpr int64_t kMaxDisplayImageSide = 1 << 20;
// True when an image of w by h pixels may be allocated (both at least 0).
bool DisplayImageFits(int64_t w, int64_t h);

// trunc(f * page width), trunc(f * page height), computed without overflow; the result
// is only meaningful when ScaledPageFits holds.
TSize ScaledPageSize(const TKPPage &page, double zoomFactor);
// True when the page at this zoom factor fits into a page image.
bool ScaledPageFits(const TKPPage &page, double zoomFactor);

// The page rectangle on a control of clientW by clientH: (0, 0) to the scaled page size,
// moved to the middle on each axis where center is on and the page is smaller.
TRect ComputePageRect(const TKPPage &page, double zoomFactor, int32_t clientW, int32_t clientH,
                      bool center);

// The coordinate rules of the displays: page x lies at PageRect.left + trunc(x * zoom).
struct TDisplayGeometry {
    TRect PageRect;
    double ZoomFactor = 1;

    int32_t PageToScreenX(int32_t x) const;
    int32_t PageToScreenY(int32_t y) const;
    int32_t PageToScreenLength(int32_t d) const;
    // trunc(d / zoom) when zoom > 0, else d.
    int32_t ScreenToPageLength(int32_t d) const;
    // The screen point relative to PageRect's top-left corner.
    TPoint ToPageRelative(TPoint screen) const {
        return {screen.X - PageRect.Left, screen.Y - PageRect.Top};
    }
};

// The region an object answers clicks in, at a zoom, relative to the top-left corner of
// the page on screen: a line is the convex hull of two 8-pixel squares centred on its
// scaled end points, every other object its scaled rectangle. A rectangle of no width or
// height still covers one pixel, so such an object can be clicked and caught.
class THitRegion {
public:
    // Rectangles contain their left and top edges, not their right and bottom ones;
    // the hull of a line contains its whole outline.
    bool Contains(TPoint p) const;
    // True when the region and the rectangle (normalised, right and bottom exclusive)
    // share a pixel.
    bool Intersects(const TRect &r) const;
    bool IsPolygon() const { return !points_.empty(); }
    const TRect &Bounds() const { return bounds_; }

private:
    friend THitRegion HitRegionOf(const TKPObject &object, double zoomFactor);
    TRect bounds_;               // the rectangle, or the bounding box of the polygon
    std::vector<TPoint> points_; // convex polygon, counter-clockwise; empty for a rectangle
};
THitRegion HitRegionOf(const TKPObject &object, double zoomFactor);

// The screen rectangle of an object (not a line) at a zoom relative to the page corner:
// (trunc(L * f), trunc(T * f)) + (trunc(W * f), trunc(H * f)).
TRect ScaledObjectRect(const TKPObject &object, double zoomFactor);

// The paint-option filter of clicks and rubber bands: fields need kpShowFields, other
// objects kpShowForm; invisible objects only when includeInvisible (the design surface).
bool IsHitCandidate(const TKPObject &object, TkpPaintOptions options, bool includeInvisible);

// The topmost object of the page (last child first) whose hit region contains p (relative
// to the page corner on screen), or nullptr.
TKPObject *ObjectAt(const TKPPage &page, TkpPaintOptions options, bool includeInvisible,
                    double zoomFactor, TPoint p);

// The visible candidates whose hit regions meet the band (page-relative screen pixels,
// any corner order), from the last child to the first: what a rubber band catches.
std::vector<TKPObject *> ObjectsInBand(const TKPPage &page, TkpPaintOptions options,
                                       double zoomFactor, const TRect &band);

// The double-click rule: a press less than 400 ms after the last dispatched one is a
// double click; the system's setting is not used. The first press is always a click.
class TClickTimer {
public:
    // Records the press at tick now (milliseconds) and says whether it is a double click.
    bool Press(uint32_t now);
    uint32_t LastClickTick() const { return last_; }

private:
    uint32_t last_ = 0;
    bool any_ = false;
};

} // namespace pressel
