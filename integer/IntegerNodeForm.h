// The integer node window: value and minimum in two spin edits, the fixed,
// sine, random and file modes with a jitter of one, and room for the wind-speed
// and rainfall programs' own modes and run state. The programs on it differ in
// their form description, these options and the hooks they override.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "integer/IntegerMath.h"
#include "node/NodeForm.h"

namespace integer {

struct IntegerOptions {
    // The form has a fifth mode button, RadioRnd2, for the program's own mode.
    bool HasRadioRnd2 = false;
    // Start also resets the run state and hands on the maximum (ResetRunState,
    // StartValue); otherwise it is the plain node start.
    bool StartResetsRunState = false;
};

class TIntegerNodeForm : public node::TNodeForm {
public:
    TIntegerNodeForm(vcl::TComponent* owner, std::string_view description,
                     const IntegerOptions& options);

    vcl::TCSpinEdit* CSpinMax = nullptr;
    vcl::TCSpinEdit* CSpinMin = nullptr;
    vcl::TRadioButton* RadioRnd2 = nullptr;  // null where the form has none

    const IntegerOptions Options;

    // Strict conversion, else the lenient one; never raises.
    std::int32_t TextToInt(std::string text);
    std::int32_t ShakeValue(double x);
    // The random mode before the jitter: one draw between the spin edits.
    std::int32_t RandomModeValue();

    void ButtonStartClick(TObject* Sender) override;
    void RadioClick(TObject* Sender) override;

    void BindControls() override;

protected:
    bool MakeValueText(TObject* Sender, std::string& text) override;
    void AfterSend() override;

    // The value of a tick: the mode of the checked button, then the jitter.
    // False when the file mode ended the tick.
    virtual bool MakeValue(TObject* Sender, std::int32_t& value);
    // The value of RadioRnd2's mode, before the jitter, from the tick's texts.
    virtual std::int32_t FluctuationValue(const std::string& minText, const std::string& maxText);
    // Start with StartResetsRunState: the program's run state back to its
    // start, then the maximum as read at that moment.
    virtual void ResetRunState() {}
    virtual void StartValue(std::int32_t) {}
    // After every broadcast of a value, failed or not.
    virtual void ValueSent(std::int32_t) {}
    // The two halves of RadioClick, for a window with more mode controls.
    virtual void DisableModeControls();
    virtual void EnableModeControls();

    // The tick's bounds from its texts; reversed bounds are parsed again the
    // other way round.
    IntRange RangeOfTexts(const std::string& minText, const std::string& maxText);

private:
    std::int32_t tickValue_ = 0;
};

}  // namespace integer
