// The drawing records of metafile playback: shapes, lines, curves and paths.
#include "metafile/MetafilePlayback.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace pressel {

namespace {

constexpr double kPi = std::numbers::pi;

bool Hatched(const TMfBrush &b) {
    return b.Style != bsSolid && b.Style != bsClear;
}

// Points of a point record as logical coordinates (32-bit or 16-bit pairs).
std::vector<TPointD> ReadPoints(std::string_view bytes, size_t count, bool small) {
    std::vector<TPointD> pts(count);
    for (size_t i = 0; i < count; ++i) {
        if (small) {
            int16_t v[2];
            std::memcpy(v, bytes.data() + 4 * i, 4);
            pts[i] = {double(v[0]), double(v[1])};
        } else {
            int32_t v[2];
            std::memcpy(v, bytes.data() + 8 * i, 8);
            pts[i] = {double(v[0]), double(v[1])};
        }
    }
    return pts;
}

bool SmallPoints(uint32_t type) {
    return type >= U_EMR_POLYBEZIER16 && type <= U_EMR_POLYDRAW16;
}

} // namespace

// The square root of the determinant's magnitude is the mean scale of the two axes and is
// unchanged by rotation: scaling x by 2 and y by 8 gives a determinant of 16 and a scale of 4.
double TMetafilePlayback::LogicalScale() {
    return std::sqrt(std::abs(Transform().Det()));
}

TPoint TMetafilePlayback::DevPoint(TPointD p) {
    TPointD d = Dev(p);
    return {DeviceRound(d.X), DeviceRound(d.Y)};
}

// All four corners are mapped and their bounds taken, so a mirrored or turned mapping still gives
// Left <= Right and Top <= Bottom.
TRect TMetafilePlayback::DevRect(double l, double t, double r, double b) {
    TPointD c[4] = {Dev({l, t}), Dev({r, t}), Dev({l, b}), Dev({r, b})};
    double x0 = c[0].X, x1 = c[0].X, y0 = c[0].Y, y1 = c[0].Y;
    for (const TPointD &p : c) {
        x0 = std::min(x0, p.X);
        x1 = std::max(x1, p.X);
        y0 = std::min(y0, p.Y);
        y1 = std::max(y1, p.Y);
    }
    return {DeviceRound(x0), DeviceRound(y0), DeviceRound(x1), DeviceRound(y1)};
}

// Steps grow with the square root of the larger radius in device pixels: 100 pixels gives ceil(10
// * 8) = 80 steps, and 1 pixel gives 8, raised to the floor of 16. NaN would pass through
// std::clamp unchanged, hence the finite test first.
int TMetafilePlayback::ArcSteps(double rx, double ry) {
    double r = std::max(std::abs(rx), std::abs(ry)) * LogicalScale();
    if (!std::isfinite(r))
        return 256;
    return int(std::clamp(std::ceil(std::sqrt(r) * 8), 16.0, 256.0));
}

// An empty clip draws nothing. The canvas clip is set only when the state clip differs from the
// last one applied; appliedClip_ starts empty, so the first visible draw always sets it.
bool TMetafilePlayback::Visible() {
    const TRect &c = s_.Clip;
    if (c.Right <= c.Left || c.Bottom <= c.Top)
        return false;
    if (appliedClip_ != c) {
        c_.SetClipRect(c);
        appliedClip_ = c;
    }
    return true;
}

// The low style number indexes the table: 5 is the null pen, 6 and 7 draw solid, 8 dotted, and
// anything past the table solid. A cosmetic pen is one pixel wide; otherwise width 3 at a scale of
// 2.5 rounds 7.5 to 8, never below 1.
void TMetafilePlayback::UsePen() {
    static const TPenStyle styles[] = {psSolid, psDash,  psDot,   psDashDot, psDashDotDot,
                                       psClear, psSolid, psSolid, psDot};
    const TMfPen &p = s_.Pen;
    int32_t width = 1;
    if (!p.Cosmetic)
        width = std::max(1, DeviceRound(p.Width * LogicalScale()));
    c_.Pen = {p.Color, p.Style < 9 ? styles[p.Style] : psSolid, width, pmCopy};
}

bool TMetafilePlayback::UseBrush() {
    c_.Brush = {s_.Brush.Color, s_.Brush.Style};
    return s_.Brush.Style != bsClear;
}

