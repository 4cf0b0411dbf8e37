/*
 * Computes the stepped zoom of the displays and the scroll that keeps one page point under the
 * pointer across a zoom change. Both functions only calculate and keep no state.
 */
#include "kpcontrols/ZoomSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pressel {

int StepZoomLevel(double percent, int steps) {
    constexpr int count = static_cast<int>(std::size(kZoomLevels));
    // A zoom within a hair of a level counts as that level (scales keep three decimals).
    constexpr double near = 0.01;
    int i;
    if (steps > 0) {
        i = 0;
        // For 110 % and steps 1, the scan stops at 125, the first level above, and steps - 1 adds
        // nothing; steps 2 gives 150.
        while (i < count && kZoomLevels[i] <= percent + near)
            ++i;
        i += steps - 1;
    } else if (steps < 0) {
        i = count - 1;
        while (i >= 0 && kZoomLevels[i] >= percent - near)
            --i;
        // For 110 % and steps -1, the scan stops at 100, the first level below.
        i += steps + 1;
    } else {
        return std::clamp(static_cast<int>(std::lround(percent)), kMinZoomLevel, kMaxZoomLevel);
    }
    return kZoomLevels[std::clamp(i, 0, count - 1)];
}

int32_t ScrollAfterZoom(int32_t scroll, int32_t pointer, int32_t oldPageOrigin, double oldZoom,
                        int32_t newPageOrigin, double newZoom, int32_t maxScroll) {
    if (oldZoom <= 0 || newZoom <= 0)
        return std::clamp(scroll, 0, std::max(maxScroll, 0));
    // Finds the page coordinate under the pointer at the old zoom, then places it under the
    // pointer at the new zoom.
    const double page = (double(scroll) + pointer - oldPageOrigin) / oldZoom;
    const double content = newPageOrigin + page * newZoom;
    const double wanted = std::round(content - pointer);
    return static_cast<int32_t>(std::clamp(wanted, 0.0, double(std::max(maxScroll, 0))));
}

} // namespace pressel
