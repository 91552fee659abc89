/*
 * Drives the wind-speed window through the shared integer-window fixture. It checks the design
 * values of this window, which controls each mode enables, the datagrams that are sent, how spin
 * texts become integers, and how FluctPhase and PrevValue move under Start, ticks, sends and mode
 * clicks. Send, Tick, LastValue, PlayFile and Datagram come from the fixture. Tests that put
 * datagrams on the wire first require an isolated network.
 */
#include <gtest/gtest.h>

#include "integer_window.h"
#include "netns.h"
#include "windspeed/Unit1.h"

using testsupport::Click;
using testsupport::kIntMax;
using testsupport::kIntMin;
using testsupport::Lines;
using Strings = std::vector<std::string>;

namespace {

using WindSpeedWindow = testsupport::IntegerWindowTest<windspeed::TForm1>;

TEST_F(WindSpeedWindow, OwnDesignValues) {
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(風速)");
    EXPECT_EQ(form->DesignLeft(), 355);
    EXPECT_EQ(form->DesignTop(), 422);
    EXPECT_EQ(form->EditCCM1->Text(), "WWindSpeed");
    for (vcl::TCSpinEdit* spin : {form->CSpinMax, form->CSpinMin}) {
        EXPECT_EQ(spin->Parent(), form->GroupBox1);
        EXPECT_EQ(spin->MinValue(), 0);
        EXPECT_EQ(spin->MaxValue(), 0);
        EXPECT_EQ(spin->Left(), 184);
        EXPECT_EQ(spin->Width(), 57);
    }
    EXPECT_EQ(form->CSpinMax->Value(), 10);
    EXPECT_EQ(form->CSpinMin->Value(), 0);
    EXPECT_EQ(form->RadioRnd2->Caption(), "乱数2(擬似ゆらぎ)");
    EXPECT_FALSE(form->RadioRnd2->Checked());
    EXPECT_EQ(form->RadioRnd2->Top(), 96);
    EXPECT_EQ(form->RadioFile->Top(), 120);
    EXPECT_EQ(form->CheckShake->Caption(), "出力値にぶれを与える(値に±1の誤差を与えます)");
    EXPECT_FALSE(form->CheckShake->Checked());
    EXPECT_EQ(form->GroupBox1->Top(), 112);
    EXPECT_EQ(form->EditIP->Left(), 64);
    EXPECT_EQ(form->EditIP->Top(), 80);
    EXPECT_EQ(form->RadioGroup1->Left(), 553);
    EXPECT_EQ(form->RadioGroup1->TabOrder(), 9);
    EXPECT_EQ(form->EditIP->TabOrder(), 10);
    for (const char* absent : {"EditValue", "EditValueMin", "BtnValPls", "BtnMinMns01", "Label11"})
        EXPECT_EQ(form->FindComponent(absent), nullptr) << absent;
    const char* tabs[] = {"RadioFix",    "RadioSin",   "RadioFile",     "EditFile", "CheckLoop",
                          "BtnOpenFile", "CSpinCycle", "BtnCycleReset", "RadioRnd", "CheckShake",
                          "CSpinMax",    "CSpinMin",   "RadioRnd2"};
    // Each control's tab order must equal its position in the list, so RadioFix is 0 and
    // RadioRnd2, the last of the 13, is 12.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(form->Control<vcl::TControl>(tabs[i])->TabOrder(), i) << tabs[i];
}

TEST_F(WindSpeedWindow, FixedModeLeavesOnlyTheMaximumEnabled) {
    EXPECT_TRUE(form->CSpinMax->Enabled());
    for (vcl::TControl* c : {(vcl::TControl*)form->CSpinMin, (vcl::TControl*)form->CSpinCycle,
                             (vcl::TControl*)form->EditFile, (vcl::TControl*)form->BtnOpenFile,
                             (vcl::TControl*)form->CheckLoop, (vcl::TControl*)form->BtnCycleReset})
        EXPECT_FALSE(c->Enabled()) << c->Name;
    // RadioRnd2 needs the minimum but not the cycle; only the sine mode enables the cycle spin and
    // its reset button, and file mode turns the maximum off.
    Click(form->RadioRnd2);
    EXPECT_TRUE(form->CSpinMin->Enabled());
    EXPECT_FALSE(form->CSpinCycle->Enabled());
    Click(form->RadioSin);
    EXPECT_TRUE(form->CSpinCycle->Enabled());
    EXPECT_TRUE(form->BtnCycleReset->Enabled());
    Click(form->RadioFile);
    EXPECT_FALSE(form->CSpinMax->Enabled());
    EXPECT_TRUE(form->EditFile->Enabled());
    EXPECT_TRUE(form->CheckShake->Enabled());
}

TEST_F(WindSpeedWindow, DesignDefaultsSendTheIntegerDatagram) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    form->EditIP->SetText("192.168.1.1");
    // With the design defaults every tick sends the maximum spin value, 10, and each datagram is
    // built from the EditCCM1 text and that value.
    EXPECT_EQ(Send(3), (Strings{"10", "10", "10"}));
    EXPECT_EQ(form->LabelNow->Caption(), "10");
    for (int i = 0; i < 3; ++i) {
        auto d = receiver.Receive();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bytes, Datagram("WWindSpeed", "10"));
    }
    // The lowest int32 passes from the spin text to the datagram unchanged.
    form->CSpinMax->SetText("-2147483648");
    EXPECT_EQ(Send(1), Strings{"-2147483648"});
    auto d = receiver.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Datagram("WWindSpeed", "-2147483648"));
}