// Stock fonts and the default size are scaled by the reference device's vertical scale onto the
// target; other heights by the length of the transform's y column. The sign of the height is kept,
// and its magnitude is at least one pixel.
void TMetafilePlayback::UseFont() {
    const TMfFont &f = s_.Font;
    const TAffine &m = Transform();
    TCanvasFont out;
    out.Name = f.Name;
    double scale = f.DeviceUnits ? std::abs(toTarget_.D) : std::hypot(m.C, m.D);
    int32_t h = f.Height;
    if (h == 0) { // the default size: 16 pixels of the reference device
        h = 16;
        scale = std::abs(toTarget_.D);
    }
    int32_t dev = std::max(1, DeviceRound(std::abs(double(h)) * scale));
    out.Height = h < 0 ? -dev : dev;
    out.Style =
        TFontStyles((f.Weight >= 600 ? 1 << fsBold : 0) | (f.Italic ? 1 << fsItalic : 0) |
                    (f.Underline ? 1 << fsUnderline : 0) | (f.StrikeOut ? 1 << fsStrikeOut : 0));
    out.Charset = f.Charset;
    out.Color = s_.TextColor;
    // A world transform that turns the x axis turns the text with it.
    double turned = std::atan2(-m.B, m.A) - std::atan2(-toTarget_.B, toTarget_.A);
    // The turn is the angle of the logical x axis on the target minus that of the reference
    // device; an axis-aligned world transform that does not mirror x counts as no turn, so the
    // rest of the mapping alone never turns text.
    if (s_.World.AxisAligned() && s_.World.A > 0)
        turned = 0;
    // Radians become tenths of a degree, so a quarter turn adds 900; the sum is then brought into
    // 0..3599, where -900 becomes 2700.
    int32_t esc = f.Escapement + int32_t(std::lround(turned * 1800 / kPi));
    out.Escapement = ((esc % 3600) + 3600) % 3600;
    c_.Font = out;
}

// Inside a path the figures are moved into path_ rather than drawn, and figureOpen_ tells later
// *To records whether the last figure can be continued. Outside, the points are already device
// coordinates and drawing costs one unit per point.
void TMetafilePlayback::DrawFigures(std::vector<TFigure> &figures, bool fill, bool stroke) {
    if (inPath_) {
        for (TFigure &f : figures)
            path_.push_back(std::move(f));
        figureOpen_ = !path_.empty() && !path_.back().Closed;
        return;
    }
    uint64_t points = 0;
    for (const TFigure &f : figures)
        points += f.Points.size();
    if (!Spend(points) || !Visible())
        return;
    if (fill && s_.Brush.Style != bsClear) {
        // With an opaque background (BkMode 2) a hatched brush is laid over a solid fill in the
        // background colour.
        if (Hatched(s_.Brush) && s_.BkMode == 2) {
            c_.Brush = {s_.BkColor, bsSolid};
            FillFigures(c_, figures, s_.FillMode == 2, s_.Clip, budget_);
        }
        UseBrush();
        // FillMode 2 selects the winding rule. The filler draws on the shared budget; once it is
        // empty, stop_ is set.
        FillFigures(c_, figures, s_.FillMode == 2, s_.Clip, budget_);
        if (budget_ == 0)
            stop_ = true;
    }
    if (!stroke || s_.Pen.Style == 5)
        return;
    UsePen();
    std::vector<TPoint> pts;
    for (const TFigure &f : figures) {
        pts.clear();
        for (const TPointD &p : f.Points)
            pts.push_back({DeviceRound(p.X), DeviceRound(p.Y)});
        // A closed figure is stroked back to its first point; fewer than two points draw nothing,
        // and a count beyond Polyline's int is skipped.
        if (f.Closed && !pts.empty())
            pts.push_back(pts.front());
        if (pts.size() >= 2 && pts.size() < size_t(INT_MAX))
            c_.Polyline(pts.data(), int(pts.size()));
    }
}

