/*
 * Turns ruler units into design-pixel measures. Every step is an exact fraction Num / Den, and
 * TUnitStep::Position rounds each step on its own. RulerStepsOf and GridStepOf build these steps.
 * ForEachRulerTick walks the ruler steps in order, SnapToGridPoint uses the grid step, and
 * PositionText formats a pointer position through PixelsPerUnit.
 */
#include "kpclasses/RulerUnits.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace pressel {

namespace {

// A centimetre is PPI / 2.54 = PPI · 50 / 127 design pixels.
constexpr int64_t kCmNum = 50, kCmDen = 127;

// std::to_chars ignores the locale, so the decimal separator is always a dot.
std::string Fixed(double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

} // namespace

double PixelsPerUnit(TkpRulerUnits units, int32_t pixelsPerInch) {
    switch (units) {
    case kpInches:
        return pixelsPerInch;
    case kpCentimeters:
        return pixelsPerInch / 2.54;
    case kpMillimeters:
        return pixelsPerInch / 25.4;
    case kpPixels:
        break;
    }
    // kpPixels, and any value outside the enum, count one design pixel per unit.
    return 1;
}

int32_t TUnitStep::Position(int64_t n) const {
    // Num and n stay far below 2^31 for any page, so the product fits.
    int64_t p = n * Num;
    // Integer rounding half away from zero. For a centimetre at 96 ppi the step is 4800/127: with
    // n = 1, (9600 + 127) / 254 = 38, the nearest pixel to 37.8. Negative n mirrors the result.
    int64_t q = p >= 0 ? (2 * p + Den) / (2 * Den) : -((-2 * p + Den) / (2 * Den));
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

TRulerSteps RulerStepsOf(TkpRulerUnits units, int32_t ppi) {
    TRulerSteps s;
    // A resolution of zero or less leaves Major.Num at 0, and ForEachRulerTick treats that as no
    // ruler.
    if (ppi <= 0)
        return s;
    switch (units) {
    case kpInches:
        s.Major = {ppi, 1};
        s.Minor = {ppi / 2, 1};
        break;
    case kpCentimeters:
        // No minor step here: Minor.Num stays 0, so a centimetre ruler has major lines only.
        s.Major = {ppi * kCmNum, kCmDen};
        break;
    case kpMillimeters:
        s.Major = {ppi * kCmNum, kCmDen};     // 10 mm
        s.Minor = {ppi * kCmNum / 2, kCmDen}; // 5 mm; kCmNum is even
        s.LabelPerMajor = 10;
        break;
    case kpPixels:
        s.Major = {100, 1};
        s.Minor = {50, 1};
        s.LabelPerMajor = 100;
        break;
    }
    return s;
}

void ForEachRulerTick(TkpRulerUnits units, int32_t ppi, int32_t length,
                      const std::function<void(const TRulerTick &)> &visit) {
    const TRulerSteps s = RulerStepsOf(units, ppi);
    if (s.Major.Num <= 0)
        return;
    // Steps on one denominator: a tick is where a multiple of either numerator lies.
    int64_t major = 1, minor = 1;
    const bool hasMinor = s.Minor.Num > 0;
    for (;;) {
        // All the steps share one denominator, so comparing numerator multiples orders the lines.
        // For millimetres at 96 ppi (major 4800/127, minor 2400/127), minor 1 lies at pixel 19.
        // Minor 2 meets major 1 at pixel 38, which is shown as major with label 10.
        int64_t a = major * s.Major.Num;
        // Without a minor step, b is INT64_MAX, so every line is major.
        int64_t b = hasMinor ? minor * s.Minor.Num : INT64_MAX;
        bool isMajor = a <= b;
        int32_t pos = isMajor ? s.Major.Position(major) : s.Minor.Position(minor);
        if (pos > length)
            break;
        if (isMajor)
            visit({pos, true, major * s.LabelPerMajor});
        else
            visit({pos, false, 0});
        // Where a major and a minor line meet, both counters advance, so the minor line at that
        // spot is not visited a second time.
        if (a == b || !isMajor)
            ++minor;
        if (isMajor)
            ++major;
    }
}

TUnitStep GridStepOf(TkpRulerUnits units, int32_t ppi, double zoomFactor) {
    if (ppi <= 0)
        return {};
    switch (units) {
    case kpInches:
        // Integer quarter inch: 96 ppi gives 24 pixels. Below 4 ppi the step is 0, and snapping is
        // then left off.
        return {ppi / 4, 1};
    case kpCentimeters:
        return {ppi * kCmNum, kCmDen};
    case kpMillimeters: {
        // At 96 ppi a millimetre spans 3.78 screen pixels at zoom 1, which is under 6, so the grid
        // is 5 mm (about 18.9 px). At zoom 2 it spans 7.56, so the grid is 1 mm.
        const bool fine = ppi / 25.4 * zoomFactor >= kFineGridScreenPixels;
        return {ppi * kCmNum * (fine ? 1 : 5), kCmDen * 10};
    }
    case kpPixels:
        break;
    }
    // Pixels, and any value outside the enum, snap to 25 pixels.
    return {25, 1};
}

int32_t SnapToGridPoint(int32_t v, const TUnitStep &grid) {
    if (grid.Num <= 0 || grid.Den <= 0)
        return v;
    // The grid is symmetric about 0: snap the distance, keep the sign.
    const int64_t d = v < 0 ? -int64_t(v) : v;
    // n is the step index just below d by integer division. Step n + 1 is checked too, because its
    // rounded pixel can land at or below d. With a grid of 4800/127, d = 38 snaps to 38, but d =
    // 37 gives n = 0 and snaps to 0.
    const int64_t n = d * grid.Den / grid.Num;
    int64_t snapped = grid.Position(n + 1) <= d ? grid.Position(n + 1) : grid.Position(n);
    return static_cast<int32_t>(v < 0 ? -snapped : snapped);
}

std::string PositionText(TkpRulerUnits units, int pixelsPerInch, int x, int y) {
    if (units == kpPixels)
        return std::to_string(x) + ", " + std::to_string(y) + " PX";
    // A resolution of zero or less falls back to 96. For example, x = 144 in inches shows as 1.50.
    const double d = PixelsPerUnit(units, pixelsPerInch > 0 ? pixelsPerInch : 96);
    const int decimals = units == kpMillimeters ? 1 : 2;
    const char *suffix = units == kpInches ? " IN" : units == kpCentimeters ? " CM" : " MM";
    return Fixed(x / d, decimals) + ", " + Fixed(y / d, decimals) + suffix;
}

} // namespace pressel
