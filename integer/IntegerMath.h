// The arithmetic of the integer modes. Values are signed 32-bit; anything
// that could leave that range is formed in 64 bits (or extended precision)
// and saturated, so that no bounds an operator types can overflow.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

static_assert(LDBL_MANT_DIG == 64, "the value arithmetic needs the 80-bit extended format");

namespace integer {

// The class library's integer text: "%d".
std::string IntToText(std::int32_t n);

std::int32_t Saturate(std::int64_t v);
// Toward zero, saturated to the 32-bit range; not-a-number gives 0.
std::int32_t Truncate(long double x);

// Ordered bounds with the half width and the middle of the curve modes.
struct IntRange {
    std::int32_t lo;
    std::int32_t hi;
    double half;
    double mid;
};

// lo must not lie above hi; the width saturates at the 32-bit maximum.
IntRange MakeIntRange(std::int32_t lo, std::int32_t hi);

// The sine curve over the range at counter `count` of `cycle`, truncated,
// with 3.141592 standing for pi.
std::int32_t SineValue(const IntRange& r, std::int32_t count, std::int32_t cycle);

// lo plus one draw modulo the width plus one, then held within lo..hi.
std::int32_t RandomBetween(std::int32_t lo, std::int32_t hi);

// Jitter by one: two draws decide +1, -1 or nothing.
std::int32_t ShakeInteger(double x);

}  // namespace integer