void TMetafilePlayback::Shape(const TEmfRecord &r) {
    // The box lies at offsets 8 to 20, and only its last field is tested before all four are read.
    // The corners are sorted, so a box given right-to-left or bottom-to-top draws the same.
    auto rl = r.I32(8), rt = r.I32(12), rr = r.I32(16), rb = r.I32(20);
    if (!rb)
        return;
    double l = std::min(*rl, *rr), t = std::min(*rt, *rb);
    double ri = std::max(*rl, *rr), b = std::max(*rt, *rb);
    double cw = 0, ch = 0;
    if (r.Type() == U_EMR_ROUNDRECT) {
        auto w = r.I32(24), h = r.I32(28);
        if (!h)
            return;
        // Corner sizes are capped at the box: corners 300 wide on a box 100 wide become 100,
        // making the ends half-ellipses.
        cw = std::min(std::abs(double(*w)), ri - l);
        ch = std::min(std::abs(double(*h)), b - t);
    }
    const TAffine &m = Transform();
    // Without turn or shear, and outside a path, the canvas draws the shape itself from its device
    // bounds, with corner sizes scaled per axis.
    if (!inPath_ && m.AxisAligned()) {
        if (!Spend(4) || !Visible())
            return;
        TRect d = DevRect(l, t, ri, b);
        int32_t dw = DeviceRound(cw * std::abs(m.A)), dh = DeviceRound(ch * std::abs(m.D));
        auto draw = [&] {
            if (r.Type() == U_EMR_RECTANGLE)
                c_.Rectangle(d);
            else if (r.Type() == U_EMR_ELLIPSE)
                c_.Ellipse(d);
            else
                c_.RoundRect(d, dw, dh);
        };
        // An opaque hatched brush first paints the shape in the background colour with no pen; the
        // hatch and outline then go on top.
        if (Hatched(s_.Brush) && s_.BkMode == 2) {
            c_.Pen.Style = psClear;
            c_.Brush = {s_.BkColor, bsSolid};
            draw();
        }
        UsePen();
        UseBrush();
        draw();
        return;
    }
    // Turned or sheared, or inside a path: the outline as points.
    TFigure f;
    f.Closed = true;
    double cx = (l + ri) / 2, cy = (t + b) / 2;
    if (r.Type() == U_EMR_RECTANGLE) {
        f.Points = {{l, t}, {ri, t}, {ri, b}, {l, b}};
    } else if (r.Type() == U_EMR_ELLIPSE) {
        // The full-turn arc repeats its first point last; dropping it leaves the closing to the
        // Closed flag.
        AppendArc(f.Points, cx, cy, (ri - l) / 2, (b - t) / 2, 0, 2 * kPi, ArcSteps(ri - l, b - t));
        f.Points.pop_back();
    } else {
        double rx = cw / 2, ry = ch / 2;
        int steps = ArcSteps(rx, ry);
        // The quarter arcs run counter-clockwise on the surface from the top-right corner, and the
        // closed figure's joins supply the straight sides between them.
        AppendArc(f.Points, ri - rx, t + ry, rx, ry, 0, kPi / 2, steps);
        AppendArc(f.Points, l + rx, t + ry, rx, ry, kPi / 2, kPi / 2, steps);
        AppendArc(f.Points, l + rx, b - ry, rx, ry, kPi, kPi / 2, steps);
        AppendArc(f.Points, ri - rx, b - ry, rx, ry, 3 * kPi / 2, kPi / 2, steps);
    }
    for (TPointD &p : f.Points)
        p = Dev(p);
    std::vector<TFigure> figures{std::move(f)};
    DrawFigures(figures, true, true);
    figureOpen_ = false;
}

void TMetafilePlayback::ArcRecord(const TEmfRecord &r) {
    auto a = r.As<U_EMRARC>();
    if (!a)
        return;
    const U_RECTL &box = a->rclBox;
    // Sums and differences are taken in double so that extreme int32 coordinates cannot overflow.
    double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    double rx = std::abs(double(box.right) - box.left) / 2;
    double ry = std::abs(double(box.bottom) - box.top) / 2;
    double start = EllipseAngle(cx, cy, rx, ry, a->ptlStart.x, a->ptlStart.y);
    double end = EllipseAngle(cx, cy, rx, ry, a->ptlEnd.x, a->ptlEnd.y);
    // end - start lies in (-2pi, 2pi), so adding 4pi keeps fmod's argument positive and gives the
    // counter-clockwise sweep in [0, 2pi): start 0 and end pi/2 give pi/2. Equal angles mean a
    // full turn.
    double sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
    if (sweep < 1e-9)
        sweep = 2 * kPi;
    // Clockwise goes the other way round, so pi/2 becomes -3pi/2.
    if (s_.ArcDirection == 2) // clockwise
        sweep -= 2 * kPi;
    if (sweep < -2 * kPi + 1e-9 && sweep > -2 * kPi - 1e-9)
        sweep = -2 * kPi;
    std::vector<TPointD> pts;
    uint32_t type = r.Type();
    // ArcTo starts at the current position, so a line joins it to the arc, and it leaves the
    // position at the arc's end; Pie adds the centre to close the wedge.
    if (type == U_EMR_ARCTO)
        pts.push_back(s_.Current);
    AppendArc(pts, cx, cy, rx, ry, start, sweep, ArcSteps(rx, ry));
    if (type == U_EMR_ARCTO)
        s_.Current = pts.back();
    if (type == U_EMR_PIE)
        pts.push_back({cx, cy});
    TFigure f;
    for (const TPointD &p : pts)
        f.Points.push_back(Dev(p));
    bool closed = type == U_EMR_CHORD || type == U_EMR_PIE;
    f.Closed = closed;
    // An ArcTo inside an open path figure extends it, dropping its own first point, which that
    // figure already ends with.
    bool continues = type == U_EMR_ARCTO && inPath_ && figureOpen_ && !path_.empty();
    if (continues) {
        path_.back().Points.insert(path_.back().Points.end(), f.Points.begin() + 1, f.Points.end());
        return;
    }
    std::vector<TFigure> figures{std::move(f)};
    DrawFigures(figures, closed, true);
    if (type != U_EMR_ARCTO)
        figureOpen_ = false;
}

