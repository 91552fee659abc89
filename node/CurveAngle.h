// The angle of the curve modes. The double 3.141592 stands for pi; the steps
// run in extended precision and the angle is kept as a double, so that every
// run sends the same digits.
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64, "the curve angle needs the 80-bit extended format");

namespace node {

inline constexpr long double kPiStandIn = 3.141592;  // the double constant, widened
inline constexpr long double kDegree = 1.0L / 180.0L;

// An angle in degrees, in radians as the curves take it.
inline double CurveAngle(long double degrees) {
    return static_cast<double>(degrees * kPiStandIn * kDegree);
}

}  // namespace node
