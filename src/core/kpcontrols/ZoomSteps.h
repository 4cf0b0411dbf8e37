// The stepped zoom of the displays: the levels the zoom keys and the wheel step through,
// and where a scroll box must scroll so that the point under the pointer stays under it
// when the zoom changes.
#pragma once
#include <cstdint>

namespace pressel {

// The zoom levels in per cent, smallest first.
inline constexpr int kZoomLevels[] = {25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};
constexpr int kMinZoomLevel = 25;
constexpr int kMaxZoomLevel = 400;

// The level steps away from a zoom in per cent (a fitted zoom lies between levels):
// steps > 0 goes to larger levels, steps < 0 to smaller ones; the ends hold.
int StepZoomLevel(double percent, int steps);

// One axis of a zoom about a point. Page coordinate p lies at content position
// pageOrigin + p · zoom, and the view shows content from scroll on; the pointer is at
// pointer in the view. Returns the scroll of the new zoom that puts the same page point
// under the pointer, within 0 ... maxScroll.
int32_t ScrollAfterZoom(int32_t scroll, int32_t pointer, int32_t oldPageOrigin, double oldZoom,
                        int32_t newPageOrigin, double newZoom, int32_t maxScroll);

} // namespace pressel
