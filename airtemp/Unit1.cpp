#include "airtemp/Unit1.h"

#include "embedded/airtemp_form.h"

namespace airtemp {

TForm1* Form1 = nullptr;

// One decimal; steps 10, 1 and 0.1; jitter 0.1.
TForm1::TForm1(vcl::TComponent* Owner)
    : node::TDecimalNodeForm(Owner, embedded::airtemp_form(), {1, 10.0, 1.0, 0.1, 0.1}) {}

}  // namespace airtemp
