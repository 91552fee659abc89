/*
 * Checks the solarrad window: its design values, how typed value text is rounded to two decimals,
 * the step buttons, and the sine, random and file modes. Each value is sent as two-decimal text
 * inside a UECS XML datagram. With CheckShake checked, a value may move by 0.01, so the tests that
 * need exact values uncheck it first.
 */
#include <gtest/gtest.h>

#include "netns.h"
#include "node_window.h"
#include "solarrad/Unit1.h"

using testsupport::Click;
using Strings = std::vector<std::string>;

namespace {

using SolarRadWindow = testsupport::NodeWindowTest<solarrad::TForm1>;

TEST_F(SolarRadWindow, OwnDesignValues) {
    EXPECT_EQ(form->Caption(), "ポルテナ Ver1.2(外日射)");
    EXPECT_EQ(form->EditCCM1->Text(), "WRadiation");
    EXPECT_EQ(form->EditValue->Text(), "1.00");
    EXPECT_EQ(form->EditValueMin->Text(), "0.00");
    EXPECT_EQ(form->BtnValPls->Caption(), "+0.1");
    EXPECT_EQ(form->BtnMinMns10->Caption(), "-1");
    EXPECT_EQ(form->BtnValPls01->Caption(), "+0.01");
    EXPECT_EQ(form->Control<vcl::TLabel>("Label11")->Caption(), "(0.01未満の桁は無視されます)");
    EXPECT_EQ(form->CheckShake->Caption(), "出力値にぶれを与える(値に±0.01の誤差を与えます)");
    EXPECT_TRUE(form->CheckShake->Checked());
    EXPECT_EQ(form->RadioGroup1->TabOrder(), 9);
    EXPECT_EQ(form->EditIP->TabOrder(), 10);
}

TEST_F(SolarRadWindow, DefaultsSendOneHundredthAroundOne) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::UdpReceiver receiver;
    form->EditIP->SetText("192.168.1.1");
    // With shake on, the default 1.00 comes out as 0.99, 1.00 or 1.01, in an order set by the
    // generator's start state.
    const Strings values = Send(10);
    EXPECT_EQ(values, (Strings{"0.99", "0.99", "0.99", "0.99", "0.99", "1.00", "1.01", "1.00",
                               "1.00", "1.00"}));
    auto d = receiver.Receive();
    ASSERT_TRUE(d);
    // The datagram takes its type from EditCCM1 and its IP element from EditIP.
    EXPECT_EQ(d->bytes,
              "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"WRadiation\" room=\"1\" "
              "region=\"1\" "
              "order=\"1\" priority=\"29\">0.99</DATA><IP>192.168.1.1</IP></UECS>");
}

TEST_F(SolarRadWindow, TwoDecimalTexts) {
    const struct {
        const char* text;
        const char* normalized;
    } cases[] = {{"1", "1.00"},        {"2.5", "2.50"},    {"23.45", "23.45"},
                 {"0.125", "0.13"},    {"0.375", "0.38"},  {"1.005", "1.00"},
                 {"2.675", "2.67"},    {"0.145", "0.14"},  {"1.255", "1.25"},
                 {"99.995", "100.00"}, {"0.005", "0.01"},  {"-0.005", "-0.01"},
                 {"-0.004", "0.00"},   {"0.001", "0.00"},  {"1234.5678", "1234.57"},
                 {"1e3", "1000.00"},   {"12abc", "12.00"}, {"abc", "0.00"},
                 {"", "0.00"}};
    // Halves stored exactly in a double round up (0.125 to 0.13, 0.375 to 0.38). 1.005, 2.675,
    // 0.145 and 1.255 are stored just below the half and round down. -0.004 becomes 0.00 with no
    // sign. Only a leading number is read, so "12abc" gives 12.00, while "abc" and "" give 0.00.
    for (const auto& c : cases) EXPECT_EQ(form->NormalizeValueText(c.text), c.normalized) << c.text;
    // The edit keeps what was typed; the tick sends its own normalised copy.
    form->CheckShake->SetChecked(false);
    form->EditValue->SetText("1.005");
    EXPECT_EQ(Send(1), Strings{"1.00"});
    EXPECT_EQ(form->EditValue->Text(), "1.005");
}

TEST_F(SolarRadWindow, StepButtons) {
    const struct {
        const char* start;
        vcl::TButton* solarrad::TForm1::*button;
        const char* result;
    } cases[] = {
        {"1.00", &solarrad::TForm1::BtnValPls01, "1.01"},
        {"0.00", &solarrad::TForm1::BtnValMns01, "-0.01"},
        {"1.00", &solarrad::TForm1::BtnValPls, "1.10"},
        {"0.05", &solarrad::TForm1::BtnValMns, "-0.05"},
        {"0.99", &solarrad::TForm1::BtnValPls01, "1.00"},
        {"99.99", &solarrad::TForm1::BtnValPls01, "100.00"},
        {"1.005", &solarrad::TForm1::BtnValPls01, "1.01"},
        {"1.00", &solarrad::TForm1::BtnValPls10, "2.00"},
        {"1.00", &solarrad::TForm1::BtnValMns10, "0.00"},
    };
    // Each button adds its step to the normalised value: "1.005" is first 1.00, so +0.01 gives
    // 1.01, and 0.05 - 0.1 gives -0.05.
    for (const auto& c : cases) {
        form->EditValue->SetText(c.start);
        Click(form.get()->*c.button);
        EXPECT_EQ(form->EditValue->Text(), c.result) << c.start;
    }
    // The sine mode enables the minimum's buttons: 0.00 + 0.01 + 0.1 + 1 gives 1.11.
    Click(form->RadioSin);
    form->EditValueMin->SetText("0.00");
    Click(form->BtnMinPls01);
    Click(form->BtnMinPls);
    Click(form->BtnMinPls10);
    EXPECT_EQ(form->EditValueMin->Text(), "1.11");
}

TEST_F(SolarRadWindow, SineCurve) {
    form->CheckShake->SetChecked(false);
    Click(form->RadioSin);
    const Strings values = Send(60);
    const struct {
        int send;
        const char* value;
    } cases[] = {{1, "0.55"},  {2, "0.60"},  {5, "0.75"}, {15, "1.00"},
                 {30, "0.50"}, {45, "0.00"}, {60, "0.50"}};
    // The values fit 0.5 + 0.5·sin(360°·n/60) for send n: n=1 gives 0.552, so 0.55; n=5 gives
    // 0.75; n=15 is the peak 1.00; n=45 is the trough 0.00.
    for (const auto& c : cases) EXPECT_EQ(values[c.send - 1], c.value) << c.send;
}

TEST_F(SolarRadWindow, RandomWithJitterMayLeaveTheRangeByOneStep) {
    Click(form->RadioRnd);
    // With shake on, the ±0.01 jitter lets a value drawn in 0..1 reach -0.01 or 1.01.
    for (const std::string& v : Send(300)) {
        const double x = std::stod(v);
        EXPECT_GE(x, -0.01) << v;
        EXPECT_LE(x, 1.01) << v;
    }
}

TEST_F(SolarRadWindow, FileValuesWithTwoDecimals) {
    form->CheckShake->SetChecked(false);
    Click(form->RadioFile);
    form->EditFile->SetText(WriteFile("123.456\n-0.004\n"));
    // 123.456 rounds to 123.46, and -0.004 gives 0.00 with no sign.
    EXPECT_EQ(Send(2), (Strings{"123.46", "0.00"}));
}

}  // namespace
