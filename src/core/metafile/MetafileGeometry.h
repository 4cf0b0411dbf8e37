// Geometry for metafile playback: affine transforms, curves flattened to points, and
// polygon filling by horizontal spans (the canvas has rectangles, not filled polygons).
#pragma once
#include "canvas/Canvas.h"

#include <cstdint>
#include <vector>

namespace pressel {

struct TPointD {
    double X = 0, Y = 0;
};

// x' = A x + C y + E, y' = B x + D y + F (the element order of a metafile transform).
struct TAffine {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    TPointD Map(double x, double y) const { return {A * x + C * y + E, B * x + D * y + F}; }
    TPointD Map(TPointD p) const { return Map(p.X, p.Y); }
    // This transform followed by next.
    TAffine Then(const TAffine &next) const;
    bool AxisAligned() const { return B == 0 && C == 0; }
    double Det() const { return A * D - B * C; }
    // Finite and invertible.
    bool Usable() const;
};

// One run of connected points; a closed figure joins its last point to its first.
struct TFigure {
    std::vector<TPointD> Points;
    bool Closed = false;
};

// Device coordinate for the canvas: rounded to the nearest pixel and kept far inside the
// 32-bit range, so that no later sum overflows.
int32_t DeviceRound(double v);

// Points of the ellipse inscribed in the box, counter-clockwise on a y-down surface from
// angle `start` (radians, 0 = right, measured as seen on that surface) through `sweep`
// (negative for clockwise). steps points per full turn; the end point is included.
void AppendArc(std::vector<TPointD> &out, double cx, double cy, double rx, double ry, double start,
               double sweep, int steps);
// Visual angle of point (x, y) on the ellipse around (cx, cy) with radii rx, ry.
double EllipseAngle(double cx, double cy, double rx, double ry, double x, double y);
// A cubic Bezier from p0 to p3 as segments, p0 left out.
void AppendBezier(std::vector<TPointD> &out, TPointD p0, TPointD p1, TPointD p2, TPointD p3,
                  int steps);

// Fills the figures (each one closed) with the canvas brush, alternate or winding rule, by
// FillRect calls over device rows inside clip; rows with the same spans as the row above
// share one rectangle. Each row visited costs its count of crossing edges from budget;
// filling stops when the budget runs out.
void FillFigures(TCanvas &canvas, const std::vector<TFigure> &figures, bool winding,
                 const TRect &clip, uint64_t &budget);

} // namespace pressel
