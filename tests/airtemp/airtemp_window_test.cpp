/*
 * Drives the air-temperature form the way an operator would: it clicks buttons and radio items,
 * sets field texts and calls the timer handler by hand. After each step it checks captions, which
 * controls are enabled, the memo log and, on an isolated network, the UDP datagrams that a
 * receiver collects. Before building each form, the fixture resets the format settings and the
 * random generator, so jittered value sequences repeat exactly from run to run. Error boxes are
 * drained at setup and must be absent at teardown.
 */
#include <gtest/gtest.h>

#include <regex>

#include "airtemp/Unit1.h"
#include "crt/crt.h"
#include "forms.h"
#include "netns.h"
#include "node/LocalAddress.h"
#include "vcl/sysutils.h"

using testsupport::Click;
using testsupport::Lines;

namespace {

class AirTempWindow : public testing::Test {
protected:
    void SetUp() override {
        // One test switches the decimal separator to a comma, and this reset keeps that change
        // from reaching the next test.
        vcl::FormatSettings = vcl::TFormatSettings{};
        // The expected jittered values further down depend on the generator starting from the same
        // state every time.
        crt::ResetRandToProcessStart();
        form = testsupport::MakeForm<airtemp::TForm1>();
        // The result is thrown away, so that teardown counts only the error boxes raised by the
        // test body.
        testsupport::TakeErrorBoxes();
    }
    void TearDown() override {
        // The form is destroyed before the count, so that error boxes raised while closing are
        // caught too.
        form.reset();
        EXPECT_TRUE(testsupport::TakeErrorBoxes().empty());
    }
    // Calling the handler directly lets each test decide exactly how many send attempts run.
    void Tick() { form->Timer1Timer(form->Timer1); }
    // The value after the tab of the newest time line.
    std::string LastValue() {
        const auto lines = Lines(form->Memo1);
        // Scanning from the newest line skips lines without a tab, such as "送信失敗" or "送信停止".
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const auto tab = it->find('\t');
            if (tab != std::string::npos) return it->substr(tab + 1);
        }
        // Empty when no tick has logged a value yet.
        return "";
    }
    std::unique_ptr<airtemp::TForm1> form;
};

TEST_F(AirTempWindow, StateAfterCreation) {
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(気温)");
    EXPECT_EQ(form->BaseCaption, "ポルテナ Ver1.2(気温)");
    EXPECT_EQ(form->Timer1->Interval(), 10000u);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->LabelNow->Caption(), "停止");
    EXPECT_TRUE(form->ButtonStart->Enabled());
    EXPECT_FALSE(form->ButtonStop->Enabled());
    EXPECT_EQ(form->EditIP->Text(), node::GetLocalAddress());
    // The edit is filled from the local address, not from the design-time text.
    EXPECT_NE(form->EditIP->Text(), "192.168.1.1");
    EXPECT_TRUE(Lines(form->Memo1).empty());
    EXPECT_EQ(form->CycleCount, 0);
    EXPECT_FALSE(form->ValueFile);
    EXPECT_TRUE(form->RadioFix->Checked());
    EXPECT_TRUE(form->CheckShake->Checked());
    EXPECT_FALSE(form->CheckLoop->Checked());
    EXPECT_EQ(form->EditValue->Text(), "15.0");
    EXPECT_EQ(form->EditValueMin->Text(), "10.0");
    EXPECT_EQ(form->EditCCM1->Text(), "InAirTemp");
    EXPECT_EQ(form->EditCCM1->MaxLength(), 19);
    EXPECT_EQ(form->EditIP->MaxLength(), 24);
    EXPECT_EQ(form->CSpinPr1->Value(), 29);
    EXPECT_EQ(form->CSpinCycle->Value(), 60);
    // Item 1 is the 10000 ms interval, which matches the interval checked above.
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
    // Fixed-value mode: the value edit and its buttons only.
    for (vcl::TControl* c : {(vcl::TControl*)form->EditValue, (vcl::TControl*)form->BtnValPls,
                             (vcl::TControl*)form->BtnValMns01, (vcl::TControl*)form->BtnValPls10})
        EXPECT_TRUE(c->Enabled()) << c->Name;
    // The controls of the sine, random and file modes stay disabled until their mode is chosen.
    for (vcl::TControl* c : {(vcl::TControl*)form->EditValueMin, (vcl::TControl*)form->BtnMinPls,
                             (vcl::TControl*)form->CSpinCycle, (vcl::TControl*)form->BtnCycleReset,
                             (vcl::TControl*)form->EditFile, (vcl::TControl*)form->BtnOpenFile,
                             (vcl::TControl*)form->CheckLoop})
        EXPECT_FALSE(c->Enabled()) << c->Name;
}

