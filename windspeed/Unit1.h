// The wind-speed node window: the integer node with the pseudo-fluctuation
// mode on RadioRnd2.
#pragma once

#include <cstdint>
#include <string>

#include "integer/IntegerNodeForm.h"

namespace windspeed {

class TForm1 : public integer::TIntegerNodeForm {
public:
    explicit TForm1(vcl::TComponent* Owner);

    // The fluctuation's phase in steps of 1.8 degrees, 0..199 between ticks.
    std::int32_t FluctPhase = 0;
    // The last value sent, which the fluctuation smooths against.
    std::int32_t PrevValue = 0;

protected:
    std::int32_t FluctuationValue(const std::string& minText, const std::string& maxText) override;
    void ResetRunState() override { FluctPhase = 0; }
    void StartValue(std::int32_t value) override { PrevValue = value; }
    void ValueSent(std::int32_t value) override { PrevValue = value; }
};

extern TForm1* Form1;

}  // namespace windspeed
