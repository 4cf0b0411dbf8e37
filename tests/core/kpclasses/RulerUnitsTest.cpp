// Units of the design aids: ruler lines and the snapping grid at exact centimetres and
// millimetres.
#include "kpclasses/RulerUnits.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pressel;

namespace {
std::vector<TRulerTick> Ticks(TkpRulerUnits units, int ppi, int length) {
    std::vector<TRulerTick> ticks;
    ForEachRulerTick(units, ppi, length, [&](const TRulerTick &t) { ticks.push_back(t); });
    return ticks;
}
} // namespace

TEST(RulerUnits, TicksPerUnit) {
    struct Case {
        TkpRulerUnits units;
        int ppi, length;
        std::vector<int> majors, minors;
        std::vector<int64_t> labels;
    } cases[] = {
        {kpInches, 96, 200, {96, 192}, {48, 144}, {1, 2}},
        {kpInches, 75, 160, {75, 150}, {37, 74, 111, 148}, {1, 2}}, // half inch rounds down
        {kpCentimeters, 96, 120, {38, 76, 113}, {}, {1, 2, 3}},
        {kpCentimeters, 300, 240, {118, 236}, {}, {1, 2}},
        {kpMillimeters, 96, 80, {38, 76}, {19, 57}, {10, 20}},
        {kpMillimeters, 300, 240, {118, 236}, {59, 177}, {10, 20}},
        {kpPixels, 96, 199, {100}, {50, 150}, {100}},
        {kpMillimeters, 0, 500, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " at " + std::to_string(c.ppi));
        std::vector<int> majors, minors;
        std::vector<int64_t> labels;
        int last = 0;
        for (const TRulerTick &t : Ticks(c.units, c.ppi, c.length)) {
            EXPECT_GT(t.Position, last); // in order, never two lines on one pixel
            last = t.Position;
            (t.Major ? majors : minors).push_back(t.Position);
            if (t.Major)
                labels.push_back(t.Label);
        }
        EXPECT_EQ(majors, c.majors);
        EXPECT_EQ(minors, c.minors);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(RulerUnits, LinesStayTrueAlongALongPage) {
    // On a true-size scan at 96 and 300 PPI every centimetre line lies within half a pixel
    // of PPI / 2.54 times its count; 20 cm is the 756th pixel at 96 PPI.
    for (int ppi : {96, 300}) {
        for (const TRulerTick &t : Ticks(kpCentimeters, ppi, 1000 * ppi / 25)) {
            double exact = t.Label * ppi / 2.54;
            EXPECT_LE(std::abs(t.Position - exact), 0.5) << ppi << " " << t.Label;
            if (ppi == 96 && t.Label == 20) {
                EXPECT_EQ(t.Position, 756);
            }
        }
        for (const TRulerTick &t : Ticks(kpMillimeters, ppi, 300 * ppi / 25)) {
            if (t.Major) {
                EXPECT_LE(std::abs(t.Position - t.Label * ppi / 25.4), 0.5);
            }
        }
    }
}

TEST(RulerUnits, GridSnapsOntoTheRulerLines) {
    // Every grid point is a fixed point of snapping, and every value between two grid points
    // snaps to the lower one, in every unit and at both millimetre grids.
    struct Case {
        TkpRulerUnits units;
        int ppi;
        double zoom;
        int64_t stepNum, stepDen;
    } cases[] = {
        {kpInches, 96, 1, 24, 1},
        {kpCentimeters, 96, 1, 4800, 127},
        {kpMillimeters, 96, 1, 24000, 1270}, // 5 mm
        {kpMillimeters, 96, 2, 4800, 1270},  // 1 mm
        {kpMillimeters, 300, 1, 15000, 1270},
        {kpPixels, 96, 1, 25, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " zoom " + std::to_string(c.zoom));
        TUnitStep g = GridStepOf(c.units, c.ppi, c.zoom);
        EXPECT_EQ(g.Num * c.stepDen, c.stepNum * g.Den);
        for (int n = 0; n < 60; ++n) {
            int32_t at = g.Position(n), next = g.Position(n + 1);
            EXPECT_EQ(SnapToGridPoint(at, g), at);
            EXPECT_EQ(SnapToGridPoint(next - 1, g), at);
            EXPECT_EQ(SnapToGridPoint(-(next - 1), g), -at);
        }
    }
    // The centimetre grid meets the centimetre ruler line by line.
    TUnitStep cm = GridStepOf(kpCentimeters, 96, 1);
    for (const TRulerTick &t : Ticks(kpCentimeters, 96, 2000))
        EXPECT_EQ(cm.Position(t.Label), t.Position);
    EXPECT_EQ(SnapToGridPoint(50, TUnitStep{0, 1}), 50); // no grid: unchanged
}
