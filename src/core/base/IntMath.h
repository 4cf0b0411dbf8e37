// Integer helpers of the coordinate and font arithmetic: scaling by a ratio without
// overflow, and bringing wide results back into 32 bits.
#pragma once
#include <cstdint>

namespace pressel {

// a * b / c without overflow, rounded to nearest, halves away from zero; -1 when c is 0
// or the result does not fit 32 bits, as the platform function answers.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// trunc(a * b / c) for positive c, without the rounding of a double quotient; saturates at
// the 32-bit limits.
int32_t MulDivTrunc(int64_t a, int64_t b, int64_t c);
// ceil(a * b / c) for non-negative a and b and positive c (else as MulDivTrunc); saturates.
int32_t MulDivCeil(int64_t a, int64_t b, int64_t c);

// v stopped at the 32-bit limits instead of wrapping.
int32_t Saturated(int64_t v);
// v truncated toward zero and stopped at the 32-bit limits; 0 for NaN.
int32_t SaturatedTrunc(long double v);

} // namespace pressel
