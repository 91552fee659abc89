/*
 * Exercises the integer helpers behind the integer windows: cutting a long double to 32 bits, the
 * text of a value, the middle and half width of a range, the sine point, the random pick and the
 * ±1 jitter. The draw tests reseed first, so their expected numbers come from the generator's
 * first draws from process start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "crt/crt.h"
#include "integer/IntegerMath.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(IntegerMath, TruncateTowardZeroAndSaturate) {
    const struct {
        long double x;
        std::int32_t expected;
    } cases[] = {
        {12.9L, 12},
        {-3.7L, -3},
        {-0.4L, 0},
        {-9.6L, -9},
        {9.99L, 9},
        {1e3L, 1000},
        {2147483647.9L, kMax},
        {2147483648.0L, kMax},
        {-2147483648.9L, kMin},
        {1e20L, kMax},
        {-1e20L, kMin},
        {std::numeric_limits<long double>::infinity(), kMax},
        {-std::numeric_limits<long double>::infinity(), kMin},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
        {-std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    // Values are cut toward zero and held at either 32-bit end, infinities included, and NaN of
    // either sign gives 0.
    for (const auto& c : cases) EXPECT_EQ(integer::Truncate(c.x), c.expected) << c.x;
}

TEST(IntegerMath, TextOfEveryWidth) {
    EXPECT_EQ(integer::IntToText(0), "0");
    EXPECT_EQ(integer::IntToText(-7), "-7");
    EXPECT_EQ(integer::IntToText(kMin), "-2147483648");
    EXPECT_EQ(integer::IntToText(kMax), "2147483647");
}

TEST(IntegerMath, WidthOfTheWidestRangeIsExact) {
    const integer::IntRange r = integer::MakeIntRange(kMin, kMax);
    // Half of 4294967295 and the middle of kMin and kMax are both exact in a double.
    EXPECT_EQ(r.half, 2147483647.5);
    EXPECT_EQ(r.mid, -0.5);
    const integer::IntRange design = integer::MakeIntRange(0, 10);
    EXPECT_EQ(design.half, 5.0);
    EXPECT_EQ(design.mid, 5.0);
}

TEST(IntegerMath, SineOverTheWidestRangeStaysInRange) {
    const integer::IntRange r = integer::MakeIntRange(kMin, kMax);
    // Step 0 of 60 lands on the middle, -0.5, which comes out as 0; the quarter and three-quarter
    // points come out one inside kMax and kMin.
    EXPECT_EQ(integer::SineValue(r, 0, 60), 0);
    EXPECT_EQ(integer::SineValue(r, 15, 60), 2147483646);
    EXPECT_EQ(integer::SineValue(r, 45, 60), -2147483647);
}

class IntegerDraws : public testing::Test {
protected:
    // Reseeding before each test makes every draw sequence start over from the process-start
    // state.
    void SetUp() override { crt::ResetRandToProcessStart(); }
};

TEST_F(IntegerDraws, RandomBetweenTakesOneDrawModuloTheSpan) {
    // The first draws of a run: 130, 10982, 1090.
    EXPECT_EQ(integer::RandomBetween(0, 100), 29);
    EXPECT_EQ(integer::RandomBetween(7, 7), 7);
    // The picks use the draws in turn: 130 mod 101 = 29, the equal bounds still use up 10982, and
    // 1090 mod 11 = 1 gives -19.
    EXPECT_EQ(integer::RandomBetween(-20, -10), -20 + 1090 % 11);
}

TEST_F(IntegerDraws, WideRangesGiveTheirLowestValues) {
    // Spans of 2^32, 2^31 and 2^31 + 1 exceed each draw, so the result is the low bound plus the
    // draw itself; the fourth draw, 11656, mod 6 = 4 gives kMax - 1.
    EXPECT_EQ(integer::RandomBetween(kMin, kMax), kMin + 130);
    EXPECT_EQ(integer::RandomBetween(0, kMax), 10982);
    EXPECT_EQ(integer::RandomBetween(-1, kMax), -1 + 1090);
    EXPECT_EQ(integer::RandomBetween(kMax - 5, kMax), kMax - 5 + 11656 % 6);
}

TEST_F(IntegerDraws, JitterSaturatesAtBothEnds) {
    // A fresh generator's jitter: five times -1, then 0, then +1.
    const std::int32_t expected[] = {kMax - 1, kMax - 1, kMax - 1, kMax - 1, kMax - 1, kMax, kMax};
    // The +1 at kMax stays at kMax instead of wrapping.
    for (const std::int32_t e : expected) EXPECT_EQ(integer::ShakeInteger(kMax), e);
    crt::ResetRandToProcessStart();
    // A fresh generator's first jitter is -1, which at kMin stays kMin.
    EXPECT_EQ(integer::ShakeInteger(kMin), kMin);
}

TEST_F(IntegerDraws, JitterThresholdsAreStrict) {
    const struct {
        std::uint32_t seed;  // found by search: its first two draws give d
        int d;
        std::int32_t expected;
    } cases[] = {{137, 300, 10}, {1459, 301, 11}, {346, -300, 10}, {2246, -301, 9}};
    // Each seed is first checked to give the wanted difference of two draws modulo 1001, then set
    // again so ShakeInteger starts from that same state; a difference of exactly ±300 leaves 10
    // unchanged, and only beyond it does the value move by one.
    for (const auto& c : cases) {
        crt::srand(c.seed);
        const int a = crt::rand() % 1001;
        ASSERT_EQ(a - crt::rand() % 1001, c.d);
        crt::srand(c.seed);
        EXPECT_EQ(integer::ShakeInteger(10), c.expected) << c.d;
    }
}

}  // namespace
