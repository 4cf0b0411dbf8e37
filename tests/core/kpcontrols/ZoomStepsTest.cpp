// The stepped zoom: levels and the scroll that keeps the point under the pointer.
#include "kpcontrols/ZoomSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pressel;

TEST(ZoomSteps, StepsThroughTheLevels) {
    struct Case {
        double from;
        int steps, want;
    } cases[] = {
        {100, 1, 125},    {100, -1, 75},     {100, 3, 200}, {125, -1, 100},
        {70.928, 1, 75},  {70.928, -1, 67},  // a fitted zoom goes to the next level either way
        {74.999, 1, 100}, {100.004, -1, 75}, // within a hair of a level counts as that level
        {400, 1, 400},    {25, -1, 25},      {300, 5, 400}, {33, -9, 25},
        {900, -1, 400},   {10, 1, 25},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StepZoomLevel(c.from, c.steps), c.want) << c.from << " " << c.steps;
}

TEST(ZoomSteps, ScrollKeepsThePointUnderThePointer) {
    struct Case {
        int32_t scroll, pointer, oldOrigin;
        double oldZoom;
        int32_t newOrigin;
        double newZoom;
        int32_t maxScroll, want;
    } cases[] = {
        {0, 100, 0, 1.0, 0, 2.0, 5000, 100},    // page point 100 moves to 200
        {300, 50, 0, 1.0, 0, 1.25, 5000, 388},  // 350 -> 437.5
        {388, 50, 0, 1.25, 0, 1.0, 5000, 300},  // and back
        {0, 400, 92, 1.0, 0, 2.0, 1000, 216},   // a centred page stops being centred
        {0, 10, 0, 1.0, 0, 0.5, 0, 0},          // no room to scroll
        {900, 300, 0, 2.0, 0, 4.0, 1000, 1000}, // held at the end of the range
        {0, 50, 0, 0.5, 20, 0.25, 200, 0},      // never before the start
    };
    for (const Case &c : cases) {
        int32_t got = ScrollAfterZoom(c.scroll, c.pointer, c.oldOrigin, c.oldZoom, c.newOrigin,
                                      c.newZoom, c.maxScroll);
        EXPECT_EQ(got, c.want) << c.scroll << " " << c.pointer << " " << c.newZoom;
    }
    // Through a run of steps in and out the page point under the pointer moves by at most
    // half a screen pixel a step.
    double zoom = 1;
    int32_t scroll = 0;
    const int32_t pointer = 333;
    for (int steps : {1, 1, 1, 1, -1, -1, -1, 1, -1, 2, -3}) {
        const double before = (scroll + pointer) / zoom;
        const double next = StepZoomLevel(zoom * 100, steps) / 100.0;
        scroll = ScrollAfterZoom(scroll, pointer, 0, zoom, 0, next, 1 << 20);
        zoom = next;
        EXPECT_LE(std::abs((scroll + pointer) / zoom - before), 0.5 / zoom + 1e-9) << zoom;
    }
    EXPECT_EQ(zoom, 1.0);
    EXPECT_EQ(scroll, 0);
}
