#include "airtemp/Unit1.h"

#include <string_view>

extern const unsigned char airtemp_form[];
extern const std::size_t airtemp_form_size;

namespace airtemp {

TForm1* Form1 = nullptr;

namespace {
// One decimal; steps 10, 1 and 0.1; jitter 0.1.
constexpr node::DecimalSettings kSettings{1, 10.0, 1.0, 0.1, 0.1};
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : node::TDecimalNodeForm(
          Owner, std::string_view(reinterpret_cast<const char*>(airtemp_form), airtemp_form_size),
          kSettings) {}

}  // namespace airtemp
