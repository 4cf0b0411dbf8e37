/*
 * Maps between page design pixels and the zoomed screen, and decides what a pointer or a rubber
 * band hits. Scaled sizes come from ScaleTrunc and are clamped to 32 bits. ComputePageRect places
 * the page in the client area, and TDisplayGeometry offsets coordinates from that rectangle.
 * HitRegionOf builds an object's region: a box, or a convex hull around a slanted line. ObjectAt
 * and ObjectsInBand test objects against these regions, starting from the last child. TClickTimer
 * tells a double press from two single ones.
 */
#include "kpcontrols/DisplayGeometry.h"

#include "kpclasses/KPObject.h"
#include "kpclasses/Paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pressel {

namespace {

// Saturates instead of wrapping, so coordinates near the 32-bit limits stay at the limit.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The cross product (a − o) × (b − o) in 64-bit arithmetic. It is positive when b lies to the left
// of the direction o → a.
int64_t Cross(TPoint o, TPoint a, TPoint b) {
    return int64_t(a.X - o.X) * (b.Y - o.Y) - int64_t(a.Y - o.Y) * (b.X - o.X);
}

// Convex hull (Andrew's monotone chain), counter-clockwise in the usual orientation of
// the cross product, without collinear points.
std::vector<TPoint> Hull(std::vector<TPoint> p) {
    // The monotone chain needs the points sorted by x, then y, with duplicates removed. Fewer than
    // three distinct points are returned as they are.
    std::sort(p.begin(), p.end(),
              [](TPoint a, TPoint b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    std::vector<TPoint> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The lower chain is built left to right. A point is popped while the last turn is not
        // strictly left; popping on zero is what drops collinear points.
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The upper chain is built right to left. t = k + 1 stops the popping from eating into the
    // lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The last point added repeats the first point, so it is dropped.
    h.resize(k - 1);
    return h;
}

// Projection interval of the points on the axis (ax, ay).
void Project(const TPoint *p, size_t n, int64_t ax, int64_t ay, int64_t &lo, int64_t &hi) {
    lo = std::numeric_limits<int64_t>::max();
    hi = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < n; ++i) {
        int64_t v = ax * p[i].X + ay * p[i].Y;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

} // namespace

double NormalizeScale(double x) {
    // A scale in (0, 1001) is truncated to three decimals, so 1.23456 becomes 1.234. Zero,
    // negative, NaN and larger values become 100.
    if (x > 0 && x < 1001)
        return std::trunc(x * 1000) / 1000;
    return 100;
}

bool DisplayImageFits(int64_t w, int64_t h) {
    if (w < 0 || h < 0 || w > kMaxDisplayImageSide || h > kMaxDisplayImageSide)
        return false;
    // Negative or over-long sides are refused before the area is compared.
    return w * h <= kMaxDisplayImagePixels;
}

TSize ScaledPageSize(const TKPPage &page, double zoomFactor) {
    return {ScaleTrunc(zoomFactor, page.Width()), ScaleTrunc(zoomFactor, page.Height())};
}

bool ScaledPageFits(const TKPPage &page, double zoomFactor) {
    // Computed in doubles instead of with ScaleTrunc, so an oversized product is refused rather
    // than clamped. The negated test also refuses NaN.
    double w = std::trunc(zoomFactor * page.Width()), h = std::trunc(zoomFactor * page.Height());
    if (!(w >= 0 && h >= 0) || w > double(kMaxDisplayImageSide) || h > double(kMaxDisplayImageSide))
        return false;
    return DisplayImageFits(int64_t(w), int64_t(h));
}

TRect ComputePageRect(const TKPPage &page, double zoomFactor, int32_t clientW, int32_t clientH,
                      bool center) {
    TSize s = ScaledPageSize(page, zoomFactor);
    TRect r{0, 0, s.cx, s.cy};
    // The page is centred only along an axis where it is smaller than the client area. A 600-pixel
    // page in an 800-pixel client gets Left 100 and Right 700; otherwise it starts at 0.
    if (center && s.cx < clientW) {
        r.Left = Clamp32((int64_t(clientW) - s.cx) / 2);
        r.Right = Clamp32(int64_t(r.Left) + s.cx);
    }
    if (center && s.cy < clientH) {
        r.Top = Clamp32((int64_t(clientH) - s.cy) / 2);
        r.Bottom = Clamp32(int64_t(r.Top) + s.cy);
    }
    return r;
}

int32_t TDisplayGeometry::PageToScreenX(int32_t x) const {
    return DeviceCoord(PageRect.Left, ZoomFactor, x);
}

int32_t TDisplayGeometry::PageToScreenY(int32_t y) const {
    return DeviceCoord(PageRect.Top, ZoomFactor, y);
}

int32_t TDisplayGeometry::PageToScreenLength(int32_t d) const {
    return ScaleTrunc(ZoomFactor, d);
}

int32_t TDisplayGeometry::ScreenToPageLength(int32_t d) const {
    // Bounding the double before converting it keeps the conversion to int64 defined. A zoom of
    // zero or less returns d unchanged.
    if (ZoomFactor > 0)
        return Clamp32(int64_t(std::clamp(std::trunc(d / ZoomFactor), -9.2e18, 9.2e18)));
    return d;
}

TRect ScaledObjectRect(const TKPObject &o, double f) {
    // The right and bottom edges are the scaled origin plus the scaled size, not the scaled far
    // edge.
    int32_t x = ScaleTrunc(f, o.Left()), y = ScaleTrunc(f, o.Top());
    return {x, y, Clamp32(int64_t(x) + ScaleTrunc(f, o.Width())),
            Clamp32(int64_t(y) + ScaleTrunc(f, o.Height()))};
}

THitRegion HitRegionOf(const TKPObject &o, double f) {
    THitRegion region;
    if (auto *line = dynamic_cast<const TKPLine *>(&o)) {
        TPoint a{ScaleTrunc(f, line->X1()), ScaleTrunc(f, line->Y1())};
        TPoint b{ScaleTrunc(f, line->X2()), ScaleTrunc(f, line->Y2())};
        // The line's box grows by 4 screen pixels on each side, so a thin line can be hit. A
        // horizontal or vertical line keeps this box as its whole region.
        region.bounds_ = {
            Clamp32(int64_t(std::min(a.X, b.X)) - 4), Clamp32(int64_t(std::min(a.Y, b.Y)) - 4),
            Clamp32(int64_t(std::max(a.X, b.X)) + 4), Clamp32(int64_t(std::max(a.Y, b.Y)) + 4)};
        if (a.X != b.X && a.Y != b.Y) {
            // A slanted line is the hull of the 8 × 8 squares around its two ends. For
            // (0,0)–(10,10) the hull has the 6 points (−4,−4), (4,−4), (14,6), (14,14), (6,14),
            // (−4,4).
            std::vector<TPoint> corners;
            for (TPoint c : {a, b})
                for (int dx : {-4, 4})
                    for (int dy : {-4, 4})
                        corners.push_back({Clamp32(int64_t(c.X) + dx), Clamp32(int64_t(c.Y) + dy)});
            region.points_ = Hull(std::move(corners));
        }
        return region;
    }
    TRect r = ScaledObjectRect(o, f);
    // Flipped edges are swapped, and a zero width or height becomes one pixel, so even an empty
    // object can be hit.
    if (r.Right < r.Left)
        std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top)
        std::swap(r.Top, r.Bottom);
    if (r.Right == r.Left)
        r.Right = Clamp32(int64_t(r.Left) + 1);
    if (r.Bottom == r.Top)
        r.Bottom = Clamp32(int64_t(r.Top) + 1);
    region.bounds_ = r;
    return region;
}

bool THitRegion::Contains(TPoint p) const {
    // The box test is half-open: the right and bottom edges are outside.
    if (points_.empty())
        return p.X >= bounds_.Left && p.X < bounds_.Right && p.Y >= bounds_.Top &&
               p.Y < bounds_.Bottom;
    // The hull runs counter-clockwise, so p is inside unless some edge has it strictly on its
    // right. Points exactly on an edge count as inside.
    for (size_t i = 0; i < points_.size(); ++i)
        if (Cross(points_[i], points_[(i + 1) % points_.size()], p) < 0)
            return false;
    return true;
}

bool THitRegion::Intersects(const TRect &band) const {
    TRect b{std::min(band.Left, band.Right), std::min(band.Top, band.Bottom),
            std::max(band.Left, band.Right), std::max(band.Top, band.Bottom)};
    // A band with no area after normalising hits nothing.
    if (b.Right <= b.Left || b.Bottom <= b.Top)
        return false;
    if (points_.empty())
        return b.Left < bounds_.Right && bounds_.Left < b.Right && b.Top < bounds_.Bottom &&
               bounds_.Top < b.Bottom;
    // Separating axes: the band's two axes and the normals of the hull's edges; the band
    // is taken as the closed box of its pixel positions.
    TPoint box[4] = {
        {b.Left, b.Top}, {b.Right - 1, b.Top}, {b.Right - 1, b.Bottom - 1}, {b.Left, b.Bottom - 1}};
    std::vector<std::pair<int64_t, int64_t>> axes = {{1, 0}, {0, 1}};
    for (size_t i = 0; i < points_.size(); ++i) {
        TPoint a = points_[i], c = points_[(i + 1) % points_.size()];
        // Each hull edge (a → c) contributes the normal (c.Y − a.Y, a.X − c.X) as a test axis.
        axes.push_back({int64_t(c.Y) - a.Y, int64_t(a.X) - c.X});
    }
    for (auto [ax, ay] : axes) {
        int64_t lo1, hi1, lo2, hi2;
        Project(points_.data(), points_.size(), ax, ay, lo1, hi1);
        Project(box, 4, ax, ay, lo2, hi2);
        // Projections that are apart on any axis mean the shapes are apart. Touching projections
        // still count as meeting.
        if (hi1 < lo2 || hi2 < lo1)
            return false;
    }
    return true;
}

bool IsHitCandidate(const TKPObject &o, TkpPaintOptions options, bool includeInvisible) {
    bool field = dynamic_cast<const TKPField *>(&o) != nullptr;
    // Fields are hit candidates only under kpShowFields, and every other object only under
    // kpShowForm.
    if (!HasOption(options, field ? kpShowFields : kpShowForm))
        return false;
    return includeInvisible || o.Visible();
}

TKPObject *ObjectAt(const TKPPage &page, TkpPaintOptions options, bool includeInvisible,
                    double zoomFactor, TPoint p) {
    // Children are tried from the last index down, so the first hit is the child with the highest
    // index.
    for (int i = page.ObjectCount() - 1; i >= 0; --i) {
        TKPObject *o = page.Objects(i);
        if (!o || !IsHitCandidate(*o, options, includeInvisible))
            continue;
        if (HitRegionOf(*o, zoomFactor).Contains(p))
            return o;
    }
    return nullptr;
}

std::vector<TKPObject *> ObjectsInBand(const TKPPage &page, TkpPaintOptions options,
                                       double zoomFactor, const TRect &band) {
    std::vector<TKPObject *> found;
    for (int i = page.ObjectCount() - 1; i >= 0; --i) {
        TKPObject *o = page.Objects(i);
        // A band never collects invisible objects.
        if (o && IsHitCandidate(*o, options, false) && HitRegionOf(*o, zoomFactor).Intersects(band))
            found.push_back(o);
    }
    return found;
}

bool TClickTimer::Press(uint32_t now) {
    // The unsigned difference stays correct when the clock wraps: last 0xFFFFFF00 and now 0x40
    // differ by 320, which is under 400, so that is a double press.
    bool dbl = any_ && uint32_t(now - last_) < 400;
    any_ = true;
    last_ = now;
    return dbl;
}

} // namespace pressel
