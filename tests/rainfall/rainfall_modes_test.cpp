/*
 * Checks the rainfall form's modes through IntegerWindowTest: periodic, random, fixed, run-length
 * (RadioRnd2) and file, each of which sends a 0 or 1 bit. The tests steer the crt generator by
 * resetting it to its process-start state and using up draws. They set RainFlag and RainRunCount
 * directly to reach the edges of the run-length mode.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "crt/crt.h"
#include "integer_window.h"
#include "rainfall/Unit1.h"

using testsupport::Click;
using testsupport::Lines;
using Strings = std::vector<std::string>;

namespace {

class RainfallModes : public testsupport::IntegerWindowTest<rainfall::TForm1> {
protected:
    // Leaves a fresh generator just before its first draw that gives `wanted`
    // in the random mode's 0..100.
    static void NextRandomValueIs(int wanted) {
        // Counts the draws before the first one that gives wanted modulo 101, then resets and
        // repeats exactly that many draws, so the next rand() gives it; the while loop runs until
        // such a draw comes.
        crt::ResetRandToProcessStart();
        int skip = 0;
        while (crt::rand() % 101 != wanted) ++skip;
        crt::ResetRandToProcessStart();
        for (int i = 0; i < skip; ++i) crt::rand();
    }
};

TEST_F(RainfallModes, PeriodicModeRainsInTheFirstHalfOfTheCycle) {
    const struct {
        const char* cycle;
        int ones;   // counter 1 up to below half the cycle
        int zeros;  // from there to the cycle's end
    } cases[] = {{"60", 29, 30}, {"61", 29, 31}, {"5", 1, 3}};
    Click(form->RadioSin);
    for (const auto& c : cases) {
        form->CSpinCycle->SetText(c.cycle);
        Click(form->BtnCycleReset);
        Strings period(c.ones, "1");
        period.insert(period.end(), c.zeros, "0");
        period.push_back("1");  // the counter back at 0
        Strings twice = period;
        twice.insert(twice.end(), period.begin(), period.end());
        // Two whole periods show that the pattern repeats after the counter wraps to 0.
        EXPECT_EQ(Send(static_cast<int>(twice.size())), twice) << "cycle " << c.cycle;
    }
}

TEST_F(RainfallModes, RandomModeRainsAboveFifty) {
    form->CheckShake->SetChecked(true);  // hidden and never read
    Click(form->RadioRnd);
    Click(form->ButtonStart);
    // 50 sends "0" and 51 sends "1", so rain needs a draw strictly above fifty.
    for (const auto& [drawn, bit] : {std::pair{50, "0"}, std::pair{51, "1"}}) {
        NextRandomValueIs(drawn);
        Tick();
        EXPECT_EQ(LastValue(), bit) << drawn;
    }
}

TEST_F(RainfallModes, FixedModeDrawsNothing) {
    form->CheckShake->SetChecked(true);
    // Fixed mode with shake checked still sends the fixed no-rain state.
    EXPECT_EQ(Send(3), (Strings{"0", "0", "0"}));
    EXPECT_EQ(crt::rand(), 130);  // still the generator's first draw
}

TEST_F(RainfallModes, RunLengthStartRepeatsTheStateAndCountsOne) {
    Click(form->RadioRnd2);
    // The count of 2999 set before the start shows that the start zeroes it; the first send then
    // keeps the rain that the choice set and counts 1.
    form->RainRunCount = 2999;
    Click(form->ButtonStart);
    EXPECT_EQ(form->RainRunCount, 0);
    EXPECT_EQ(Send(1), Strings{"1"});
    EXPECT_EQ(form->RainRunCount, 1);
}

TEST_F(RainfallModes, RunLengthFullCountForcesAChange) {
    Click(form->RadioRnd2);
    Click(form->ButtonStart);
    for (const bool rain : {true, false}) {
        form->RainFlag = rain;
        // At 3000 the state flips without a draw deciding it, and the count goes back to 0.
        form->RainRunCount = 3000;
        Tick();
        EXPECT_EQ(LastValue(), rain ? "0" : "1");
        EXPECT_EQ(form->RainRunCount, 0);
        EXPECT_EQ(form->RainFlag, !rain);
        EXPECT_EQ(form->Label7->Caption(), rain ? "降雨OFF" : "降雨ON");
    }
}

TEST_F(RainfallModes, RunLengthChangesOnlyOnADrawBelowTheCount) {
    Click(form->RadioRnd2);
    Click(form->ButtonStart);
    // The fresh generator's first draw is 130.
    form->RainRunCount = 130;
    EXPECT_EQ(Send(1), Strings{"1"});
    EXPECT_EQ(form->RainRunCount, 131);
    crt::ResetRandToProcessStart();
    form->RainRunCount = 131;
    EXPECT_EQ(Send(1), Strings{"0"});
    EXPECT_EQ(form->RainRunCount, 0);
}

TEST_F(RainfallModes, RunLengthCountSurvivesOtherModesWhileSending) {
    Click(form->RadioRnd2);
    // Draws 130, 1982 and 1090 modulo 3000 all hold the state.
    EXPECT_EQ(Send(3), (Strings{"1", "1", "1"}));
    EXPECT_EQ(form->RainRunCount, 3);
    // Fixed mode with rain off sends "0"; stop and start then zero the count.
    Click(form->RadioFix);
    Click(form->ButtonRainOff);
    EXPECT_EQ(Send(1), Strings{"0"});
    Click(form->ButtonStop);
    Click(form->ButtonStart);  // a start begins a new count
    EXPECT_EQ(form->RainRunCount, 0);
    Send(1);
    form->RainRunCount = 3;
    // Choosing run-length again while sending keeps the running timer and the count of 3; the next
    // draw, 1656, is not below 3, so rain holds and the count becomes 4.
    Click(form->RadioRnd2);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->RainRunCount, 3);
    EXPECT_EQ(Send(1), Strings{"1"});  // 1656 holds the rain that the choice set
    EXPECT_EQ(form->RainRunCount, 4);
}

TEST_F(RainfallModes, FileLinesAreWholeNumbersTimesOneHundred) {
    // Each line counts by its whole part, so 1.5 rains and 0.9 does not. Text that is not a number
    // and blank lines send "0". 21474837 times 100 is 2147483700, just past the 32-bit maximum of
    // 2147483647, and it still reads as rain.
    PlayFile(
        "1\n2\n100\n1.5\n  3\n"
        "0\n0.9\n-1\nword\n\n"
        "99999999999\n-99999999999\n21474837\n-21474837\n");
    // The last two would wrap to the other sign in 32 bits.
    EXPECT_EQ(Send(14),
              (Strings{"1", "1", "1", "1", "1", "0", "0", "0", "0", "0", "1", "0", "1", "0"}));
    // The last value, negative, leaves RainFlag false.
    EXPECT_FALSE(form->RainFlag);
}

TEST_F(RainfallModes, LogAndLabelShowOnlyTheBit) {
    Click(form->RadioRnd);
    // 200 random sends give both bits, and each memo line holds only the bit after its tab.
    const Strings values = Send(200);
    EXPECT_EQ(std::count(values.begin(), values.end(), "1") +
                  std::count(values.begin(), values.end(), "0"),
              200);
    EXPECT_NE(std::count(values.begin(), values.end(), "1"), 0);
    EXPECT_NE(std::count(values.begin(), values.end(), "0"), 0);
    for (const std::string& line : Lines(form->Memo1)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(line.substr(tab + 1) == "0" || line.substr(tab + 1) == "1") << line;
    }
    EXPECT_EQ(form->LabelNow->Caption(), values.back());
}

}  // namespace
