/*
 * Checks the rainfall window's own design values, which mode enables which controls, and how the
 * rain buttons and the run-length choice set RainFlag and the Label7 caption. It also checks what
 * the UDP datagram carries. The rain buttons update the label at once, but the run-length choice
 * shows in it only at the next paint of the whole window. Tests that send real datagrams first
 * require an isolated network and read them with UdpReceiver.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "integer_window.h"
#include "netns.h"
#include "rainfall/Unit1.h"

using testsupport::Click;
using testsupport::Lines;
using Strings = std::vector<std::string>;

namespace {

class RainfallWindow : public testsupport::IntegerWindowTest<rainfall::TForm1> {
protected:
    std::string RainLabel() const { return form->Label7->Caption(); }
};

TEST_F(RainfallWindow, OwnDesignValues) {
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(降雨)");
    EXPECT_EQ(form->Width(), 635);
    EXPECT_EQ(form->Height(), 398);
    EXPECT_TRUE(form->OnPaint);
    EXPECT_EQ(form->EditCCM1->Text(), "WRainfall");
    EXPECT_EQ(form->RadioSin->Caption(), "一定周期");
    EXPECT_EQ(form->RadioRnd2->Caption(), "乱数2(擬似ゆらぎ)");
    EXPECT_EQ(RainLabel(), "降雨OFF");
    EXPECT_EQ(form->Label7->Parent(), form->GroupBox1);
    EXPECT_EQ(form->Label7->Top(), 24);
    // No control named Label8 exists on this form.
    EXPECT_EQ(form->FindComponent("Label8"), nullptr);
    EXPECT_EQ(form->ButtonRainOn->Caption(), "降雨ON");
    EXPECT_EQ(form->ButtonRainOff->Caption(), "降雨OFF");
    EXPECT_EQ(form->ButtonRainOn->TabOrder(), 13);
    EXPECT_EQ(form->ButtonRainOff->TabOrder(), 14);
    EXPECT_EQ(form->ButtonRainOff->Top(), 48);
    EXPECT_EQ(form->CSpinMax->MinValue(), 0);
    EXPECT_EQ(form->CSpinMax->MaxValue(), 100);
    EXPECT_EQ(form->CSpinMax->Value(), 100);
    EXPECT_EQ(form->CSpinMin->Value(), 0);
    // A MaxValue of 0 with a value of 0 holds CSpinMin at 0.
    EXPECT_EQ(form->CSpinMin->MaxValue(), 0);
    for (vcl::TControl* hidden : {(vcl::TControl*)form->CSpinMax, (vcl::TControl*)form->CSpinMin,
                                  (vcl::TControl*)form->CheckShake})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name;
    EXPECT_FALSE(form->CheckShake->Checked());
    EXPECT_EQ(form->EditCCM1->Top(), 48);
    EXPECT_EQ(form->EditIP->Left(), 48);
    EXPECT_EQ(form->EditIP->Top(), 72);
    EXPECT_EQ(form->LabelNow->Left(), 448);
    EXPECT_EQ(form->RadioGroup1->Left(), 545);
    EXPECT_EQ(form->RadioGroup1->Top(), 32);
    EXPECT_FALSE(form->RainFlag);
    EXPECT_EQ(form->RainRunCount, 0);
}

TEST_F(RainfallWindow, OnlyTheFixedModeEnablesTheRainButtons) {
    // spins[0] is CSpinMax and spins[1] is CSpinMin; in the loop only the minimum's enabled state
    // follows the mode.
    vcl::TControl* const spins[] = {form->CSpinMax, form->CSpinMin};
    const struct {
        vcl::TRadioButton* mode;
        bool rainButtons;
        bool bounds;
        bool cycle;
        bool file;
    } cases[] = {{form->RadioSin, false, true, true, false},
                 {form->RadioRnd, false, true, false, false},
                 {form->RadioRnd2, false, true, false, false},
                 {form->RadioFile, false, false, false, true},
                 {form->RadioFix, true, false, false, false}};
    for (const auto& c : cases) {
        Click(c.mode);
        const std::string mode = c.mode->Name;
        EXPECT_EQ(form->ButtonRainOn->Enabled(), c.rainButtons) << mode;
        EXPECT_EQ(form->ButtonRainOff->Enabled(), c.rainButtons) << mode;
        EXPECT_EQ(spins[1]->Enabled(), c.bounds) << mode;
        EXPECT_EQ(form->CSpinCycle->Enabled(), c.cycle) << mode;
        EXPECT_EQ(form->EditFile->Enabled(), c.file) << mode;
    }
    EXPECT_TRUE(spins[0]->Enabled());  // the fixed mode's, though nobody can see it
}

TEST_F(RainfallWindow, RainButtonsChangeTheLabelAtOnceAndTheNextSend) {
    // The label changes on the click, before any send.
    Click(form->ButtonRainOn);
    EXPECT_EQ(RainLabel(), "降雨ON");
    EXPECT_EQ(Send(2), (Strings{"1", "1"}));
    Click(form->ButtonRainOff);  // while sending
    EXPECT_EQ(RainLabel(), "降雨OFF");
    EXPECT_FALSE(form->RainFlag);
    EXPECT_EQ(Send(1), Strings{"0"});
    Click(form->ButtonStop);
    Click(form->ButtonRainOn);
    EXPECT_EQ(RainLabel(), "降雨ON");
}

// The choice sets rain but leaves the label to the next paint of the window.
TEST_F(RainfallWindow, ChoosingRunLengthSetsRainBeforeTheLabelShowsIt) {
    Click(form->RadioRnd2);
    // Processing messages delivers the button's own events but not a paint of the form, so the
    // caption stays at no rain.
    testsupport::App().ProcessMessages();
    EXPECT_TRUE(form->RainFlag);
    EXPECT_EQ(RainLabel(), "降雨OFF");  // the button's own repaint is no paint of the window
    // Hiding and showing the form makes it paint, and that paint brings the label up to date.
    form->Widget()->hide();
    form->Widget()->show();
    testsupport::App().ProcessMessages();
    EXPECT_EQ(RainLabel(), "降雨ON");

    // No rain, the mode chosen again, and a start: the first send is rain.
    Click(form->RadioFix);
    Click(form->ButtonRainOff);
    EXPECT_EQ(RainLabel(), "降雨OFF");
    Click(form->RadioRnd2);
    Click(form->ButtonStart);
    EXPECT_TRUE(form->RainFlag);  // start leaves the state alone
    Tick();
    EXPECT_EQ(LastValue(), "1");
    EXPECT_EQ(RainLabel(), "降雨ON");
}

TEST_F(RainfallWindow, DatagramCarriesTheRainBit) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    form->EditIP->SetText("192.168.1.1");
    Click(form->ButtonRainOn);
    EXPECT_EQ(Send(1), Strings{"1"});
    Click(form->ButtonRainOff);
    EXPECT_EQ(Send(1), Strings{"0"});
    Click(form->ButtonStop);
    PlayFile("100\n");  // 10000 on the scale, still the bit
    EXPECT_EQ(Send(1), Strings{"1"});
    // One datagram comes for each sent bit, in send order, with the bit as its value; nothing
    // further is pending.
    for (const char* bit : {"1", "0", "1"}) {
        auto d = receiver.Receive();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bytes, Datagram("WRainfall", bit));
    }
    EXPECT_EQ(receiver.Pending(), 0);
}

TEST_F(RainfallWindow, FailedBroadcastStillSetsTheRainState) {
    REQUIRE_ISOLATED_NETWORK();
    PlayFile("1\n0\n");
    Click(form->ButtonStart);
    // Twenty old lines push the memo past 15; after the failed send it is cut to 15, with the
    // failure line last.
    for (int i = 0; i < 20; ++i) form->AddLog("old");
    {
        testsupport::ScopedNoRoute noRoute;
        // The route is missing only for this tick, and the rain state still follows the file's
        // first value.
        Tick();
    }
    const Strings log = Lines(form->Memo1);
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log.back(), "送信失敗");
    EXPECT_EQ(LastValue(), "1");
    EXPECT_TRUE(form->RainFlag);
    EXPECT_EQ(RainLabel(), "降雨ON");
}

TEST_F(RainfallWindow, FileTickThatEndsEarlyLeavesTheRainState) {
    // The one-line file has no loop, so the second tick finds the end, stops the timer and logs
    // the stop, while RainFlag keeps the "1" sent before.
    PlayFile("1\n");
    EXPECT_EQ(Send(1), Strings{"1"});
    for (int i = 0; i < 20; ++i) form->AddLog("old");
    Tick();
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_TRUE(form->RainFlag);
    EXPECT_EQ(RainLabel(), "降雨ON");
    const Strings log = Lines(form->Memo1);
    EXPECT_GT(log.size(), 15u);  // no cut without a send
    EXPECT_EQ(log.back(), "送信停止");
    EXPECT_EQ(form->LabelNow->Caption(), "停止");
}

}  // namespace
