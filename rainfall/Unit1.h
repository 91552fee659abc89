// The rainfall node window: the integer node whose every send is rain (1) or
// no rain (0), with the rain buttons, the periodic mode on RadioSin and the
// run-length random mode on RadioRnd2.
#pragma once

#include <cstdint>

#include "integer/IntegerNodeForm.h"

namespace rainfall {

class TForm1 : public integer::TIntegerNodeForm {
public:
    explicit TForm1(vcl::TComponent* Owner);

    vcl::TLabel* Label7 = nullptr;  // the rain state
    vcl::TButton* ButtonRainOn = nullptr;
    vcl::TButton* ButtonRainOff = nullptr;

    // Sends since the run-length mode last changed the state, 0..3000.
    std::int32_t RainRunCount = 0;
    bool RainFlag = false;

    void FormPaint(TObject* Sender);
    void ButtonRainOnClick(TObject* Sender);
    void ButtonRainOffClick(TObject* Sender);

    void BindControls() override;

protected:
    // The rain bit of the tick: its value on the 0..100 scale above 50.
    bool MakeValue(TObject* Sender, std::int32_t& value) override;
    void ResetRunState() override { RainRunCount = 0; }
    void ValueSent(std::int32_t rain) override;
    void DisableModeControls() override;
    void EnableModeControls() override;

private:
    // The value of the selected mode on the 0..100 scale; false when the
    // file mode ended the tick.
    bool ScaleValue(TObject* Sender, std::int32_t& value);
    std::int32_t RunLengthValue();
};

extern TForm1* Form1;

}  // namespace rainfall