void TMetafilePlayback::AngleArc(const TEmfRecord &r) {
    auto a = r.As<U_EMRANGLEARC>();
    if (!a || !std::isfinite(a->eStartAngle) || !std::isfinite(a->eSweepAngle))
        return;
    double radius = a->nRadius;
    double start = a->eStartAngle * kPi / 180;
    // Angles come in degrees, and the sweep is capped at 20 turns either way.
    double sweep = std::clamp(double(a->eSweepAngle), -7200.0, 7200.0) * kPi / 180;
    // The figure always starts at the current position, so a line joins it to the arc's start.
    std::vector<TPointD> pts{s_.Current};
    AppendArc(pts, a->ptlCenter.x, a->ptlCenter.y, radius, radius, start, sweep,
              ArcSteps(radius, radius));
    s_.Current = pts.back();
    TFigure f;
    for (const TPointD &p : pts)
        f.Points.push_back(Dev(p));
    if (inPath_ && figureOpen_ && !path_.empty()) {
        path_.back().Points.insert(path_.back().Points.end(), f.Points.begin() + 1, f.Points.end());
        return;
    }
    std::vector<TFigure> figures{std::move(f)};
    DrawFigures(figures, false, true);
}

void TMetafilePlayback::LineTo(TPointD p) {
    // Both ends are mapped before the position moves, and it moves even when nothing is drawn.
    TPointD a = Dev(s_.Current), b = Dev(p);
    s_.Current = p;
    if (inPath_) {
        // In a path the end point extends the open figure; otherwise a new open figure runs from
        // the current position to it.
        if (figureOpen_ && !path_.empty()) {
            path_.back().Points.push_back(b);
        } else {
            path_.push_back({{a, b}, false});
            figureOpen_ = true;
        }
        return;
    }
    if (!Spend(2) || s_.Pen.Style == 5 || !Visible())
        return;
    UsePen();
    c_.Line(DeviceRound(a.X), DeviceRound(a.Y), DeviceRound(b.X), DeviceRound(b.Y));
}

