/*
 * Makes the integer node's value for each tick and keeps the mode controls in step with the
 * checked mode button. Timer1Timer in the base window calls MakeValueText, which runs MakeValue
 * and keeps the result in tickValue_, so that AfterSend can pass that same number to ValueSent
 * after the broadcast. MakeValue turns the two spin values into texts and lets each checked button
 * set the value in a fixed order: fixed, sine, random, RadioRnd2, file. The jitter is applied
 * last. The options decide whether RadioRnd2 is bound and whether Start also resets the run state.
 * ResetRunState, StartValue, ValueSent and FluctuationValue do nothing here, so a program can
 * override them.
 */
#include "integer/IntegerNodeForm.h"

#include "crt/crt.h"
#include "vcl/sysutils.h"

namespace integer {

TIntegerNodeForm::TIntegerNodeForm(vcl::TComponent* owner, std::string_view description,
                                   const IntegerOptions& options)
    : node::TNodeForm(owner, description), Options(options) {}

void TIntegerNodeForm::BindControls() {
    TNodeForm::BindControls();
    CSpinMax = Control<vcl::TCSpinEdit>("CSpinMax");
    CSpinMin = Control<vcl::TCSpinEdit>("CSpinMin");
    // With the option off, RadioRnd2 stays null, and MakeValue and EnableModeControls test for
    // that before they use it.
    if (Options.HasRadioRnd2) RadioRnd2 = Control<vcl::TRadioButton>("RadioRnd2");
}

std::int32_t TIntegerNodeForm::TextToInt(std::string text) {
    try {
        return vcl::StrToInt(text);
    } catch (...) {
        // Any failure of the strict conversion falls back to the lenient crt::atol, so a bad text
        // still gives a number instead of an exception.
        return crt::atol(text);
    }
}

std::int32_t TIntegerNodeForm::ShakeValue(double x) { return ShakeInteger(x); }

std::int32_t TIntegerNodeForm::RandomModeValue() {
    std::int32_t lo = CSpinMin->Value();
    std::int32_t hi = CSpinMax->Value();
    // Reversed spin values are swapped by reading the edits again, so the draw always gets lo not
    // above hi; a minimum of 10 and a maximum of 3 draw between 3 and 10.
    if (hi < lo) {
        lo = CSpinMax->Value();
        hi = CSpinMin->Value();
    }
    return RandomBetween(lo, hi);
}

IntRange TIntegerNodeForm::RangeOfTexts(const std::string& minText, const std::string& maxText) {
    std::int32_t lo = TextToInt(minText);
    std::int32_t hi = TextToInt(maxText);
    // MakeIntRange requires lo not above hi, so reversed texts are parsed again the other way
    // round; minText "50" and maxText "20" give 20..50, half 15, mid 35.
    if (hi < lo) {
        lo = TextToInt(maxText);
        hi = TextToInt(minText);
    }
    return MakeIntRange(lo, hi);
}

void TIntegerNodeForm::ButtonStartClick(TObject* Sender) {
    TNodeForm::ButtonStartClick(Sender);
    // Without the option, Start is exactly the base start.
    if (!Options.StartResetsRunState) return;
    ResetRunState();
    // ResetRunState runs first, so StartValue sees the maximum as it stands after the reset.
    StartValue(CSpinMax->Value());
}

void TIntegerNodeForm::DisableModeControls() {
    // Every mode control is switched off first, so EnableModeControls only turns on those of the
    // checked mode, and a control shared by several modes, such as CSpinMax, ends up enabled if
    // any checked mode uses it.
    for (vcl::TControl* c :
         Controls{CSpinMax, CSpinMin, CSpinCycle, EditFile, BtnOpenFile, CheckLoop, BtnCycleReset})
        c->SetEnabled(false);
}

void TIntegerNodeForm::EnableModeControls() {
    if (RadioFix->Checked()) CSpinMax->SetEnabled(true);
    if (RadioSin->Checked()) {
        CSpinMax->SetEnabled(true);
        CSpinMin->SetEnabled(true);
        CSpinCycle->SetEnabled(true);
        BtnCycleReset->SetEnabled(true);
    }
    if (RadioRnd->Checked() || (RadioRnd2 != nullptr && RadioRnd2->Checked())) {
        CSpinMax->SetEnabled(true);
        CSpinMin->SetEnabled(true);
    }
    if (RadioFile->Checked()) {
        EditFile->SetEnabled(true);
        BtnOpenFile->SetEnabled(true);
        CheckLoop->SetEnabled(true);
    }
}

void TIntegerNodeForm::RadioClick(TObject* Sender) {
    DisableModeControls();
    EnableModeControls();
    FinishRadioClick(Sender);
}

std::int32_t TIntegerNodeForm::FluctuationValue(const std::string&, const std::string&) {
    // Unless a program overrides it, the fifth mode sends 0.
    return 0;
}

bool TIntegerNodeForm::MakeValue(TObject* Sender, std::int32_t& value) {
    const std::string maxText = IntToText(CSpinMax->Value());
    const std::string minText = IntToText(CSpinMin->Value());
    // Starting from 0 means a tick with no checked button sends 0; if several buttons are checked,
    // the last one in this order wins.
    value = 0;
    if (RadioFix->Checked()) value = TextToInt(maxText);
    if (RadioSin->Checked())
        value = SineValue(RangeOfTexts(minText, maxText), CycleCount, CycleLength());
    if (RadioRnd->Checked()) value = RandomModeValue();
    if (RadioRnd2 != nullptr && RadioRnd2->Checked()) value = FluctuationValue(minText, maxText);
    if (RadioFile->Checked()) {
        std::string line;
        // ReadValueLine has already logged and stopped, and returning false drops the tick, so
        // nothing is sent.
        if (!ReadValueLine(Sender, line)) return false;
        // Truncate goes toward zero and saturates, so a reading of 12.9 gives 12 and -3.7 gives
        // -3.
        value = Truncate(crt::atof(line));
    }
    // The jitter applies to the result of every mode, file values included.
    if (CheckShake->Checked()) value = ShakeValue(value);
    return true;
}

bool TIntegerNodeForm::MakeValueText(TObject* Sender, std::string& text) {
    // Keeping the value in tickValue_ lets AfterSend report the very number that was sent rather
    // than a new draw.
    if (!MakeValue(Sender, tickValue_)) return false;
    text = IntToText(tickValue_);
    return true;
}

// Timer1Timer calls this after the broadcast even when the broadcast failed.
void TIntegerNodeForm::AfterSend() { ValueSent(tickValue_); }

}  // namespace integer
