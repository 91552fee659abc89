/*
 * Pins crt's pseudo-random generator and its lenient number readers. The rand tests require that
 * ResetRandToProcessStart and srand(1) both start one fixed sequence, checked as raw draws and as
 * differences of paired draws reduced modulo 1001. The atof table covers leading blanks, partial
 * numbers, capital INF and NAN read only after a sign, overflow to infinity, underflow to zero and
 * subnormal rounding. The atol table covers digits after an optional sign, clamped at the 32-bit
 * limits.
 */
#include "crt/crt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Rand, ProcessStartSequence) {
    crt::ResetRandToProcessStart();
    const std::vector<int> expected = {130, 10982, 1090, 11656, 7117, 17595};
    std::vector<int> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i) drawn.push_back(crt::rand());
    EXPECT_EQ(drawn, expected);
}

// The jitter's first ten differences under the design settings come from
// twenty draws; they pin the generator well past its first results.
TEST(Rand, JitterDifferencesOfAFreshRun) {
    crt::ResetRandToProcessStart();
    const std::vector<int> expected = {-842, -556, -468, -517, -901, -24, 383, -48, 254, -70};
    std::vector<int> d;
    for (int i = 0; i < 10; ++i) {
        // Each draw is reduced to 0..1000, so every difference lies in -1000..1000. Since a is
        // drawn before b, swapping the two lines would flip every expected sign.
        const int a = crt::rand() % 1001;
        const int b = crt::rand() % 1001;
        d.push_back(a - b);
    }
    EXPECT_EQ(d, expected);
}

TEST(Rand, SrandOneRestartsTheProcessSequence) {
    // Five draws first move the generator off its start, so the 130 that follows can only come
    // from srand(1) resetting it.
    for (int i = 0; i < 5; ++i) crt::rand();
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 130);
    crt::srand(1);
    crt::ResetRandToProcessStart();
    EXPECT_EQ(crt::rand(), 130);
}

struct AtofCase {
    std::string text;
    double expected;
};

TEST(Atof, LenientSyntax) {
    // Worked cases: "1,5" stops at the comma and gives 1. "1e", "1e+" and "1e-x" drop an exponent
    // that has no digits. "2e3.5" stops at the second point and gives 2000. A leading byte order
    // mark or a non-ASCII blank ends reading at once and gives 0. "2.5e-324" lies above half the
    // smallest subnormal and rounds up to it, while "2e-324" lies below and rounds to zero.
    const std::vector<AtofCase> cases = {
        {"  -3.25abc", -3.25},
        {"1,5", 1.0},
        {"1e1", 10.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"+.5", 0.5},
        {"-.5e1", -5.0},
        {"12.5\n", 12.5},
        {"\t\n\v\f\r 7", 7.0},
        {"1E-2", 0.01},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e-x", 1.0},
        {"2e3.5", 2000.0},
        {"0.1", 0.1},
        {"2.675", 2.675},
        {"007.50", 7.5},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"abc", 0.0},
        {"", 0.0},
        {"   ", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"+", 0.0},
        {"e5", 0.0},
        {"0x10", 0.0},
        {"- 5", 0.0},
        {"\xE3\x80\x80"
         "5",
         0.0},
        {"\xEF\xBB\xBF"
         "12.5\n",
         0.0},
        {"+INF", kInf},
        {"-INF", -kInf},
        {"+INFINITY", kInf},
        {"INF", 0.0},
        {"inf", 0.0},
        {"+inf", 0.0},
        {"+IN", 0.0},
        {"nan", 0.0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999999999999", kInf},
        {"1e-400", 0.0},
        {"0e99999", 0.0},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"2.5e-324", std::numeric_limits<double>::denorm_min()},
        {"2e-324", 0.0},
        {"1.7976931348623157e308", DBL_MAX},
        {"1.7976931348623159e308", kInf},
        {"0." + std::string(400, '0') + "1e401", 1.0},
        {std::string(500, '9'), kInf},
    };
    // The text is printed in quotes, so an empty or blank case stays visible in a failure.
    for (const auto& c : cases) EXPECT_EQ(crt::atof(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Atof, NotANumberOnlyAfterASign) {
    EXPECT_TRUE(std::isnan(crt::atof("+NAN")));
    EXPECT_TRUE(std::isnan(crt::atof("-NAN")));
    EXPECT_TRUE(std::isnan(crt::atof(" -NANxyz")));
    // Without a sign, NAN is no number and reads as 0. A lower-case spelling is refused even after
    // a sign.
    EXPECT_EQ(crt::atof("NAN"), 0.0);
    EXPECT_EQ(crt::atof("-nan"), 0.0);
    (void)kNaN;
}

TEST(Atof, StopsAtAnEmbeddedZeroByteLikeAnyOtherByte) {
    // The explicit length keeps the zero byte in the string. Reading stops there as at any other
    // non-digit, giving 12.
    EXPECT_EQ(crt::atof(std::string("12\0"
                                    "34",
                                    5)),
              12.0);
}

struct AtolCase {
    std::string text;
    std::int32_t expected;
};

TEST(Atol, DigitsAfterOptionalSignSaturating) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Out-of-range inputs clamp to the nearest 32-bit limit instead of wrapping. Leading zeros do
    // not count toward overflow, so 25 digits still give 12.
    const std::vector<AtolCase> cases = {
        {"  42abc", 42},
        {"-17", -17},
        {"+5", 5},
        {"1.9", 1},
        {"1e3", 1},
        {"\t\n 3", 3},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"\xE3\x80\x80"
         "5",
         0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"99999999999999999999999", kMax},
        {"-99999999999999999999999", kMin},
        {"0000000000000000000000012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(crt::atol(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