TEST_F(WindSpeedWindow, SpinTextsThatAreNoIntegerSendZero) {
    Click(form->ButtonStart);
    // One past the int32 maximum counts as no integer here, and the spin text itself is rewritten
    // to 0, whereas TextToInt below gives 1 for 1.5 and clamps the overflow.
    for (const char* typed : {"1.5", "", "2147483648", "abc"}) {
        form->CSpinMax->SetText(typed);
        Tick();
        EXPECT_EQ(LastValue(), "0") << typed;
        EXPECT_EQ(form->CSpinMax->Text(), "0") << typed;
    }
}

TEST_F(WindSpeedWindow, TextToIntFallsBackToTheLenientConversion) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12},
                 {"-12", -12},
                 {"12abc", 12},
                 {"  7", 7},
                 {"1.5", 1},
                 {"", 0},
                 {"word", 0},
                 {"99999999999", kIntMax},
                 {"-99999999999", kIntMin},
                 {"-2147483648", kIntMin},
                 {"2147483647", kIntMax}};
    // TextToInt skips leading blanks, reads leading digits up to the first other character, clamps
    // out-of-range numbers to the int32 limits and gives 0 when no digit leads.
    for (const auto& c : cases) EXPECT_EQ(form->TextToInt(c.text), c.value) << c.text;
    // Every int32 text made by IntToText reads back to the same number, the limits included.
    for (const std::int32_t n : {kIntMin, -1, 0, 1, 10, kIntMax})
        EXPECT_EQ(form->TextToInt(integer::IntToText(n)), n);
}

TEST_F(WindSpeedWindow, StartTakesTheMaximumAsPreviousValue) {
    form->CSpinMax->SetText("3");
    form->CSpinMin->SetText("8");
    Click(form->RadioRnd2);
    Send(2);
    // FluctuationValue adds at least one step per call, so two sends from phase 0 leave it between
    // 2 and 6.
    EXPECT_NE(form->FluctPhase, 0);
    Click(form->ButtonStop);
    // Start resets the phase to 0 and seeds PrevValue from the maximum text.
    Click(form->ButtonStart);
    EXPECT_EQ(form->FluctPhase, 0);
    EXPECT_EQ(form->PrevValue, 3);  // below the minimum, taken as it is
    Click(form->ButtonStop);
    // A maximum text that is no integer seeds PrevValue with 0 and is rewritten in the spin.
    form->CSpinMax->SetText("1.5");
    Click(form->ButtonStart);
    EXPECT_EQ(form->PrevValue, 0);
    EXPECT_EQ(form->CSpinMax->Text(), "0");
}

TEST_F(WindSpeedWindow, EverySendBecomesThePreviousValue) {
    REQUIRE_ISOLATED_NETWORK();
    form->CSpinMax->SetText("42");
    Click(form->ButtonStart);
    EXPECT_EQ(form->PrevValue, 42);
    form->CSpinMax->SetText("43");
    {
        // With no route the send fails and Memo1 logs the failure, yet the value still becomes
        // PrevValue.
        testsupport::ScopedNoRoute noRoute;
        Tick();
    }
    EXPECT_EQ(Lines(form->Memo1).back(), "送信失敗");
    EXPECT_EQ(form->PrevValue, 43);
    // A file tick that ends early sends nothing and keeps it.
    PlayFile("5\n");
    EXPECT_EQ(Send(1), Strings{"5"});
    EXPECT_EQ(form->PrevValue, 5);
    // The one-line file is used up, so this tick stops the timer.
    Tick();
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->PrevValue, 5);
}

TEST_F(WindSpeedWindow, ChoosingTheFluctuationWhileSendingGoesOnFileModeStops) {
    Click(form->RadioRnd2);
    Send(2);
    // The exact 3 depends on the crt::rand sequence, since each step adds a random share.
    EXPECT_EQ(form->FluctPhase, 3);
    Click(form->RadioSin);
    // Only fluctuation ticks move FluctPhase; a sine tick leaves it at 3.
    Tick();
    EXPECT_EQ(form->FluctPhase, 3);
    // Switching between sending modes keeps the timer running and resets neither the phase nor
    // CycleCount; choosing file mode stops sending instead.
    Click(form->RadioRnd2);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->FluctPhase, 3);
    EXPECT_EQ(form->CycleCount, 0);
    Click(form->RadioFile);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(Lines(form->Memo1).back(), "送信停止");
}

}  // namespace
