/*
 * Supplies the playback's affine arithmetic, its rounding to device pixels, curve flattening and
 * polygon filling. Arcs and Bezier curves are appended as points to the caller's vectors.
 * FillFigures turns closed point lists into edges, scans each device row at its centre, and merges
 * rows with equal spans into one FillRect, drawing on a budget it shares with its caller.
 */
#include "metafile/MetafileGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pressel {

// The result applies this transform, then n: a shift of E = 5 followed by a scale of n.A = 2 gives
// A = 2 and E = 10.
TAffine TAffine::Then(const TAffine &n) const {
    // Columns of this transform, each mapped through n.
    return {n.A * A + n.C * B, n.B * A + n.D * B,       n.A * C + n.C * D,
            n.B * C + n.D * D, n.A * E + n.C * F + n.E, n.B * E + n.D * F + n.F};
}

bool TAffine::Usable() const {
    for (double v : {A, B, C, D, E, F})
        if (!std::isfinite(v))
            return false;
    // Finite entries can still overflow the determinant: A = D = 1e200 gives infinity.
    double det = Det();
    return std::isfinite(det) && det != 0;
}

int32_t DeviceRound(double v) {
    constexpr double kLimit = double(1 << 24);
    // Only NaN fails v == v. Everything else is clamped to plus or minus 2^24, so 1e12 becomes
    // 16777216.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::lround(std::clamp(v, -kLimit, kLimit)));
}

double EllipseAngle(double cx, double cy, double rx, double ry, double x, double y) {
    // Dividing by the radii maps the ellipse onto a unit circle, and y is negated because it grows
    // downwards: a point straight above the centre gives pi/2.
    double dx = rx != 0 ? (x - cx) / rx : 0, dy = ry != 0 ? (y - cy) / ry : 0;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(-dy, dx);
}

void AppendArc(std::vector<TPointD> &out, double cx, double cy, double rx, double ry, double start,
               double sweep, int steps) {
    steps = std::max(steps, 4);
    // A quarter turn at 16 steps gives 4 segments and 5 points. At least one segment is drawn, and
    // longer sweeps are capped at 4 * steps segments.
    int n = std::max(1, int(std::ceil(std::abs(sweep) / (2 * std::numbers::pi) * steps)));
    n = std::min(n, 4 * steps);
    for (int i = 0; i <= n; ++i) {
        double t = start + sweep * i / n;
        out.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
    }
}

void AppendBezier(std::vector<TPointD> &out, TPointD p0, TPointD p1, TPointD p2, TPointD p3,
                  int steps) {
    // t starts at 1 / steps, so a point shared by consecutive segments appears once.
    steps = std::clamp(steps, 1, 64);
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(
            {a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
    }
}

namespace {

// Dir is +1 for an edge running down the surface and -1 for one running up. Horizontal edges are
// never stored, so XAt never divides by zero.
struct Edge {
    double X0, Y0, X1, Y1; // Y0 < Y1
    int Dir;
    double XAt(double y) const { return X0 + (X1 - X0) * (y - Y0) / (Y1 - Y0); }
};

constexpr double kFar = 1e9;

struct Span {
    int32_t L, R;
    bool operator==(const Span &) const = default;
};

} // namespace

void FillFigures(TCanvas &canvas, const std::vector<TFigure> &figures, bool winding,
                 const TRect &clip, uint64_t &budget) {
    if (canvas.Brush.Style == bsClear || clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return;
    std::vector<Edge> edges;
    double top = 0, bottom = 0;
    for (const TFigure &f : figures) {
        size_t n = f.Points.size();
        for (size_t i = 0; n > 2 && i < n; ++i) {
            TPointD a = f.Points[i], b = f.Points[(i + 1) % n];
            if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) ||
                !std::isfinite(b.Y))
                continue;
            // Far outside any surface the exact place no longer matters, and the
            // arithmetic below stays finite.
            for (TPointD *p : {&a, &b}) {
                p->X = std::clamp(p->X, -kFar, kFar);
                p->Y = std::clamp(p->Y, -kFar, kFar);
            }
            if (a.Y == b.Y)
                continue;
            Edge e = a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1};
            if (edges.empty()) {
                top = e.Y0;
                bottom = e.Y1;
            }
            top = std::min(top, e.Y0);
            bottom = std::max(bottom, e.Y1);
            edges.push_back(e);
        }
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.Y0 < b.Y0; });
    // Rows whose centre lies inside [top, bottom).
    int64_t first = std::max<int64_t>(clip.Top, int64_t(std::ceil(top - 0.5)));
    // A row is covered when its centre row + 0.5 lies in [top, bottom): top 2.3 gives ceil(1.8) =
    // 2, and top 2.6 gives 3.
    int64_t last = std::min<int64_t>(clip.Bottom, int64_t(std::ceil(bottom - 0.5)));

    std::vector<const Edge *> active;
    std::vector<std::pair<double, int>> hits;
    std::vector<Span> spans, previous;
    int64_t previousStart = first;
    size_t next = 0;
    int64_t done = first; // rows before this one are handled
    auto flush = [&](int64_t endRow) {
        for (const Span &s : previous)
            canvas.FillRect({s.L, int32_t(previousStart), s.R, int32_t(endRow)});
        previous.clear();
    };
    for (int64_t row = first; row < last; ++row) {
        double yc = row + 0.5;
        // Edges join once their top reaches the row centre and leave once their bottom does.
        while (next < edges.size() && edges[next].Y0 <= yc)
            active.push_back(&edges[next++]);
        std::erase_if(active, [yc](const Edge *e) { return e->Y1 <= yc; });
        uint64_t cost = active.size() + 1;
        // When the budget cannot pay for a row, it is set to zero, and the rows gathered so far
        // are still filled.
        if (budget < cost) {
            budget = 0;
            break;
        }
        budget -= cost;
        hits.clear();
        for (const Edge *e : active)
            if (e->Y0 <= yc)
                hits.emplace_back(e->XAt(yc), e->Dir);
        std::sort(hits.begin(), hits.end());
        spans.clear();
        int wind = 0;
        for (size_t i = 0; i + 1 < hits.size(); ++i) {
            wind += hits[i].second;
            bool inside = winding ? wind != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            int64_t l = std::max<int64_t>(clip.Left, int64_t(std::ceil(hits[i].first - 0.5)));
            int64_t r = std::min<int64_t>(clip.Right, int64_t(std::ceil(hits[i + 1].first - 0.5)));
            if (l >= r)
                continue;
            if (!spans.empty() && spans.back().R >= l)
                spans.back().R = std::max<int32_t>(spans.back().R, int32_t(r));
            else
                spans.push_back({int32_t(l), int32_t(r)});
        }
        // Equal spans extend the rectangle begun at previousStart, so a straight-sided shape from
        // y 10 to 20 gives one FillRect.
        if (spans != previous) {
            flush(row);
            previous = spans;
            previousStart = row;
        }
        done = row + 1;
    }
    flush(done);
}

} // namespace pressel
