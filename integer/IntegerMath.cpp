#include "integer/IntegerMath.h"

#include <cmath>
#include <limits>

#include "crt/crt.h"
#include "node/CurveAngle.h"
#include "vcl/sysutils.h"

namespace integer {
namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

std::string IntToText(std::int32_t n) { return vcl::IntToStr(n); }

std::int32_t Saturate(std::int64_t v) {
    if (v > kMax) return kMax;
    if (v < kMin) return kMin;
    return static_cast<std::int32_t>(v);
}

std::int32_t Truncate(long double x) {
    if (std::isnan(x)) return 0;
    // Compared before the conversion: a value out of range has no int.
    if (x >= static_cast<long double>(kMax)) return kMax;
    if (x <= static_cast<long double>(kMin)) return kMin;
    return static_cast<std::int32_t>(x);
}

IntRange MakeIntRange(std::int32_t lo, std::int32_t hi) {
    // Formed in 64 bits: every width of two 32-bit bounds is exact as a double.
    const std::int64_t width = static_cast<std::int64_t>(hi) - lo;
    const double half =
        static_cast<double>(static_cast<long double>(std::fabs(static_cast<double>(width))) * 0.5f);
    const double mid = static_cast<double>(static_cast<long double>(lo) + half);
    return {lo, hi, half, mid};
}

std::int32_t SineValue(const IntRange& r, std::int32_t count, std::int32_t cycle) {
    const double angle = node::CurveAngle(static_cast<long double>(count) * 360.0f /
                                          static_cast<long double>(cycle));
    return Truncate(std::sin(static_cast<long double>(angle)) * r.half + r.mid);
}

std::int32_t RandomBetween(std::int32_t lo, std::int32_t hi) {
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
    // Bounds the wrong way round have no span; count them as one value.
    const std::int64_t draw = crt::rand() % (span > 0 ? span : 1);
    std::int32_t value = Saturate(lo + draw);
    if (value > hi) value = hi;
    if (value < lo) value = lo;
    return value;
}

std::int32_t ShakeInteger(double x) {
    const int a = crt::rand() % 1001;
    const int b = crt::rand() % 1001;
    const double d = a - b;
    if (d > 300.0f) return Truncate(static_cast<long double>(x) + 1.0f);
    if (d >= -300.0f) return Truncate(x);
    return Truncate(static_cast<long double>(x) - 1.0f);
}

}  // namespace integer
