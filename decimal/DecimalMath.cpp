/*
 * Holds the arithmetic behind the decimal modes: MakeRange orders two bounds into the Range that
 * SineValue and RandomValue read. RandomValue and ShakeDecimal each take two crt::rand draws, so
 * the number and order of their calls decide the draws each later value gets.
 */
#include "decimal/DecimalMath.h"

#include <cmath>

#include "crt/crt.h"
#include "node/CurveAngle.h"

namespace node {
namespace {
constexpr long double kHundredth = 0.01L;
}  // namespace

// E.g. lo 5 and hi 1 swap to 1 and 5, giving diff 4, half 2 and mid 3.
Range MakeRange(double lo, double hi) {
    if (lo > hi) {
        const double t = lo;
        lo = hi;
        hi = t;
    }
    const double diff = static_cast<double>(static_cast<long double>(hi) - lo);
    const double half = static_cast<double>(std::fabs(static_cast<long double>(diff)) * 0.5f);
    const double mid = static_cast<double>(static_cast<long double>(lo) + half);
    return {lo, hi, half, mid};
}

double SineValue(const Range& r, std::int32_t count, std::int32_t cycle) {
    const double angle =
        CurveAngle(static_cast<long double>(count) * 360.0f / static_cast<long double>(cycle));
    return static_cast<double>(std::sin(static_cast<long double>(angle)) * r.half + r.mid);
}

std::int64_t RandomSpan(double half) {
    const long double span = static_cast<long double>(half) * 100.0f + 1.0f;
    // A finite half of zero or more gives a span of at least 1, so the modulo in RandomValue never
    // divides by zero.
    if (!std::isfinite(span)) return 1;
    // Any span from 32768 on gives the draws themselves as remainders.
    constexpr long double kCap = 4611686018427387904.0L;  // 2^62
    return span >= kCap ? static_cast<std::int64_t>(kCap) : static_cast<std::int64_t>(span);
}

// With the range 1..5, each span is 201 and T is t1 + 300, so diff runs from 100 to 500 and the
// value from 1 to 5, most often near 3.
double RandomValue(const Range& r) {
    const std::int64_t n1 = RandomSpan(r.half);
    const std::int64_t t1 = crt::rand() % n1;
    const long double T = static_cast<long double>(t1) + static_cast<long double>(r.mid) * 100.0f;
    const std::int64_t n2 = RandomSpan(r.half);
    const std::int64_t t2 = crt::rand() % n2;
    const double diff = static_cast<double>(T - static_cast<long double>(t2));
    double value = static_cast<double>(kHundredth * diff);
    if (value > r.hi) value = r.hi;
    // Written as a negated test so that a NaN value also ends up at lo.
    if (!(value >= r.lo)) value = r.lo;
    return value;
}

double ShakeDecimal(double x, double step) {
    const int a = crt::rand() % 1001;
    const int b = crt::rand() % 1001;
    const int d = a - b;
    if (d > 300) return static_cast<double>(static_cast<long double>(x) + step);
    if (d < -300) return static_cast<double>(static_cast<long double>(x) - step);
    return x;
}

}  // namespace node
