#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "crt/crt.h"
#include "decimal/DecimalMath.h"

namespace {

using node::MakeRange;

TEST(DecimalMath, RangeOrdersTheBounds) {
    const auto r = MakeRange(15.0, 10.0);
    EXPECT_EQ(r.lo, 10.0);
    EXPECT_EQ(r.hi, 15.0);
    EXPECT_EQ(r.half, 2.5);
    EXPECT_EQ(r.mid, 12.5);
}

TEST(DecimalMath, SineCurveOverTheDesignRange) {
    const auto r = MakeRange(10.0, 15.0);
    const double first[] = {12.761, 13.019, 13.272, 13.516, 13.749, 13.969};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_GE(node::SineValue(r, k, 60), first[k - 1]) << k;
        EXPECT_LT(node::SineValue(r, k, 60), first[k - 1] + 0.001) << k;
    }
    EXPECT_LT(node::SineValue(r, 15, 60), 15.0);
    EXPECT_GT(node::SineValue(r, 15, 60), 14.99);
    EXPECT_NEAR(node::SineValue(r, 30, 60), 12.5000016, 0.0000001);
    EXPECT_GT(node::SineValue(r, 30, 60), 12.5);
    EXPECT_GT(node::SineValue(r, 45, 60), 10.0);
    EXPECT_EQ(node::SineValue(r, 0, 60), 12.5);
    EXPECT_EQ(node::SineValue(MakeRange(15.0, 15.0), 17, 60), 15.0);
}

TEST(DecimalMath, RandomValuesFromAFreshGenerator) {
    crt::ResetRandToProcessStart();
    const auto r = MakeRange(10.0, 15.0);
    EXPECT_DOUBLE_EQ(node::RandomValue(r), 11.91);
    EXPECT_DOUBLE_EQ(node::RandomValue(r), 12.26);

    crt::ResetRandToProcessStart();
    EXPECT_DOUBLE_EQ(node::ShakeDecimal(node::RandomValue(r), 0.1), 11.81);

    // Equal bounds still take both draws.
    crt::ResetRandToProcessStart();
    EXPECT_EQ(node::RandomValue(MakeRange(15.0, 15.0)), 15.0);
    EXPECT_EQ(crt::rand(), 1090);
}

TEST(DecimalMath, SpanFollowsTheExactHalfWidth) {
    const struct {
        double lo, hi;
        std::int64_t n;
    } cases[] = {{0.0, 0.3, 15},    {0.1, 0.4, 16},       {10.1, 10.4, 16},
                 {10.0, 15.0, 251}, {0.0, 1000.0, 50001}, {0.0, 1e12, 50000000000001}};
    for (const auto& c : cases)
        EXPECT_EQ(node::RandomSpan(MakeRange(c.lo, c.hi).half), c.n) << c.hi;
}

TEST(DecimalMath, WideRangesStayAroundTheMiddle) {
    for (const double hi : {1000.0, 1e12, 1e300}) {
        const auto r = MakeRange(0.0, hi);
        for (int i = 0; i < 2000; ++i) {
            const double v = node::RandomValue(r);
            EXPECT_LE(std::fabs(v - r.mid), 327.67 + r.mid * 1e-15) << hi;
        }
    }
}

TEST(DecimalMath, NonFiniteBoundsGiveNonFiniteValuesWithoutFailing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(node::RandomSpan(inf), 1);
    EXPECT_EQ(node::RandomSpan(nan), 1);
    // A middle that is no number: the clamps hand back the lower bound.
    EXPECT_EQ(node::RandomValue(MakeRange(-inf, 15.0)), -inf);
    EXPECT_TRUE(std::isnan(node::SineValue(MakeRange(-inf, inf), 3, 60)));
    // A width beyond the doubles: the infinite middle is held at the upper bound.
    EXPECT_EQ(node::RandomValue(MakeRange(-1e308, 1e308)), 1e308);
}

// The generator's rule, apart from the one under test: a = rand() % 1001
// first, then b, after srand(seed) has drawn and dropped one result.
int JitterDraw(std::uint32_t seed) {
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    next();
    const int a = next() % 1001;
    return a - next() % 1001;
}

TEST(DecimalMath, JitterThresholdsAreStrict) {
    // Fresh generator: d = -842, -556, -468, -517, -901, -24, 383, ...
    crt::ResetRandToProcessStart();
    const double expected[] = {14.9, 14.9, 14.9, 14.9, 14.9, 15.0, 15.1, 15.0, 15.0, 15.0};
    for (double e : expected) EXPECT_NEAR(node::ShakeDecimal(15.0, 0.1), e, 1e-12);

    // 15 + 0.1 and 15 - 0.1, formed in extended precision, are the doubles
    // nearest to 15.1 and 14.9.
    const struct {
        std::uint32_t seed;  // found by search: its first two draws give d
        int d;
        double expected;
    } cases[] = {{137, 300, 15.0}, {1459, 301, 15.1}, {346, -300, 15.0}, {2246, -301, 14.9}};
    for (const auto& c : cases) {
        ASSERT_EQ(JitterDraw(c.seed), c.d);
        crt::srand(c.seed);
        EXPECT_EQ(node::ShakeDecimal(15.0, 0.1), c.expected) << c.d;
    }
}

}  // namespace