TEST_F(AirTempWindow, DesignDefaultsSendTheFirstTenValuesOfEveryRun) {
    // The receiver listens on the isolated network, so this test can only run with it.
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    form->EditIP->SetText("192.168.1.1");
    Click(form->ButtonStart);
    EXPECT_EQ(form->LabelNow->Caption(), "開始");
    // CheckShake is on by default. From a fresh generator the jitter differences are -842, -556,
    // -468, -517, -901, -24, 383 and so on. Differences below -300 send 14.9, those between -300
    // and 300 send 15.0, and 383 sends 15.1.
    const char* expected[] = {"14.9", "14.9", "14.9", "14.9", "14.9",
                              "15.0", "15.1", "15.0", "15.0", "15.0"};
    std::uint16_t port = 0;
    for (const char* value : expected) {
        Tick();
        EXPECT_EQ(LastValue(), value);
        EXPECT_EQ(form->LabelNow->Caption(), value);
        auto d = receiver.Receive();
        ASSERT_TRUE(d);
        EXPECT_EQ(
            d->bytes,
            std::string("<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"InAirTemp\" "
                        "room=\"1\" region=\"1\" order=\"1\" priority=\"29\">") +
                value + "</DATA><IP>192.168.1.1</IP></UECS>");
        // The first datagram fixes the port, and every later tick must send from that same source
        // port.
        if (port == 0) port = d->sourcePort;
        EXPECT_EQ(d->sourcePort, port);
    }
    EXPECT_EQ(receiver.Pending(), 0);
    // A time line is hour:minute:second, a tab and the value, where the hour may have one digit.
    const std::regex timeLine(R"(\d{1,2}:\d\d:\d\d\t15\.0)");
    EXPECT_TRUE(std::regex_match(Lines(form->Memo1).back(), timeLine)) << Lines(form->Memo1).back();
}

TEST_F(AirTempWindow, StartStopStartLogsAndCaptions) {
    Click(form->ButtonStart);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_FALSE(form->ButtonStart->Enabled());
    EXPECT_TRUE(form->ButtonStop->Enabled());
    // The fields that name the data lock while sending, but the IP and the interval stay editable.
    for (vcl::TControl* c : {(vcl::TControl*)form->EditCCM1, (vcl::TControl*)form->CSpinRm1,
                             (vcl::TControl*)form->CSpinRe1, (vcl::TControl*)form->CSpinOr1,
                             (vcl::TControl*)form->CSpinPr1})
        EXPECT_FALSE(c->Enabled()) << c->Name;
    EXPECT_TRUE(form->EditIP->Enabled());
    EXPECT_TRUE(form->RadioGroup1->Enabled());
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(気温)  動作中");
    Click(form->ButtonStop);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_TRUE(form->EditCCM1->Enabled());
    EXPECT_EQ(form->LabelNow->Caption(), "停止");
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(気温)  停止中");
    Click(form->ButtonStart);
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(気温)  動作中");
    // Each start and each stop logs one line, and nothing is logged before the first start.
    EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{"送信開始", "送信停止", "送信開始"}));
    // A disabled button cannot be pressed.
    Click(form->ButtonStart);
    EXPECT_EQ(Lines(form->Memo1).size(), 3u);
}

TEST_F(AirTempWindow, ModeButtonsStayUsableWhileSendingAndAfter) {
    const auto expectUsable = [this](const char* when) {
        for (vcl::TRadioButton* mode :
             {form->RadioFix, form->RadioSin, form->RadioRnd, form->RadioFile})
            EXPECT_TRUE(mode->Enabled()) << mode->Name << " " << when;
    };
    expectUsable("after creation");
    Click(form->ButtonStart);
    expectUsable("while sending");
    Click(form->RadioSin);
    EXPECT_TRUE(form->RadioSin->Checked());
    Click(form->ButtonStop);
    expectUsable("after stopping");
}

