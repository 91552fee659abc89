// The arithmetic of the decimal modes. Every step keeps the width and order
// of its operations: extended (long double) intermediates, doubles only where
// a result is stored, so that every run sends the same digits.
#pragma once

#include <cfloat>
#include <cstdint>

static_assert(LDBL_MANT_DIG == 64, "the value arithmetic needs the 80-bit extended format");

namespace node {

struct Range {
    double lo;
    double hi;
    double half;
    double mid;
};

// Orders the two bounds (a strictly greater minimum swaps them) and forms
// the half width and the middle.
Range MakeRange(double lo, double hi);

// The sine curve over the range at counter `count` of `cycle`, with 3.141592
// standing for pi.
double SineValue(const Range& r, std::int32_t count, std::int32_t cycle);

// A triangular random value around the middle in hundredths, two draws.
double RandomValue(const Range& r);

// Jitter by one step: two draws decide +step, -step or nothing.
double ShakeDecimal(double x, double step);

// The random mode's draw count: half * 100 + 1, truncated. Computed in 64
// bits; a width that is not a finite number counts as 1.
std::int64_t RandomSpan(double half);

}  // namespace node
