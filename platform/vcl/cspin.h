// The integer spin edit.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/controls.h"

class QLineEdit;

namespace vcl {

// Integer spin edit. Value reads the text: a text that is no 32-bit integer
// reads as MinValue and the text is reset to show it; a number outside the
// bounds reads unchanged until the focus leaves, which clamps it. Bounds with
// MinValue >= MaxValue (0 and 0 by default) clamp nothing.
class TCSpinEdit : public TControl {
public:
    TCSpinEdit(TComponent* owner, TWinControl* parent);
    std::int32_t MinValue() const { return minValue_; }
    std::int32_t MaxValue() const { return maxValue_; }
    void SetMinValue(std::int32_t value) { minValue_ = value; }
    void SetMaxValue(std::int32_t value) { maxValue_ = value; }
    std::int32_t Value() { return GetValue(); }
    std::int32_t GetValue();
    void SetValue(std::int32_t value);  // clamped to the bounds
    std::string Text() const;
    void SetText(const std::string& text);  // as typed by the operator
    bool SetProperty(const std::string& name, const TPropValue& value) override;

    // Focus left the control: a number outside the bounds is clamped.
    void EditingFinished();
    void Step(int steps);

private:
    QLineEdit* LineEdit() const;  // the text of the spin box
    std::int32_t CheckValue(std::int32_t value) const;
    std::int32_t minValue_ = 0;
    std::int32_t maxValue_ = 0;
};

}  // namespace vcl