// The cases run items 0, 2 and 1, so each click really changes the interval.
TEST_F(AirTempWindow, IntervalGroup) {
    const struct {
        int item;
        unsigned interval;
    } cases[] = {{0, 1000}, {2, 60000}, {1, 10000}};
    for (const auto& c : cases) {
        testsupport::ClickItem(form->RadioGroup1, c.item);
        EXPECT_EQ(form->Timer1->Interval(), c.interval);
    }
    // With no item selected, the handler falls back to 10000 ms.
    form->RadioGroup1->SetItemIndex(-1);
    form->RadioGroup1Click(form->RadioGroup1);
    EXPECT_EQ(form->Timer1->Interval(), 10000u);
}

TEST_F(AirTempWindow, ChoosingFileModeWhileSendingStopsOtherModesKeepSending) {
    Click(form->ButtonStart);
    Click(form->RadioSin);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_TRUE(form->CSpinCycle->Enabled());
    EXPECT_TRUE(form->EditValueMin->Enabled());
    Click(form->RadioRnd);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_FALSE(form->CSpinCycle->Enabled());
    // Unlike the sine and random modes, the file mode stops a running timer, logs "送信停止" and
    // unlocks the fields.
    Click(form->RadioFile);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(気温)  停止中");
    EXPECT_TRUE(form->EditCCM1->Enabled());
    EXPECT_TRUE(form->EditFile->Enabled());
    EXPECT_FALSE(form->EditValue->Enabled());
    EXPECT_TRUE(form->CheckShake->Enabled());
    EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{"送信開始", "送信停止"}));
    // While idle the same choice only switches the controls.
    Click(form->RadioFix);
    Click(form->RadioFile);
    EXPECT_EQ(Lines(form->Memo1).size(), 2u);
}

TEST_F(AirTempWindow, ModeChangeAndCycleResetSetTheCounterBackStartAndStopDoNot) {
    Click(form->RadioSin);
    Click(form->ButtonStart);
    // Seven ticks in sine mode count to 7, and a stop followed by a start keeps that count.
    for (int i = 0; i < 7; ++i) Tick();
    Click(form->ButtonStop);
    Click(form->ButtonStart);
    EXPECT_EQ(form->CycleCount, 7);
    Click(form->BtnCycleReset);
    EXPECT_EQ(form->CycleCount, 0);
    Tick();
    // The one tick after the reset raised the count to 1, so the zero here comes from the mode
    // change.
    Click(form->RadioRnd);
    EXPECT_EQ(form->CycleCount, 0);
}

TEST_F(AirTempWindow, FailedSendLogsAndSendingGoesOn) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    Click(form->ButtonStart);
    {
        // Sends fail while this object is in scope.
        testsupport::ScopedNoRoute noRoute;
        Tick();
        Tick();
    }
    const auto lines = Lines(form->Memo1);
    // The start line comes first, then each failed tick logs its time line and "送信失敗": 1 + 2 × 2 =
    // 5 lines.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find('\t'), std::string::npos);
    EXPECT_EQ(lines[2], "送信失敗");
    EXPECT_EQ(lines[4], "送信失敗");
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(receiver.Pending(), 0);
    // Once the route is back, the next tick sends and adds a single time line, making 6.
    Tick();
    EXPECT_TRUE(receiver.Receive());
    EXPECT_EQ(Lines(form->Memo1).size(), 6u);
}

TEST_F(AirTempWindow, LogKeepsItsNewestFifteenLinesAfterEachSend) {
    Click(form->ButtonStart);
    // The start line plus 20 time lines make 21, which are trimmed to the 15 newest.
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(Lines(form->Memo1).size(), 15u);
    Click(form->ButtonStop);
    Click(form->ButtonStart);
    // Stop and start add two lines without trimming, giving 17, because trimming happens only
    // after a send.
    EXPECT_EQ(Lines(form->Memo1).size(), 17u);
    Tick();
    const auto lines = Lines(form->Memo1);
    // The tick brings the log to 18 and trims it back to 15. The stop and start lines move to 12
    // and 13, and the new time line lands at 14.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[12], "送信停止");
    EXPECT_EQ(lines[13], "送信開始");
}

