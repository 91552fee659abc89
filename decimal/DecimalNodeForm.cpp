/*
 * Implements the decimal node window on top of TNodeForm. The constructor registers every handler
 * under its name, and BindControls looks up the edits and step buttons by name after the base
 * class has bound its own. The radio buttons choose which controls are enabled. MakeValueText
 * turns the checked mode into each value that goes out, applies the optional jitter and writes it
 * with Settings.Decimals digits, so every text the form shows or sends passes through the same
 * TextToValue and ValueText pair.
 */
#include "decimal/DecimalNodeForm.h"

#include "crt/crt.h"
#include "decimal/DecimalMath.h"
#include "vcl/sysutils.h"

namespace node {

TDecimalNodeForm::TDecimalNodeForm(vcl::TComponent* owner, std::string_view description,
                                   const DecimalSettings& settings)
    : TNodeForm(owner, description), Settings(settings) {
    // Each lambda captures this, so a handler found under its name runs on this form's members and
    // Settings.
    Methods.Add("EditValueChange", [this](TObject* s) { EditValueChange(s); });
    Methods.Add("EditValueMinChange", [this](TObject* s) { EditValueMinChange(s); });
    Methods.Add("BtnValPls10Click", [this](TObject* s) { BtnValPls10Click(s); });
    Methods.Add("BtnValMns10Click", [this](TObject* s) { BtnValMns10Click(s); });
    Methods.Add("BtnValPlsClick", [this](TObject* s) { BtnValPlsClick(s); });
    Methods.Add("BtnValMnsClick", [this](TObject* s) { BtnValMnsClick(s); });
    Methods.Add("BtnValPls01Click", [this](TObject* s) { BtnValPls01Click(s); });
    Methods.Add("BtnValMns01Click", [this](TObject* s) { BtnValMns01Click(s); });
    Methods.Add("BtnMinPls10Click", [this](TObject* s) { BtnMinPls10Click(s); });
    Methods.Add("BtnMinMns10Click", [this](TObject* s) { BtnMinMns10Click(s); });
    Methods.Add("BtnMinPlsClick", [this](TObject* s) { BtnMinPlsClick(s); });
    Methods.Add("BtnMinMnsClick", [this](TObject* s) { BtnMinMnsClick(s); });
    Methods.Add("BtnMinPls01Click", [this](TObject* s) { BtnMinPls01Click(s); });
    Methods.Add("BtnMinMns01Click", [this](TObject* s) { BtnMinMns01Click(s); });
}

void TDecimalNodeForm::BindControls() {
    // The base controls are bound first; RadioClick and MakeValueText use CSpinCycle, EditFile,
    // CheckShake and the radio buttons, none of which are bound here.
    TNodeForm::BindControls();
    EditValue = Control<vcl::TEdit>("EditValue");
    EditValueMin = Control<vcl::TEdit>("EditValueMin");
    BtnValPls = Control<vcl::TButton>("BtnValPls");
    BtnValMns = Control<vcl::TButton>("BtnValMns");
    BtnMinPls = Control<vcl::TButton>("BtnMinPls");
    BtnMinMns = Control<vcl::TButton>("BtnMinMns");
    BtnValPls10 = Control<vcl::TButton>("BtnValPls10");
    BtnValMns10 = Control<vcl::TButton>("BtnValMns10");
    BtnMinPls10 = Control<vcl::TButton>("BtnMinPls10");
    BtnMinMns10 = Control<vcl::TButton>("BtnMinMns10");
    BtnValPls01 = Control<vcl::TButton>("BtnValPls01");
    BtnValMns01 = Control<vcl::TButton>("BtnValMns01");
    BtnMinPls01 = Control<vcl::TButton>("BtnMinPls01");
    BtnMinMns01 = Control<vcl::TButton>("BtnMinMns01");
}

// A text the strict reading refuses, such as "1.5" while the separator is ',', is still read by
// the atof fallback instead of failing.
double TDecimalNodeForm::TextToValue(const std::string& text) const {
    try {
        return vcl::StrToFloat(text);
    } catch (...) {
        return crt::atof(text);
    }
}

std::string TDecimalNodeForm::ValueText(double value) const {
    return vcl::FloatToStrFixed(value, Settings.Decimals);
}

// E.g. with 2 decimals and a '.' separator, "3.14159" becomes "3.14", and a text that reads as
// nothing becomes whatever atof gives.
std::string TDecimalNodeForm::NormalizeValueText(const std::string& text) const {
    return ValueText(TextToValue(text));
}

double TDecimalNodeForm::ShakeValue(double x) const { return ShakeDecimal(x, Settings.JitterStep); }

// The sum goes through FloatToStr and is then normalized, so the edit always ends up rounded to
// Settings.Decimals digits.
void TDecimalNodeForm::StepEdit(vcl::TEdit* edit, double step) {
    const double x = TextToValue(edit->Text());
    const double s = static_cast<double>(static_cast<long double>(x) + step);
    edit->SetText(NormalizeValueText(vcl::FloatToStr(s)));
}

void TDecimalNodeForm::EnableValueControls(bool value, bool minimum) {
    for (vcl::TControl* c : Controls{EditValue, BtnValPls, BtnValMns, BtnValPls10, BtnValMns10,
                                     BtnValPls01, BtnValMns01})
        c->SetEnabled(value);
    for (vcl::TControl* c : Controls{EditValueMin, BtnMinPls, BtnMinMns, BtnMinPls10, BtnMinMns10,
                                     BtnMinPls01, BtnMinMns01})
        c->SetEnabled(minimum);
}

// Disabling everything first means that switching modes leaves no control of the previous mode
// enabled. Fixed enables only the value controls; sine enables both edits and the cycle controls;
// random enables both edits; file enables only the file controls. FinishRadioClick runs last,
// after the enabled states are settled.
void TDecimalNodeForm::RadioClick(TObject* Sender) {
    EnableValueControls(false, false);
    CSpinCycle->SetEnabled(false);
    BtnCycleReset->SetEnabled(false);
    EditFile->SetEnabled(false);
    BtnOpenFile->SetEnabled(false);
    CheckLoop->SetEnabled(false);
    if (RadioFix->Checked()) EnableValueControls(true, false);
    if (RadioSin->Checked()) {
        EnableValueControls(true, true);
        CSpinCycle->SetEnabled(true);
        BtnCycleReset->SetEnabled(true);
    }
    if (RadioRnd->Checked()) EnableValueControls(true, true);
    if (RadioFile->Checked()) {
        EditFile->SetEnabled(true);
        BtnOpenFile->SetEnabled(true);
        CheckLoop->SetEnabled(true);
    }
    FinishRadioClick(Sender);
}

bool TDecimalNodeForm::MakeValueText(TObject* Sender, std::string& text) {
    const std::string maxText = NormalizeValueText(EditValue->Text());
    const std::string minText = NormalizeValueText(EditValueMin->Text());
    double value = 0.0;
    if (RadioFix->Checked()) value = TextToValue(maxText);
    if (RadioSin->Checked() || RadioRnd->Checked()) {
        const Range range = MakeRange(TextToValue(minText), TextToValue(maxText));
        value =
            RadioSin->Checked() ? SineValue(range, CycleCount, CycleLength()) : RandomValue(range);
    }
    if (RadioFile->Checked()) {
        std::string line;
        if (!ReadValueLine(Sender, line)) return false;
        value = crt::atof(line);
    }
    if (CheckShake->Checked()) value = ShakeValue(value);
    text = ValueText(value);
    return true;
}

}  // namespace node
