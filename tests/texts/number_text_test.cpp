/*
 * Pins the vcl conversions between doubles and text with tables of worked cases. FloatToStrFixed
 * and FloatToStr are checked for rounding of the stored double, the fifteen-significant-digit
 * limit, the switch to exponent form, zero and negative zero, and the INF and NAN texts.
 * StrToFloat and StrToInt are checked for what they accept and refuse, their error messages, and
 * round trips through the formatters. The fixture resets the global FormatSettings around each
 * test, so a comma set by one test cannot reach the next.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vcl/sysutils.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every test starts from the full-stop settings and leaves them so.
class NumberText : public testing::Test {
protected:
    void SetUp() override { vcl::FormatSettings = vcl::TFormatSettings{}; }
    void TearDown() override { vcl::FormatSettings = vcl::TFormatSettings{}; }
};

struct FixedCase {
    double value;
    std::string text;
};

TEST_F(NumberText, OneDecimalRoundsTheEighteenDigitExpansionHalfUp) {
    // 12.25 is exact in binary, so its half rounds up to 12.3. 12.35 is stored just below 12.35,
    // so it gives 12.3 too. -0.04 rounds to zero and is shown without a sign. 999999999999999.9
    // rounds to 10^15 at fifteen digits, which needs sixteen digits before the point, so it
    // switches to 1E15.
    const std::vector<FixedCase> cases = {
        {12.25, "12.3"},
        {12.35, "12.3"},
        {23.45, "23.4"},
        {1.05, "1.1"},
        {1.15, "1.1"},
        {0.95, "0.9"},
        {99.95, "100.0"},
        {0.05, "0.1"},
        {-0.04, "0.0"},
        {-0.05, "-0.1"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {100.0, "100.0"},
        {1e15, "1E15"},
        {15.0, "15.0"},
        {-273.15, "-273.1"},
        {0.0004, "0.0"},
        {999999999999999.0, "999999999999999.0"},
        {999999999999999.9, "1E15"},
        {1e300, "1E300"},
        {1e-300, "0.0"},
        {-1e-300, "0.0"},
        {std::numeric_limits<double>::denorm_min(), "0.0"},
        {DBL_MAX, "1.79769313486232E308"},
        {-DBL_MAX, "-1.79769313486232E308"},
        {1.5e20, "1.5E20"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::FloatToStrFixed(c.value, 1), c.text) << c.value;
}

TEST_F(NumberText, TwoDecimalsFollowTheStoredDouble) {
    // The second decimal follows the stored double, not the literal. 2.675 and 1.005 are stored
    // just below their halves and round down, while 0.125 and 0.375 are exact halves and round up.
    // For 12345678901234.56, fourteen whole digits leave one decimal within fifteen digits, so it
    // becomes .6 padded with a 0.
    const std::vector<FixedCase> cases = {
        {1.0, "1.00"},
        {2.5, "2.50"},
        {23.45, "23.45"},
        {0.125, "0.13"},
        {0.375, "0.38"},
        {1.005, "1.00"},
        {2.675, "2.67"},
        {0.145, "0.14"},
        {1.255, "1.25"},
        {99.995, "100.00"},
        {0.005, "0.01"},
        {-0.005, "-0.01"},
        {-0.004, "0.00"},
        {0.001, "0.00"},
        {1234.5678, "1234.57"},
        {1e3, "1000.00"},
        {123.456, "123.46"},
        {12.0, "12.00"},
        {1.015, "1.01"},
        {-0.01, "-0.01"},
        // The fifteen-digit limit cuts before the second decimal.
        {1234567890123.456, "1234567890123.46"},
        {12345678901234.56, "12345678901234.60"},
        {123456789012345.6, "123456789012346.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::FloatToStrFixed(c.value, 2), c.text) << c.value;
}

TEST_F(NumberText, FixedTextUsesTheRegionalSeparator) {
    // With no decimals, 1234.5 rounds its exact half up to 1235 and no separator appears at all.
    // The exponent form of DBL_MAX takes the comma as well.
    vcl::FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(vcl::FloatToStrFixed(12.25, 1), "12,3");
    EXPECT_EQ(vcl::FloatToStrFixed(-0.005, 2), "-0,01");
    EXPECT_EQ(vcl::FloatToStrFixed(DBL_MAX, 1), "1,79769313486232E308");
    EXPECT_EQ(vcl::FloatToStrFixed(1234.5, 0), "1235");
}

TEST_F(NumberText, GeneralText) {
    // Trailing zeros are dropped, so 16.0 prints as 16 with no point. 0.0001 is the smallest value
    // printed plain, and 0.000012345 already takes an exponent. 0.1 + 0.2 is stored as
    // 0.30000000000000004, but fifteen digits round it to 0.3. 1e15 + 1 rounds to 1E15.
    const std::vector<FixedCase> cases = {
        {16.0, "16"},
        {15.1, "15.1"},
        {-0.1, "-0.1"},
        {0.05, "0.05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.000012345, "1.2345E-5"},
        {1e-5, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {1e15, "1E15"},
        {1e15 + 1, "1E15"},
        {1.5e20, "1.5E20"},
        {150000000000000.0, "150000000000000"},
        {999999999999999.0, "999999999999999"},
        {0.1 + 0.2, "0.3"},
        {13.34, "13.34"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0, "0"},
        {-0.0, "0"},
        {DBL_MAX, "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::FloatToStr(c.value), c.text) << c.value;
}

// The step buttons' sum is formed in extended precision; its general text must
// show the decimal digits that the next parse rounds.
TEST_F(NumberText, GeneralTextOfExtendedSums) {
    // The operands are added in long double and the sum is cast back to a double. Each result must
    // still print with fifteen significant digits, so 15.0 + 0.1 shows as 15.1.
    const auto sum = [](double a, double b) {
        return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b));
    };
    EXPECT_EQ(vcl::FloatToStr(sum(1.005, 0.01)), "1.015");
    EXPECT_EQ(vcl::FloatToStr(sum(999999999999999.9, 1.0)), "1E15");
    EXPECT_EQ(vcl::FloatToStr(sum(15.0, 0.1)), "15.1");
}

TEST_F(NumberText, GeneralTextUsesTheRegionalSeparator) {
    // 16.0 has no decimals to print, so the comma never appears in its text.
    vcl::FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(vcl::FloatToStr(15.1), "15,1");
    EXPECT_EQ(vcl::FloatToStr(1.5e20), "1,5E20");
    EXPECT_EQ(vcl::FloatToStr(16.0), "16");
}

struct StrictCase {
    std::string text;
    double expected;
};

TEST_F(NumberText, StrictConversionAccepts) {
    // Surrounding spaces are accepted, and extra digits beyond a double's precision are rounded.
    // "-0.0" passes because -0.0 == 0.0 under EXPECT_EQ.
    const std::vector<StrictCase> cases = {
        {"12.5", 12.5},
        {"  12.5  ", 12.5},
        {"+1", 1.0},
        {"-1.5e3", -1500.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1E+2", 100.0},
        {"1e-2", 0.01},
        {"007", 7.0},
        {"0.1", 0.1},
        {"2.675", 2.675},
        {"-0.0", 0.0},
        {"3.14159265358979323846264338327950288", 3.141592653589793},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", DBL_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::StrToFloat(c.text), c.expected) << c.text;
}

TEST_F(NumberText, StrictConversionRefuses) {
    // Only spaces count as surrounding blanks: "\t1", "1\t" and "1\n" are refused. Values beyond
    // the double range are refused in both directions, and so is an underflow such as 1e-400. An
    // embedded zero byte is refused too.
    const std::vector<std::string> cases = {
        "",
        " ",
        "+",
        ".",
        "-.",
        "1,5",
        "1,000.5",
        "1e",
        "1e+",
        "E5",
        "INF",
        "+INF",
        "NAN",
        "-NAN",
        "0x10",
        "$10",
        "\t1",
        "1\t",
        "1\n",
        "1 2",
        "12abc",
        "1.5.2",
        "+-1",
        "1e400",
        "-1e400",
        "1e-400",
        "1..5",
        "- 1",
        std::string("1\0", 2),
        "1.79769313486232E308",  // the 15-digit text of DBL_MAX lies beyond it
    };
    for (const auto& text : cases) {
        EXPECT_THROW(vcl::StrToFloat(text), vcl::EConvertError) << '"' << text << '"';
    }
}

TEST_F(NumberText, StrictConversionMessageNamesTheText) {
    try {
        vcl::StrToFloat("1,5");
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& e) {
        // The message quotes the text exactly as given, between single quotes.
        EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
    }
}

TEST_F(NumberText, StrictConversionFollowsTheRegionalSeparator) {
    // Once the comma is set, the full stop is refused, so only one decimal separator is accepted
    // at a time.
    vcl::FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(vcl::StrToFloat("1,5"), 1.5);
    EXPECT_EQ(vcl::StrToFloat(" -2,25e1 "), -22.5);
    EXPECT_THROW(vcl::StrToFloat("1.5"), vcl::EConvertError);
}

TEST_F(NumberText, FixedTextReadsBackToItself) {
    // Each text is read back by StrToFloat and formatted again with the same decimals and
    // separator, and must come out unchanged. This includes the exponent forms such as 1E15 and
    // 1.5E20, and -0.004, whose text 0.00 carries no sign.
    const std::vector<double> values = {
        0.0,     -0.004,
        0.005,   1.005,
        2.675,   99.995,
        -12.34,  1e-3,
        123.456,  //
        1e14,    999999999999999.0,
        0.125,   1e15,
        1.5e20,  1e300,
        1e-300,  -1e200,
    };
    for (const char separator : {'.', ','}) {
        vcl::FormatSettings.DecimalSeparator = separator;
        for (const int decimals : {1, 2}) {
            for (const double x : values) {
                const std::string text = vcl::FloatToStrFixed(x, decimals);
                EXPECT_EQ(vcl::FloatToStrFixed(vcl::StrToFloat(text), decimals), text)
                    << x << " with " << decimals << " decimals";
            }
        }
    }
}

TEST_F(NumberText, IntegerTextRoundTrip) {
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    for (const std::int32_t n : {0, 1, -1, 42, -42, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(vcl::StrToInt(vcl::IntToStr(n)), n);
    }
    EXPECT_EQ(vcl::IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(vcl::IntToStr(10), "10");
}

TEST_F(NumberText, StrictIntegerConversion) {
    EXPECT_EQ(vcl::StrToInt("+7"), 7);
    EXPECT_EQ(vcl::StrToInt("007"), 7);
    EXPECT_EQ(vcl::StrToInt("-0"), 0);
    // StrToInt is stricter than StrToFloat: even one leading or trailing space is refused. A value
    // one past either 32-bit limit is refused rather than clamped as atol does.
    const std::vector<std::string> refused = {
        "",    "+",   "-",    " 1",  "1 ",  "2147483648", "-2147483649", "99999999999999999999",
        "1.5", "$10", "0x10", "1e3", "abc", "--1",        "1-",          std::string("1\0", 2),
    };
    for (const auto& text : refused) {
        EXPECT_THROW(vcl::StrToInt(text), vcl::EConvertError) << '"' << text << '"';
    }
    try {
        vcl::StrToInt("1.5");
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& e) {
        // The integer message names "integer value" where the float message names "floating point
        // value".
        EXPECT_EQ(e.Message(), "'1.5' is not a valid integer value");
    }
}

}  // namespace
