#include "solarrad/Unit1.h"

#include "embedded/solarrad_form.h"

namespace solarrad {

TForm1* Form1 = nullptr;

// Two decimals; steps 1, 0.1 and 0.01; jitter 0.01.
TForm1::TForm1(vcl::TComponent* Owner)
    : node::TDecimalNodeForm(Owner, embedded::solarrad_form(), {2, 1.0, 0.1, 0.01, 0.01}) {}

}  // namespace solarrad
