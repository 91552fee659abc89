// The decimal node window: value and minimum edits with their step buttons,
// the fixed, sine, random and file modes and the decimal jitter. The two
// decimal programs differ only in their form description and these settings.
#pragma once

#include <string>
#include <string_view>

#include "node/NodeForm.h"

namespace node {

struct DecimalSettings {
    int Decimals;       // digits after the separator in every value text
    double LargeStep;   // the buttons named ...10
    double MiddleStep;  // the buttons without a suffix
    double SmallStep;   // the buttons named ...01
    double JitterStep;
};

class TDecimalNodeForm : public TNodeForm {
public:
    TDecimalNodeForm(vcl::TComponent* owner, std::string_view description,
                     const DecimalSettings& settings);

    vcl::TEdit* EditValue = nullptr;
    vcl::TEdit* EditValueMin = nullptr;
    vcl::TButton* BtnValPls = nullptr;
    vcl::TButton* BtnValMns = nullptr;
    vcl::TButton* BtnMinPls = nullptr;
    vcl::TButton* BtnMinMns = nullptr;
    vcl::TButton* BtnValPls10 = nullptr;
    vcl::TButton* BtnValMns10 = nullptr;
    vcl::TButton* BtnMinPls10 = nullptr;
    vcl::TButton* BtnMinMns10 = nullptr;
    vcl::TButton* BtnValPls01 = nullptr;
    vcl::TButton* BtnValMns01 = nullptr;
    vcl::TButton* BtnMinPls01 = nullptr;
    vcl::TButton* BtnMinMns01 = nullptr;

    const DecimalSettings Settings;

    // Strict conversion with the regional separator, else the lenient one.
    double TextToValue(const std::string& text) const;
    // The value text of whatever number the text reads as.
    std::string NormalizeValueText(const std::string& text) const;
    std::string ValueText(double value) const;
    double ShakeValue(double x) const;

    void RadioClick(TObject* Sender) override;
    void EditValueChange(TObject*) {}
    void EditValueMinChange(TObject*) {}
    void BtnValPls10Click(TObject*) { StepEdit(EditValue, Settings.LargeStep); }
    void BtnValMns10Click(TObject*) { StepEdit(EditValue, -Settings.LargeStep); }
    void BtnValPlsClick(TObject*) { StepEdit(EditValue, Settings.MiddleStep); }
    void BtnValMnsClick(TObject*) { StepEdit(EditValue, -Settings.MiddleStep); }
    void BtnValPls01Click(TObject*) { StepEdit(EditValue, Settings.SmallStep); }
    void BtnValMns01Click(TObject*) { StepEdit(EditValue, -Settings.SmallStep); }
    void BtnMinPls10Click(TObject*) { StepEdit(EditValueMin, Settings.LargeStep); }
    void BtnMinMns10Click(TObject*) { StepEdit(EditValueMin, -Settings.LargeStep); }
    void BtnMinPlsClick(TObject*) { StepEdit(EditValueMin, Settings.MiddleStep); }
    void BtnMinMnsClick(TObject*) { StepEdit(EditValueMin, -Settings.MiddleStep); }
    void BtnMinPls01Click(TObject*) { StepEdit(EditValueMin, Settings.SmallStep); }
    void BtnMinMns01Click(TObject*) { StepEdit(EditValueMin, -Settings.SmallStep); }

    void BindControls() override;

protected:
    bool MakeValueText(TObject* Sender, std::string& text) override;

private:
    // Adds the step in extended precision and writes the result back as the
    // value text of its general text.
    void StepEdit(vcl::TEdit* edit, double step);
    void EnableValueControls(bool value, bool minimum);
};

}  // namespace node
