// The units of the design aids: how many design pixels a unit spans, where the ruler
// lines of a unit lie on a page, and the grid that snapping uses. A centimetre is
// PixelsPerInch / 2.54 design pixels and a millimetre a tenth of that; a line or grid
// point that falls between two pixels lies on the nearer one, so no error adds up along
// the page.
#pragma once
#include "kpclasses/KPTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pressel {

// Design pixels per inch, centimetre, millimetre or pixel at a resolution.
double PixelsPerUnit(TkpRulerUnits units, int32_t pixelsPerInch);

// A step of a ruler or grid as a fraction of design pixels: Num / Den (Num <= 0: none).
struct TUnitStep {
    int64_t Num = 0;
    int64_t Den = 1;
    // The design pixel of the n-th step: n · Num / Den rounded half away from zero.
    int32_t Position(int64_t n) const;
};

// The ruler of a unit: a labelled major line, the label's count per major line, and an
// unlabelled minor line (inches: every inch and half inch; centimetres: every
// centimetre; millimetres: every 10 mm labelled in millimetres, 5 mm minor lines;
// pixels: every 100 and 50).
struct TRulerSteps {
    TUnitStep Major, Minor;
    int64_t LabelPerMajor = 1;
};
TRulerSteps RulerStepsOf(TkpRulerUnits units, int32_t pixelsPerInch);

struct TRulerTick {
    int32_t Position; // design pixels from the page's edge, 1 ... length
    bool Major;
    int64_t Label; // the count a major line shows
};
// Visits the ruler lines along an edge of length design pixels, in order; a position
// where a major and a minor line meet is one major line.
void ForEachRulerTick(TkpRulerUnits units, int32_t pixelsPerInch, int32_t length,
                      const std::function<void(const TRulerTick &)> &visit);

// The snapping grid: a quarter inch, a centimetre, 25 pixels; in millimetres 1 mm when a
// millimetre spans at least kFineGridScreenPixels on screen at the zoom, else 5 mm.
constexpr double kFineGridScreenPixels = 6;
TUnitStep GridStepOf(TkpRulerUnits units, int32_t pixelsPerInch, double zoomFactor);
// v moved towards zero onto the nearest grid point (v itself when it is one, or when the
// grid has no step).
int32_t SnapToGridPoint(int32_t v, const TUnitStep &grid);

// The pointer position as the status bar shows it: inches and centimetres with two
// decimals, millimetres with one, pixels whole ("1.50, 0.50 IN", "12.7, 3.0 MM").
std::string PositionText(TkpRulerUnits units, int pixelsPerInch, int x, int y);

} // namespace pressel
