// The air-temperature node window.
#pragma once

#include "decimal/DecimalNodeForm.h"

namespace airtemp {

class TForm1 : public node::TDecimalNodeForm {
public:
    explicit TForm1(vcl::TComponent* Owner);
};

extern TForm1* Form1;

}  // namespace airtemp
