/*
 * Exercises the air temperature node window through its modes with the NodeWindowTest fixture. As
 * the tests use it, Send(n) runs n ticks and returns the sent texts, Tick runs one tick, Click
 * presses a control and WriteFile writes bytes to a file under dir and returns its path. The
 * checks cover the sine curve, the random mode after a generator reset, and file playback:
 * looping, ending, unopenable paths and line parsing. They also cover the value and minimum step
 * buttons and which controls each mode enables.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "airtemp/Unit1.h"
#include "netns.h"
#include "node_window.h"

using testsupport::Click;
using testsupport::Lines;
using Strings = std::vector<std::string>;

namespace {

class AirTempModes : public testsupport::NodeWindowTest<airtemp::TForm1> {
protected:
    // Turns jitter off, selects file mode, points the edit at a new file holding bytes and sets
    // looping.
    void PlayFile(const std::string& bytes, bool loop) {
        form->CheckShake->SetChecked(false);
        Click(form->RadioFile);
        form->EditFile->SetText(WriteFile(bytes));
        form->CheckLoop->SetChecked(loop);
    }
};

TEST_F(AirTempModes, SineCurveOverTheDesignRange) {
    form->CheckShake->SetChecked(false);
    Click(form->RadioSin);
    // The curve repeats every 60 sends (values[60] equals values[0]); it starts just above the
    // 12.5 midpoint, peaks at 15.0 at index 14 and bottoms at 10.0 at index 44.
    const Strings values = Send(61);
    EXPECT_EQ(Strings(values.begin(), values.begin() + 6),
              (Strings{"12.8", "13.0", "13.3", "13.5", "13.7", "14.0"}));
    EXPECT_EQ(values[14], "15.0");
    EXPECT_EQ(values[29], "12.5");
    EXPECT_EQ(values[44], "10.0");
    EXPECT_EQ(values[59], "12.5");
    EXPECT_EQ(values[60], values[0]);
}

TEST_F(AirTempModes, BoundsTheOtherWayRoundGiveTheSameCurve) {
    form->CheckShake->SetChecked(false);
    form->EditValue->SetText("10.0");
    form->EditValueMin->SetText("15.0");
    Click(form->RadioSin);
    // Swapping the value and minimum edits gives the same start of the curve.
    EXPECT_EQ(Send(3), (Strings{"12.8", "13.0", "13.3"}));
}

TEST_F(AirTempModes, RandomModeFromAFreshGenerator) {
    Click(form->RadioRnd);
    EXPECT_EQ(Send(1), Strings{"11.8"});  // jitter ticked, as designed
    // Restarts the generator, so the two sends below are repeatable.
    crt::ResetRandToProcessStart();
    form->CheckShake->SetChecked(false);
    EXPECT_EQ(Send(2), (Strings{"11.9", "12.3"}));
}

TEST_F(AirTempModes, FileLoopsWhenTicked) {
    PlayFile("12.5\n13.0\n", true);
    EXPECT_EQ(Send(5), (Strings{"12.5", "13.0", "12.5", "13.0", "12.5"}));
    EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(AirTempModes, FileEndStopsWithoutSending) {
    // A UDP receiver counts the datagrams, so the test needs its own network.
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    PlayFile("12.5\n13.0", false);
    EXPECT_EQ(Send(2), (Strings{"12.5", "13.0"}));
    EXPECT_EQ(receiver.Pending(), 2);
    const int count = form->CycleCount;
    // The tick after the last line counts a cycle but sends nothing.
    Tick();
    EXPECT_EQ(form->CycleCount, count + 1);
    EXPECT_EQ(receiver.Pending(), 0);
    const Strings lines = Lines(form->Memo1);
    EXPECT_EQ(Strings(lines.end() - 2, lines.end()), (Strings{"ファイル終了", "送信停止"}));
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->ValueFile);
    EXPECT_EQ(form->LabelNow->Caption(), "停止");
    // The next start plays the file from its first line.
    EXPECT_EQ(Send(1), Strings{"12.5"});
}

// In each case one tick after start logs the start, the case's message and the stop, and then the
// timer is off. A leading Ctrl-Z counts as end of file even with looping.
TEST_F(AirTempModes, FilesThatGiveNothing) {
    const struct {
        const char* what;
        std::function<std::string()> path;
        bool loop;
        const char* message;
    } cases[] = {
        {"empty name", [] { return std::string(); }, false, "ファイルが開けません"},
        {"missing file", [this] { return (dir / "missing.txt").string(); }, false,
         "ファイルが開けません"},
        {"folder", [this] { return dir.string(); }, false, "ファイルが開けません"},
        {"fifo",
         [this] {
             const std::string p = (dir / "fifo").string();
             mkfifo(p.c_str(), 0600);
             return p;
         },
         true, "ファイルが開けません"},
        {"empty file", [this] { return WriteFile(""); }, false, "ファイル終了"},
        {"empty file, looping", [this] { return WriteFile(""); }, true, "ファイル終了"},
        {"Ctrl-Z first, looping",
         [this] {
             return WriteFile(
                 "\x1a"
                 "12\n");
         },
         true, "ファイル終了"},
    };
    for (const auto& c : cases) {
        form->Memo1->Lines().Clear();
        // Sets the mode and looping; the case's path then replaces the file PlayFile wrote.
        PlayFile("", c.loop);
        form->EditFile->SetText(c.path());
        Click(form->ButtonStart);
        Tick();
        EXPECT_EQ(Lines(form->Memo1), (Strings{"送信開始", c.message, "送信停止"})) << c.what;
        EXPECT_FALSE(form->Timer1->Enabled()) << c.what;
    }
}

TEST_F(AirTempModes, FileLinesAsNumbers) {
    PlayFile(
        "  -3.25abc\n1,5\n1e1\n.5\nword\n+INF\ninf\n\n\xEF\xBB\xBF"
        "7\n12.34\n-0.04\n",
        false);
    // Leading spaces and trailing junk are tolerated, and -3.25 rounds half away from zero. A
    // comma, "word", "inf", an empty line and the line starting with non-ASCII bytes give 0.0.
    // "+INF" passes through, and -0.04 prints without a minus sign.
    EXPECT_EQ(Send(11), (Strings{"-3.3", "1.0", "10.0", "0.5", "0.0", "INF", "0.0", "0.0", "0.0",
                                 "12.3", "0.0"}));
}

TEST_F(AirTempModes, FileGetsTheJitterWithAllItsDigits) {
    PlayFile("12.34\n", true);
    form->CheckShake->SetChecked(true);
    // d = -842 first: 12.34 - 0.1 = 12.24, written 12.2.
    EXPECT_EQ(Send(1), Strings{"12.2"});
}

TEST_F(AirTempModes, WhoClosesTheValueFile) {
    PlayFile("1\n2\n3\n", true);
    EXPECT_EQ(Send(2), (Strings{"1.0", "2.0"}));
    // A typed name takes effect only at the next opening.
    form->EditFile->SetText(WriteFile("7\n", "other.txt"));
    EXPECT_EQ(Send(1), Strings{"3.0"});
    // A confirmed dialog while sending: the next tick opens the new file.
    const std::string chosen = WriteFile("8\n9\n", "chosen.txt");
    // The hook stands in for running the dialog and reports chosen as a confirmed choice.
    vcl::TOpenDialog::SetExecuteHook([&](std::string& name) {
        name = chosen;
        return true;
    });
    Click(form->BtnOpenFile);
    EXPECT_FALSE(form->ValueFile);
    EXPECT_EQ(Send(1), Strings{"8.0"});
    // Another mode keeps sending with the file closed; file mode again stops.
    Click(form->RadioFix);
    EXPECT_FALSE(form->ValueFile);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(Send(1), Strings{"15.0"});
    Click(form->RadioFile);
    EXPECT_FALSE(form->Timer1->Enabled());
    // File mode opens the chosen file again from its first line.
    EXPECT_EQ(Send(1), Strings{"8.0"});
}

// Texts that do not parse count as 0, a leading number such as "12abc" counts as 12, and results
// round to one decimal half away from zero (13.25 gives 13.3). Ten presses of 0.1 land exactly on
// 16.0, one below zero reads "-0.1", not "-0.0", on the way back, very large results switch to
// "1E15", and -INF stays put.
TEST_F(AirTempModes, StepButtons) {
    const struct {
        const char* start;
        vcl::TButton* airtemp::TForm1::*button;
        int presses;
        const char* result;
    } cases[] = {
        {"15.0", &airtemp::TForm1::BtnValPls01, 1, "15.1"},
        {"15.0", &airtemp::TForm1::BtnValPls, 1, "16.0"},
        {"15.0", &airtemp::TForm1::BtnValPls10, 1, "25.0"},
        {"15.0", &airtemp::TForm1::BtnValMns10, 1, "5.0"},
        {"15.0", &airtemp::TForm1::BtnValMns01, 1, "14.9"},
        {"15.0", &airtemp::TForm1::BtnValPls01, 10, "16.0"},
        {"0.0", &airtemp::TForm1::BtnValMns01, 1, "-0.1"},
        {"-0.1", &airtemp::TForm1::BtnValPls01, 1, "0.0"},
        {"12.34", &airtemp::TForm1::BtnValPls, 1, "13.3"},
        {"12.25", &airtemp::TForm1::BtnValPls, 1, "13.3"},
        {"", &airtemp::TForm1::BtnValPls10, 1, "10.0"},
        {"abc", &airtemp::TForm1::BtnValMns01, 1, "-0.1"},
        {"12abc", &airtemp::TForm1::BtnValPls, 1, "13.0"},
        {"999999999999999.0", &airtemp::TForm1::BtnValPls, 1, "1E15"},
        {"1E15", &airtemp::TForm1::BtnValPls, 1, "1E15"},
        {"1E15", &airtemp::TForm1::BtnValMns, 1, "999999999999999.0"},
        {"-INF", &airtemp::TForm1::BtnValPls, 1, "-INF"},
    };
    for (const auto& c : cases) {
        form->EditValue->SetText(c.start);
        // The pointer to member picks the case's button on the form.
        for (int i = 0; i < c.presses; ++i) Click(form.get()->*c.button);
        EXPECT_EQ(form->EditValue->Text(), c.result) << c.start;
    }
}

// 10 + 6 + 10 - 0.1 = 25.9 leaves the minimum above the 15.0 value, which the sine mode accepts;
// then -1 - 10 + 0.1 brings it back to 15.0.
TEST_F(AirTempModes, MinimumButtonsChangeOnlyTheMinimumAndAcceptAnyOrder) {
    Click(form->RadioSin);
    form->EditValueMin->SetText("10.0");
    for (int i = 0; i < 6; ++i) Click(form->BtnMinPls);
    Click(form->BtnMinPls10);
    Click(form->BtnMinMns01);
    EXPECT_EQ(form->EditValueMin->Text(), "25.9");
    EXPECT_EQ(form->EditValue->Text(), "15.0");
    Click(form->BtnMinMns);
    Click(form->BtnMinMns10);
    Click(form->BtnMinPls01);
    EXPECT_EQ(form->EditValueMin->Text(), "15.0");
}

TEST_F(AirTempModes, ButtonsFollowTheMode) {
    const struct {
        vcl::TRadioButton* airtemp::TForm1::*mode;
        bool value, minimum, cycle, file;
    } cases[] = {
        {&airtemp::TForm1::RadioSin, true, true, true, false},
        {&airtemp::TForm1::RadioRnd, true, true, false, false},
        {&airtemp::TForm1::RadioFile, false, false, false, true},
        {&airtemp::TForm1::RadioFix, true, false, false, false},
    };
    for (const auto& c : cases) {
        // Each case clicks its mode straight after the previous case's mode, so the enabled states
        // follow every change of mode.
        Click(form.get()->*c.mode);
        EXPECT_EQ(form->BtnValMns10->Enabled(), c.value);
        EXPECT_EQ(form->EditValue->Enabled(), c.value);
        EXPECT_EQ(form->BtnMinPls01->Enabled(), c.minimum);
        EXPECT_EQ(form->EditValueMin->Enabled(), c.minimum);
        EXPECT_EQ(form->CSpinCycle->Enabled(), c.cycle);
        EXPECT_EQ(form->BtnCycleReset->Enabled(), c.cycle);
        EXPECT_EQ(form->CheckLoop->Enabled(), c.file);
        EXPECT_EQ(form->BtnOpenFile->Enabled(), c.file);
        EXPECT_TRUE(form->CheckShake->Enabled());
    }
}

}  // namespace