// A length of 0 counts as 1, so each tick wraps the counter back to 0. The sine value then stays
// at the middle of 10.0 and 15.0, which is 12.5. With jitter off, the value is exact.
TEST_F(AirTempWindow, CycleLengthOfZeroCountsAsOne) {
    Click(form->RadioSin);
    form->CheckShake->SetChecked(false);
    form->CSpinCycle->SetText("0");
    Click(form->ButtonStart);
    Tick();
    Tick();
    EXPECT_EQ(form->CycleCount, 0);
    EXPECT_EQ(LastValue(), "12.5");
}

// Closing while sending logs only the end line, with no stop line.
TEST_F(AirTempWindow, ClosingWhileSendingLogsOnlyTheEnd) {
    Click(form->ButtonStart);
    form->Close();
    const auto lines = Lines(form->Memo1);
    EXPECT_EQ(lines.back(), "終了します");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "送信停止"), 0);
}

// One decimal is kept, so 23.45 sends 23.4. For "1,5" the leading 1 is read, giving 1.0, and an
// exponent is read, so 1e3 sends 1000.0. Surrounding spaces are ignored. "-INF" passes as it is,
// while "+INF", letters, an empty text and full-width digits all send 0.0.
TEST_F(AirTempWindow, ValueTextsAsTyped) {
    form->CheckShake->SetChecked(false);
    Click(form->ButtonStart);
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {{"", "0.0"},      {"23.45", "23.4"}, {"1,5", "1.0"},
                 {"-INF", "-INF"}, {"+INF", "0.0"},   {" 12 ", "12.0"},
                 {"abc", "0.0"},   {"1e3", "1000.0"}, {"９", "0.0"}};
    for (const auto& c : cases) {
        form->EditValue->SetText(c.typed);
        Tick();
        EXPECT_EQ(LastValue(), c.sent) << c.typed;
        // The edit keeps the operator's text, and only the sent value is normalised.
        EXPECT_EQ(form->EditValue->Text(), c.typed);
    }
}

TEST_F(AirTempWindow, CommaSeparatorGoesIntoTheMessage) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    // With the comma as separator, the comma text parses and the message carries a comma too.
    // SetUp restores the separator for later tests.
    vcl::FormatSettings.DecimalSeparator = ',';
    form->CheckShake->SetChecked(false);
    form->EditValue->SetText("23,45");
    Click(form->ButtonStart);
    Tick();
    auto d = receiver.Receive();
    ASSERT_TRUE(d);
    EXPECT_NE(d->bytes.find(">23,4</DATA>"), std::string::npos) << d->bytes;
}

TEST_F(AirTempWindow, OperatorTextsAreEscapedAndTheIpIsReadAtEveryTick) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    // The type text goes into the message XML-escaped, and an empty IP still sends, with an empty
    // IP element.
    form->EditCCM1->SetText("A&B<C>");
    form->EditIP->SetText("");
    Click(form->ButtonStart);
    Tick();
    auto d = receiver.Receive();
    ASSERT_TRUE(d);
    EXPECT_NE(d->bytes.find("type=\"A&amp;B&lt;C&gt;\""), std::string::npos) << d->bytes;
    EXPECT_NE(d->bytes.find("<IP></IP>"), std::string::npos);
    // The IP is read on each tick, so a change made while sending reaches the next message.
    form->EditIP->SetText("10.1.2.3");
    Tick();
    d = receiver.Receive();
    ASSERT_TRUE(d);
    EXPECT_NE(d->bytes.find("<IP>10.1.2.3</IP>"), std::string::npos);
}

TEST_F(AirTempWindow, FileDialogCancelKeepsConfirmTakesTheName) {
    Click(form->RadioFile);
    form->EditFile->SetText("/tmp/before.txt");
    // The hook stands in for the dialog, and returning false acts as a cancel that keeps the old
    // name.
    vcl::TOpenDialog::SetExecuteHook([](std::string&) { return false; });
    Click(form->BtnOpenFile);
    EXPECT_EQ(form->EditFile->Text(), "/tmp/before.txt");
    vcl::TOpenDialog::SetExecuteHook([](std::string& name) {
        // The file does not need to exist, because the button only copies the chosen name into the
        // edit.
        name = "/tmp/does-not-exist.txt";
        return true;
    });
    Click(form->BtnOpenFile);
    EXPECT_EQ(form->EditFile->Text(), "/tmp/does-not-exist.txt");
    // Clearing the hook gives later tests the default dialog behaviour.
    vcl::TOpenDialog::SetExecuteHook(nullptr);
}

}  // namespace
