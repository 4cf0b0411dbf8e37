/*
 * Scaling and clamping helpers for 32-bit results. MulDiv widens to 64 bits and rounds.
 * MulDivTrunc and MulDivCeil divide a 64-bit product and clamp it through Saturated.
 */
#include "base/IntMath.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pressel {

namespace {
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
} // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    long long n = static_cast<long long>(a) * b;
    // With n=5 and c=2, q is 2 and r is 1. Because 2*|r| >= |c|, q becomes 3, so 2.5 rounds away
    // from zero.
    long long q = n / c, r = n % c;
    // Round to nearest, halves away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((n < 0) != (c < 0)) ? -1 : 1;
    // A result beyond 32 bits is -1, as the platform function answers.
    if (q < kMin || q > kMax)
        return -1;
    return static_cast<int32_t>(q);
}

int32_t MulDivTrunc(int64_t a, int64_t b, int64_t c) {
    return Saturated(a * b / c);
}

int32_t MulDivCeil(int64_t a, int64_t b, int64_t c) {
    if (a < 0 || b < 0)
        return MulDivTrunc(a, b, c);
    // Adding c-1 before the truncating divide gives the ceiling, so 7*1 over 2 becomes (7+1)/2 =
    // 4.
    return MulDivTrunc(a * b + c - 1, 1, c);
}

int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, kMin, kMax));
}

int32_t SaturatedTrunc(long double v) {
    // Only NaN compares unequal to itself.
    if (!(v == v))
        return 0;
    if (v >= static_cast<long double>(kMax))
        return kMax;
    if (v <= static_cast<long double>(kMin))
        return kMin;
    return static_cast<int32_t>(v);
}

} // namespace pressel
