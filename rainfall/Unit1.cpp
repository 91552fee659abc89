#include "rainfall/Unit1.h"

#include <string>

#include "crt/crt.h"
#include "embedded/rainfall_form.h"

namespace rainfall {

TForm1* Form1 = nullptr;

namespace {
// Start clears the run count; the maximum it hands on has no use here.
constexpr integer::IntegerOptions kOptions{.HasRadioRnd2 = true, .StartResetsRunState = true};
constexpr std::int32_t kRain = 100;
constexpr std::int32_t kNoRain = 0;
constexpr std::int32_t kRainAbove = 50;
// One draw in this many changes the state for each send of the current run.
constexpr int kRunScale = 3000;
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : integer::TIntegerNodeForm(Owner, embedded::rainfall_form(), kOptions) {
    Methods.Add("FormPaint", [this](TObject* s) { FormPaint(s); });
    Methods.Add("ButtonRainOnClick", [this](TObject* s) { ButtonRainOnClick(s); });
    Methods.Add("ButtonRainOffClick", [this](TObject* s) { ButtonRainOffClick(s); });
}

void TForm1::BindControls() {
    TIntegerNodeForm::BindControls();
    Label7 = Control<vcl::TLabel>("Label7");
    ButtonRainOn = Control<vcl::TButton>("ButtonRainOn");
    ButtonRainOff = Control<vcl::TButton>("ButtonRainOff");
}

void TForm1::FormPaint(TObject*) {
    // The label writes only a changed text, so this never asks for another paint.
    Label7->SetCaption(RainFlag ? "降雨ON" : "降雨OFF");
}

void TForm1::ButtonRainOnClick(TObject* Sender) {
    RainFlag = true;
    FormPaint(Sender);
}

void TForm1::ButtonRainOffClick(TObject* Sender) {
    RainFlag = false;
    FormPaint(Sender);
}

void TForm1::DisableModeControls() {
    TIntegerNodeForm::DisableModeControls();
    ButtonRainOff->SetEnabled(false);
    ButtonRainOn->SetEnabled(false);
}

void TForm1::EnableModeControls() {
    TIntegerNodeForm::EnableModeControls();
    if (RadioFix->Checked()) {
        ButtonRainOff->SetEnabled(true);
        ButtonRainOn->SetEnabled(true);
    }
    // A run-length run opens with rain; the label shows it from the next paint.
    if (RadioRnd2->Checked()) RainFlag = true;
}

std::int32_t TForm1::RunLengthValue() {
    const int r = crt::rand() % kRunScale;
    if (r < RainRunCount) {
        RainRunCount = 0;
        return RainFlag ? kNoRain : kRain;
    }
    ++RainRunCount;
    return RainFlag ? kRain : kNoRain;
}

bool TForm1::ScaleValue(TObject* Sender, std::int32_t& value) {
    value = 0;
    if (RadioFix->Checked()) value = RainFlag ? kRain : kNoRain;
    if (RadioSin->Checked()) value = CycleCount < CSpinCycle->Value() / 2 ? kRain : kNoRain;
    if (RadioRnd->Checked()) value = RandomModeValue();
    if (RadioRnd2->Checked()) value = RunLengthValue();
    if (RadioFile->Checked()) {
        std::string line;
        if (!ReadValueLine(Sender, line)) return false;
        // In 64 bits, so that a huge line keeps its sign instead of wrapping.
        value = integer::Saturate(static_cast<std::int64_t>(crt::atol(line)) * kRain);
    }
    return true;
}

bool TForm1::MakeValue(TObject* Sender, std::int32_t& value) {
    std::int32_t scaled = 0;
    if (!ScaleValue(Sender, scaled)) return false;
    value = scaled > kRainAbove ? 1 : 0;
    return true;
}

void TForm1::ValueSent(std::int32_t rain) {
    RainFlag = rain != 0;
    FormPaint(this);
}

}  // namespace rainfall