void TMetafilePlayback::Poly(const TEmfRecord &r) {
    uint32_t type = r.Type();
    bool small = SmallPoints(type);
    // The count follows the bounds rectangle at offsets 8 to 24, and the points start at 28. The
    // point bytes are checked and the work spent before anything is read.
    auto count = r.U32(24);
    if (!count)
        return;
    auto bytes = r.Span(28, *count, small ? 4 : 8);
    if (!bytes || !Spend(*count))
        return;
    std::vector<TPointD> pts = ReadPoints(*bytes, *count, small);
    bool to = type == U_EMR_POLYLINETO || type == U_EMR_POLYLINETO16 ||
              type == U_EMR_POLYBEZIERTO || type == U_EMR_POLYBEZIERTO16;
    bool bezier = type == U_EMR_POLYBEZIER || type == U_EMR_POLYBEZIER16 ||
                  type == U_EMR_POLYBEZIERTO || type == U_EMR_POLYBEZIERTO16;
    bool polygon = type == U_EMR_POLYGON || type == U_EMR_POLYGON16;
    if (to) {
        if (pts.empty())
            return;
        pts.insert(pts.begin(), s_.Current);
    }
    if (pts.empty())
        return;
    TFigure f;
    f.Closed = polygon;
    if (bezier) {
        // Device points first, so the flattening follows the drawn size.
        std::vector<TPointD> dev(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            dev[i] = Dev(pts[i]);
        f.Points.push_back(dev[0]);
        // After the first point each segment takes three more, and leftover points are ignored. A
        // 100-pixel chord gives min(10 * 2, 62) + 2 = 22 steps; any chord gives 2 to 64.
        for (size_t i = 1; i + 2 < dev.size(); i += 3) {
            double len = std::hypot(dev[i + 2].X - dev[i - 1].X, dev[i + 2].Y - dev[i - 1].Y);
            int steps = std::isfinite(len) ? int(std::min(std::sqrt(len) * 2, 62.0)) + 2 : 64;
            AppendBezier(f.Points, dev[i - 1], dev[i], dev[i + 1], dev[i + 2], steps);
        }
    } else {
        for (const TPointD &p : pts)
            f.Points.push_back(Dev(p));
    }
    // For a Bezier the position ends at the last whole segment: index (6 / 3) * 3 = 6 of 7 points,
    // but (4 / 3) * 3 = 3 of 5.
    if (to)
        s_.Current = pts[bezier ? ((pts.size() - 1) / 3) * 3 : pts.size() - 1];
    if (to && inPath_ && figureOpen_ && !path_.empty()) {
        path_.back().Points.insert(path_.back().Points.end(), f.Points.begin() + 1, f.Points.end());
        return;
    }
    std::vector<TFigure> figures{std::move(f)};
    DrawFigures(figures, polygon, true);
    if (!to)
        figureOpen_ = false;
}

void TMetafilePlayback::PolyPoly(const TEmfRecord &r) {
    bool small = SmallPoints(r.Type());
    bool polygon = r.Type() == U_EMR_POLYPOLYGON || r.Type() == U_EMR_POLYPOLYGON16;
    // Only the total is tested, as the polygon count lies before it. The counts start at 32 and
    // the points follow them; the offset is computed in 64 bits so a huge count cannot wrap.
    auto polys = r.U32(24), total = r.U32(28);
    if (!total)
        return;
    auto counts = r.Span(32, *polys, 4);
    auto bytes = r.Span(32 + 4ull * *polys, *total, small ? 4 : 8);
    if (!counts || !bytes || !Spend(uint64_t(*polys) + *total))
        return;
    std::vector<TPointD> pts = ReadPoints(*bytes, *total, small);
    std::vector<TFigure> figures;
    uint64_t at = 0;
    for (uint32_t i = 0; i < *polys; ++i) {
        uint32_t n;
        std::memcpy(&n, counts->data() + 4 * i, 4);
        // at never exceeds the point count, so the subtraction cannot wrap; counts adding up to
        // less than the total leave the last points unused.
        if (n > pts.size() - at)
            break; // counts that add up to more than the points: the rest is left out
        TFigure f;
        f.Closed = polygon;
        for (uint32_t k = 0; k < n; ++k)
            f.Points.push_back(Dev(pts[at + k]));
        at += n;
        figures.push_back(std::move(f));
    }
    // All polygons share one fill, so under the alternate rule one inside another cuts a hole.
    DrawFigures(figures, polygon, true);
    figureOpen_ = false;
}

void TMetafilePlayback::PathRecord(uint32_t type) {
    switch (type) {
    case U_EMR_BEGINPATH:
        inPath_ = true;
        path_.clear();
        figureOpen_ = false;
        break;
    // Collecting stops, but path_ is kept for a later fill or stroke record.
    case U_EMR_ENDPATH:
        inPath_ = false;
        break;
    case U_EMR_CLOSEFIGURE:
        if (!path_.empty())
            path_.back().Closed = true;
        figureOpen_ = false;
        break;
    case U_EMR_FILLPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_STROKEPATH: {
        // Collecting stops first so DrawFigures draws instead of appending. path_ is cleared
        // because a moved-from vector's contents are unspecified; one drawing record uses up the
        // path.
        inPath_ = false;
        std::vector<TFigure> figures = std::move(path_);
        path_.clear();
        if (type != U_EMR_STROKEPATH)
            for (TFigure &f : figures)
                f.Closed = true; // filling closes every figure
        DrawFigures(figures, type != U_EMR_STROKEPATH, type != U_EMR_FILLPATH);
        break;
    }
    default: // abort, or a path taken as clip (not kept)
        inPath_ = false;
        path_.clear();
        break;
    }
}

} // namespace pressel
