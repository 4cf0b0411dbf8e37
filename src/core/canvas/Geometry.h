// Integer points, sizes and rectangles of design and device coordinates (right and
// bottom edges exclusive, as the drawing operations take them).
#pragma once
#include <cstdint>

namespace pressel {

struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint &) const = default;
};

struct TSize {
    int32_t cx = 0, cy = 0;
    bool operator==(const TSize &) const = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect &) const = default;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    // The rectangle grown by d on every side (shrunk for negative d).
    TRect Inflated(int32_t d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
};

} // namespace pressel
