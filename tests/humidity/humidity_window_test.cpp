/*
 * Checks the humidity window against its own design: the values, positions and captions it loads
 * with, what it sends from the default bounds of 0 and 100 in each value-making mode, and how
 * starting, stopping and file mode act. The expected sequences match a generator fresh from
 * process start, whose first draws are 130, 10982 and 1090.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "crt/crt.h"
#include "humidity/Unit1.h"
#include "integer_window.h"
#include "netns.h"

using testsupport::Click;
using testsupport::Lines;
using Strings = std::vector<std::string>;

namespace {

using HumidityWindow = testsupport::IntegerWindowTest<humidity::TForm1>;

TEST_F(HumidityWindow, OwnDesignValues) {
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(湿度)");
    EXPECT_EQ(form->BaseCaption, "ポルテナ Ver1.2(湿度)");
    EXPECT_EQ(form->DesignLeft(), 236);
    EXPECT_EQ(form->DesignTop(), 266);
    EXPECT_EQ(form->EditCCM1->Text(), "InAirHumid");
    EXPECT_EQ(form->CSpinMax->Value(), 100);
    EXPECT_EQ(form->CSpinMin->Value(), 0);
    // The maximum spin edit's own upper limit is 0, and the checks below show the window has
    // neither a second random mode nor a decimal value edit.
    EXPECT_EQ(form->CSpinMax->MaxValue(), 0);
    EXPECT_EQ(form->RadioRnd2, nullptr);
    EXPECT_EQ(form->FindComponent("RadioRnd2"), nullptr);
    EXPECT_EQ(form->FindComponent("EditValue"), nullptr);
    EXPECT_EQ(form->RadioFile->Top(), 96);
    EXPECT_EQ(form->EditIP->Left(), 48);
    EXPECT_EQ(form->EditIP->Top(), 72);
    EXPECT_EQ(form->Control<vcl::TLabel>("Label10")->Left(), 116);
    EXPECT_EQ(form->Memo1->Width(), 249);
    EXPECT_EQ(form->RadioGroup1->Top(), 32);
    EXPECT_EQ(form->CheckShake->Caption(), "出力値にぶれを与える(値に±1の誤差を与えます)");
    EXPECT_FALSE(form->CheckShake->Checked());
    EXPECT_EQ(form->CSpinMin->TabOrder(), 11);
}

TEST_F(HumidityWindow, DesignDefaultsSendOneHundred) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    form->EditIP->SetText("192.168.1.1");
    // Fixed mode at the design bounds sends the maximum, 100, and the label shows the last value
    // sent.
    EXPECT_EQ(Send(2), (Strings{"100", "100"}));
    EXPECT_EQ(form->LabelNow->Caption(), "100");
    auto d = receiver.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Datagram("InAirHumid", "100"));
    // Never limited to 0..100.
    form->CSpinMax->SetText("150");
    EXPECT_EQ(Send(1), Strings{"150"});
    Choose(form->RadioRnd, "-20", "100");
    // 121 is the width of -20..100 counted with both ends.
    EXPECT_EQ(Send(1), Strings{"-11"});  // -20 + 130 mod 121
}

TEST_F(HumidityWindow, JitteredFixedValueFromAFreshGenerator) {
    form->CheckShake->SetChecked(true);
    // The jitter moves 100 by -1 five times, then by 0, then by +1, the same pattern the integer
    // jitter test sees from a fresh generator.
    EXPECT_EQ(Send(7), (Strings{"99", "99", "99", "99", "99", "100", "101"}));
}

TEST_F(HumidityWindow, RandomModeFromAFreshGenerator) {
    Click(form->RadioRnd);
    // Each value is the next draw modulo 101 added to 0: 130 gives 29, 10982 gives 74 and 1090
    // gives 80.
    EXPECT_EQ(Send(5), (Strings{"29", "74", "80", "41", "47"}));
}

TEST_F(HumidityWindow, SineCurveOverTheDesignRange) {
    Click(form->RadioSin);
    Strings values = Send(3);
    // Stopping and starting again goes on along the curve.
    Click(form->ButtonStop);
    const Strings rest = Send(57);
    values.insert(values.end(), rest.begin(), rest.end());
    // The curve begins one step past its middle of 50, so values[i] is the point at step i + 1 of
    // a 60-step period: 15 is the peak, 30 the middle, 45 the trough and 60 the middle again.
    EXPECT_EQ(Strings(values.begin(), values.begin() + 6),
              (Strings{"55", "60", "65", "70", "74", "79"}));
    EXPECT_EQ(values[14], "99");
    EXPECT_EQ(values[29], "50");
    EXPECT_EQ(values[44], "0");
    EXPECT_EQ(values[59], "50");
    // The peak reads 99, so 100 never appears even though it is the maximum.
    EXPECT_EQ(std::count(values.begin(), values.end(), "100"), 0);
}

TEST_F(HumidityWindow, StartLeavesTheSpinEditsAlone) {
    // The plain start reads no bound: a text that is no integer stays until a tick.
    form->CSpinMax->SetText("1.5");
    Click(form->ButtonStart);
    EXPECT_EQ(form->CSpinMax->Text(), "1.5");
    Tick();
    // The tick reads the text that is no integer as 0, sends that and writes 0 back into the spin
    // edit.
    EXPECT_EQ(LastValue(), "0");
    EXPECT_EQ(form->CSpinMax->Text(), "0");
}

TEST_F(HumidityWindow, FileModeStopsSendingAndSendsIntegers) {
    Click(form->ButtonStart);
    Click(form->RadioFile);
    EXPECT_FALSE(form->Timer1->Enabled());
    // Choosing file mode stops the running timer, and the memo logs both the start and the stop.
    EXPECT_EQ(Lines(form->Memo1), (Strings{"送信開始", "送信停止"}));
    PlayFile("55.5\n-0.5\n", true);
    // Each line is cut toward zero, so -0.5 sends 0 and not -0; with looping on, the third send
    // wraps back to the first line.
    EXPECT_EQ(Send(3), (Strings{"55", "0", "55"}));
}

}  // namespace
