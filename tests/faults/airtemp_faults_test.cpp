// The fault suite on the air-temperature window.
#include "airtemp/Unit1.h"
#include "crt/crt.h"
#include "node_faults.h"
#include "vcl/sysutils.h"

namespace {

struct AirTemp {
    using Form = airtemp::TForm1;

    // The fields that hold the value texts.
    static std::vector<vcl::TControl*> ValueFields(Form& f) {
        return {f.EditValue, f.EditValueMin};
    }
    // The modes that make values (file mode has tests of its own).
    static std::vector<vcl::TRadioButton*> Modes(Form& f) {
        return {f.RadioFix, f.RadioSin, f.RadioRnd};
    }
    // Each way of stepping a value field.
    static std::vector<std::pair<vcl::TControl*, std::function<void()>>> StepActions(Form& f) {
        std::vector<std::pair<vcl::TControl*, std::function<void()>>> actions;
        for (vcl::TButton* b :
             {f.BtnValPls10, f.BtnValPls, f.BtnValPls01, f.BtnValMns10, f.BtnValMns, f.BtnValMns01})
            actions.emplace_back(f.EditValue, [b] { testsupport::Click(b); });
        for (vcl::TButton* b :
             {f.BtnMinPls10, f.BtnMinPls, f.BtnMinPls01, f.BtnMinMns10, f.BtnMinMns, f.BtnMinMns01})
            actions.emplace_back(f.EditValueMin, [b] { testsupport::Click(b); });
        return actions;
    }
    static bool IsValueText(const std::string& text) { return faults::IsDecimalText(text, 1); }
    // What a line of the value file is sent as, with the jitter off.
    static std::string LineValue(const std::string& line) {
        return vcl::FloatToStrFixed(crt::atof(line), 1);
    }
};

}  // namespace

namespace faults {
INSTANTIATE_TYPED_TEST_SUITE_P(AirTemp, NodeFaults, testing::Types<AirTemp>);
}  // namespace faults
