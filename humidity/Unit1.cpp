#include "humidity/Unit1.h"

#include "embedded/humidity_form.h"

namespace humidity {

TForm1* Form1 = nullptr;

namespace {
// No fifth mode, and nothing of one tick survives into the next.
constexpr integer::IntegerOptions kOptions{.HasRadioRnd2 = false, .StartResetsRunState = false};
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : integer::TIntegerNodeForm(Owner, embedded::humidity_form(), kOptions) {}

}  // namespace humidity
