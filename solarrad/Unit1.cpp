#include "solarrad/Unit1.h"

#include <string_view>

extern const unsigned char solarrad_form[];
extern const std::size_t solarrad_form_size;

namespace solarrad {

TForm1* Form1 = nullptr;

namespace {
// Two decimals; steps 1, 0.1 and 0.01; jitter 0.01.
constexpr node::DecimalSettings kSettings{2, 1.0, 0.1, 0.01, 0.01};
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : node::TDecimalNodeForm(
          Owner, std::string_view(reinterpret_cast<const char*>(solarrad_form), solarrad_form_size),
          kSettings) {}

}  // namespace solarrad
