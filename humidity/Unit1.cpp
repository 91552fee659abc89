#include "humidity/Unit1.h"

#include <string_view>

extern const unsigned char humidity_form[];
extern const std::size_t humidity_form_size;

namespace humidity {

TForm1* Form1 = nullptr;

namespace {
// No fifth mode, and nothing of one tick survives into the next.
constexpr integer::IntegerOptions kOptions{.HasRadioRnd2 = false, .StartResetsRunState = false};
}  // namespace

TForm1::TForm1(vcl::TComponent* Owner)
    : integer::TIntegerNodeForm(
          Owner, std::string_view(reinterpret_cast<const char*>(humidity_form), humidity_form_size),
          kOptions) {}

}  // namespace humidity
