// The humidity node window: the integer node with its four plain modes.
#pragma once

#include "integer/IntegerNodeForm.h"

namespace humidity {

class TForm1 : public integer::TIntegerNodeForm {
public:
    explicit TForm1(vcl::TComponent* Owner);
};

extern TForm1* Form1;

}  // namespace humidity
