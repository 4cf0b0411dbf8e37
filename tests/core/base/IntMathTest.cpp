// The integer helpers at their edges: rounding direction, division by zero, results beyond
// 32 bits.
#include "base/IntMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pressel;

// Each row gives a, b, c and the expected MulDiv, MulDivTrunc and MulDivCeil results. For example,
// 5 * 1 / 2 = 2.5 is expected as 3 rounded, 2 truncated and 3 ceiled, and -2.5 as -3, -2 and -2.
// MulDiv is expected to give -1 for a zero divisor and for quotients beyond 32 bits, where the
// other two clamp to INT32_MAX or INT32_MIN.
TEST(IntMath, ScalingRoundsTruncatesAndSaturatesAsDocumented) {
    struct Case {
        int64_t a, b, c;
        int32_t mulDiv, trunc, ceil;
    } cases[] = {
        {5, 1, 2, 3, 2, 3},
        {-5, 1, 2, -3, -2, -2},
        {7, 3, 3, 7, 7, 7},
        {800, 300, 300, 800, 800, 800},
        {1, 1, 0, -1, 0, 0}, // MulDiv only: the others need a positive divisor
        {INT32_MAX, 600, 72, -1, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, 1, INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MIN, 600, 72, -1, INT32_MIN, INT32_MIN},
    };
    for (const Case &k : cases) {
        // MulDiv takes 32-bit arguments, so the wide fields are narrowed here.
        EXPECT_EQ(MulDiv(int32_t(k.a), int32_t(k.b), int32_t(k.c)), k.mulDiv) << k.a << k.c;
        // Only rows with a positive divisor reach the truncating and ceiling helpers.
        if (k.c > 0) {
            EXPECT_EQ(MulDivTrunc(k.a, k.b, k.c), k.trunc) << k.a;
            EXPECT_EQ(MulDivCeil(k.a, k.b, k.c), k.ceil) << k.a;
        }
    }
}

// Saturated clamps a 64-bit value to 32 bits. SaturatedTrunc truncates a long double toward zero
// and clamps it, and NaN is expected to give 0.
TEST(IntMath, WideValuesStopAtTheLimits) {
    EXPECT_EQ(Saturated(int64_t(INT32_MAX) + 1), INT32_MAX);
    EXPECT_EQ(Saturated(int64_t(INT32_MIN) - 1), INT32_MIN);
    EXPECT_EQ(Saturated(-42), -42);
    EXPECT_EQ(SaturatedTrunc(-2.9L), -2);
    EXPECT_EQ(SaturatedTrunc(1e30L), INT32_MAX);
    EXPECT_EQ(SaturatedTrunc(-1e30L), INT32_MIN);
    EXPECT_EQ(SaturatedTrunc(std::nanl("")), 0);
}
