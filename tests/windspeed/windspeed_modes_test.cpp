/*
 * These tests drive the wind speed form's value modes (sine curve, fixed value, random, file
 * playback, and fluctuation with optional jitter) through the integer window fixture. Choose
 * selects a mode with its minimum and maximum, Send produces the values as text, and Tick and
 * LastValue step one value at a time. Several tests reset the crt random generator to its
 * process-start state so that drawn values repeat. The checks cover truncation toward zero and
 * saturation at the int32 limits.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "crt/crt.h"
#include "integer_window.h"
#include "windspeed/Unit1.h"

using testsupport::Click;
using testsupport::kIntMax;
using testsupport::kIntMin;
using Strings = std::vector<std::string>;

namespace {

class WindSpeedModes : public testsupport::IntegerWindowTest<windspeed::TForm1> {
protected:
    std::vector<int> SendValues(int count) {
        std::vector<int> values;
        // std::stoi throws on text that is not a number, so a mode sending anything else fails the
        // test here.
        for (const std::string& v : Send(count)) values.push_back(std::stoi(v));
        return values;
    }
};

// For 0..10 the highest value is 9, not 10, because every point is truncated and the top is never
// reached; -10..0 mirrors this with -9, and 0..1 truncates every point to 0.
TEST_F(WindSpeedModes, SineCurveIsTruncatedAndNeverReachesItsTop) {
    const struct {
        const char* min;
        const char* max;
        int lowest;
        int highest;
        int half;  // just above the middle (3.141592 falls short of pi)
        int full;  // exactly the middle
    } cases[] = {{"0", "10", 0, 9, 5, 5},
                 {"-10", "0", -9, 0, -4, -5},
                 {"0", "1", 0, 0, 0, 0},
                 {"10", "0", 0, 9, 5, 5}};  // reversed bounds: the same curve
    for (const auto& c : cases) {
        Choose(form->RadioSin, c.min, c.max);
        const std::vector<int> v = SendValues(60);
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), c.lowest) << c.min << ".." << c.max;
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), c.highest) << c.min << ".." << c.max;
        EXPECT_EQ(v[29], c.half) << c.min << ".." << c.max;
        EXPECT_EQ(v[59], c.full) << c.min << ".." << c.max;
    }
}

TEST_F(WindSpeedModes, FixedModeWithReversedBoundsSendsTheMaximum) {
    // The second argument is the maximum, so bounds given as "10", "0" make the fixed mode send 0.
    Choose(form->RadioFix, "10", "0");
    EXPECT_EQ(Send(1), Strings{"0"});
}

TEST_F(WindSpeedModes, RandomMode) {
    Choose(form->RadioRnd, "7", "7");
    EXPECT_EQ(Send(3), (Strings{"7", "7", "7"}));
    crt::ResetRandToProcessStart();
    Choose(form->RadioRnd, "10", "0");  // 130 mod 11
    EXPECT_EQ(Send(1), Strings{"9"});
}

TEST_F(WindSpeedModes, FileLinesTruncatedTowardZero) {
    // "12.9" gives 12 and "-3.7" gives -3; "word" and the empty line give 0; 1e20 and +INF
    // saturate to 2147483647, -1e20 to -2147483648, and +NAN gives 0.
    PlayFile("12.9\n-3.7\nword\n\n1e3\n1e20\n-1e20\n+NAN\n+INF\n");
    EXPECT_EQ(Send(9), (Strings{"12", "-3", "0", "0", "1000", "2147483647", "-2147483648", "0",
                                "2147483647"}));
}

TEST_F(WindSpeedModes, FluctuationFromAFreshGenerator) {
    Click(form->RadioRnd2);
    Click(form->ButtonStart);
    const struct {
        const char* value;
        int phase;
    } expected[] = {{"7", 1}, {"6", 3}, {"5", 6}};
    for (const auto& e : expected) {
        // FluctPhase advances 1, 3, 6 over the three ticks, and PrevValue always holds the value
        // just sent.
        Tick();
        EXPECT_EQ(LastValue(), e.value);
        EXPECT_EQ(form->FluctPhase, e.phase);
        EXPECT_EQ(form->PrevValue, std::stoi(e.value));
    }
}

TEST_F(WindSpeedModes, FluctuationDrawsBeforeTheJitter) {
    form->CheckShake->SetChecked(true);
    Click(form->RadioRnd2);
    // Phase 130, offset 10982, jitter 1090 and 11656: 7 less one.
    EXPECT_EQ(Send(1), Strings{"6"});
    EXPECT_EQ(form->FluctPhase, 1);
    // The generator's next output shows exactly how many draws the jittered send used.
    EXPECT_EQ(crt::rand(), 7117);
}

TEST_F(WindSpeedModes, FluctuationSmoothsAgainstTheValueSentLast) {
    // 100 sent in the fixed mode; the halfway value 52 is clamped to 10.
    form->CSpinMax->SetText("100");
    EXPECT_EQ(Send(1), Strings{"100"});
    Choose(form->RadioRnd2, "0", "10");
    EXPECT_EQ(Send(1), Strings{"10"});
}

// -10 plus -5 is -15, and halving gives -7, not -8, because the division truncates toward zero.
TEST_F(WindSpeedModes, FluctuationHalvesTowardZero) {
    form->CSpinMax->SetText("-10");
    EXPECT_EQ(Send(1), Strings{"-10"});
    // The curve at phase 0 is the middle, -5: (-10 + -5) div 2.
    Choose(form->RadioRnd2, "-10", "0");
    EXPECT_EQ(Send(1), Strings{"-7"});
}

TEST_F(WindSpeedModes, FluctuationWithEqualBoundsStaysThere) {
    Choose(form->RadioRnd2, "4", "4");
    const Strings values = Send(12);
    EXPECT_EQ(values, Strings(12, "4"));
}

TEST_F(WindSpeedModes, WidestBoundsSaturateInsteadOfOverflowing) {
    const std::string lo = integer::IntToText(kIntMin), hi = integer::IntToText(kIntMax);
    // A random draw over the whole int32 range lands near its low end instead of overflowing the
    // span.
    Choose(form->RadioRnd, lo, hi);
    EXPECT_EQ(Send(1), Strings{"-2147483518"});  // the range's lowest values only
    Choose(form->RadioSin, lo, hi);
    const Strings sine = Send(60);
    // The sine peaks one short of each limit, at 2147483646 and -2147483647, and returns to the
    // middle, 0, without overflowing.
    EXPECT_EQ(sine[14], "2147483646");
    EXPECT_EQ(sine[44], "-2147483647");
    EXPECT_EQ(sine[59], "0");
    Click(form->ButtonStop);
    crt::ResetRandToProcessStart();
    Choose(form->RadioRnd2, lo, hi);
    // Halfway from the maximum to the middle of the whole range.
    EXPECT_EQ(Send(1), Strings{"1073741823"});
    Click(form->ButtonStop);
    // The sum with the previous value is halved in 64 bits.
    Choose(form->RadioRnd2, "2147483637", hi);
    // 2147483637 plus a value near kIntMax would overflow 32 bits, so the sum is taken in 64 bits
    // before it is halved.
    EXPECT_EQ(Send(1), Strings{"2147483644"});
}

TEST_F(WindSpeedModes, JitterSaturatesAtBothEnds) {
    form->CheckShake->SetChecked(true);
    form->CSpinMax->SetText(integer::IntToText(kIntMin));
    EXPECT_EQ(Send(1), Strings{"-2147483648"});  // d = -842
    crt::ResetRandToProcessStart();
    form->CSpinMax->SetText(integer::IntToText(kIntMax));
    // At kIntMax a jitter of -1 lowers the value, while +1 is clamped back to 2147483647; at
    // kIntMin the negative offset is clamped to -2147483648.
    const Strings values = Send(7);  // five times -1, then 0, then +1
    EXPECT_EQ(values[0], "2147483646");
    EXPECT_EQ(values[5], "2147483647");
    EXPECT_EQ(values[6], "2147483647");
}

}  // namespace
