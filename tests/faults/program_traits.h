// What the fault suite needs to know of a node window, for the two kinds of
// window: which fields hold values, which modes make them, how a value text
// looks and what a line of the value file is sent as.
#pragma once

#include <QAbstractSpinBox>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "node_faults.h"
#include "number_oracle.h"
#include "vcl/cspin.h"
#include "vcl/stdctrls.h"

namespace faults {

using StepAction = std::pair<vcl::TControl*, std::function<void()>>;
using BoundTexts = std::pair<std::string, std::string>;  // minimum, maximum

// A window with value and minimum edits, their step buttons and a jitter of
// one step in the last decimal.
template <class TForm, int Decimals>
struct DecimalProgram {
    using Form = TForm;

    static constexpr bool kJitter = true;
    // One jitter step, and as much again where the shifted value rounds the
    // other way.
    static constexpr double kJitterReach = 2 * (Decimals == 1 ? 0.1 : 0.01);

    // The value (or maximum) first, then the minimum.
    static std::vector<vcl::TControl*> ValueFields(Form& f) {
        return {f.EditValue, f.EditValueMin};
    }
    // The modes that make values (file mode has tests of its own).
    static std::vector<vcl::TRadioButton*> Modes(Form& f) {
        return {f.RadioFix, f.RadioSin, f.RadioRnd};
    }
    static std::vector<StepAction> StepActions(Form& f) {
        std::vector<StepAction> actions;
        for (vcl::TButton* b :
             {f.BtnValPls10, f.BtnValPls, f.BtnValPls01, f.BtnValMns10, f.BtnValMns, f.BtnValMns01})
            actions.emplace_back(f.EditValue, [b] { testsupport::Click(b); });
        for (vcl::TButton* b :
             {f.BtnMinPls10, f.BtnMinPls, f.BtnMinPls01, f.BtnMinMns10, f.BtnMinMns, f.BtnMinMns01})
            actions.emplace_back(f.EditValueMin, [b] { testsupport::Click(b); });
        return actions;
    }
    // Far apart, equal, reversed: within what a double holds exactly enough
    // for the curve and the random mode to stay between them.
    static std::vector<BoundTexts> Bounds() {
        return {{"-1e15", "1e15"}, {"1e15", "1e15"}, {"-1e15", "-1e15"}, {"1e15", "-1e15"}};
    }
    static bool IsValueText(const std::string& text) { return IsDecimalText(text, Decimals); }
    // What a line of the value file (or a plain number in a field) is sent
    // as, with the jitter off.
    static std::string LineValue(const std::string& line) {
        const auto texts = oracle::FixedTexts(oracle::LeadingNumber(line), Decimals);
        // Either text would do there; no fixture line should need that.
        if (texts.size() != 1) ADD_FAILURE() << line << " reads as a number at a half digit";
        return texts.front();
    }
};

// A window with the value (or maximum) and the minimum in spin edits, whole
// numbers of 32 bits, a jitter of one.
template <class TForm>
struct IntegerProgram {
    using Form = TForm;

    static constexpr bool kJitter = true;
    static constexpr double kJitterReach = 1;

    static std::vector<vcl::TControl*> ValueFields(Form& f) { return {f.CSpinMax, f.CSpinMin}; }
    static std::vector<vcl::TRadioButton*> Modes(Form& f) {
        std::vector<vcl::TRadioButton*> modes = {f.RadioFix, f.RadioSin, f.RadioRnd};
        if (f.RadioRnd2 != nullptr) modes.push_back(f.RadioRnd2);
        return modes;
    }
    // The spin edits' arrows.
    static std::vector<StepAction> StepActions(Form& f) {
        std::vector<StepAction> actions;
        for (vcl::TCSpinEdit* spin : {f.CSpinMax, f.CSpinMin})
            for (const int steps : {1, -1, 10})
                actions.emplace_back(spin, [spin, steps] {
                    static_cast<QAbstractSpinBox*>(spin->Widget())->stepBy(steps);
                });
        return actions;
    }
    // Every width and every sum of two bounds leaves the 32-bit range here.
    static std::vector<BoundTexts> Bounds() {
        return {{"-2147483648", "2147483647"},  {"2147483647", "2147483647"},
                {"-2147483648", "-2147483648"}, {"2147483647", "-2147483648"},
                {"-1", "2147483647"},           {"-2147483648", "0"}};
    }
    static bool IsValueText(const std::string& text) { return IsIntegerText(text); }
    // The number of the line toward zero, held to the 32-bit range; not a
    // number is 0.
    static std::string LineValue(const std::string& line) {
        const double x = std::trunc(oracle::LeadingNumber(line));
        if (std::isnan(x)) return "0";
        return std::to_string(static_cast<long long>(std::clamp(x, -2147483648.0, 2147483647.0)));
    }
};

}  // namespace faults
