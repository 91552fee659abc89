// The fault suite on the humidity window.
#include "humidity/Unit1.h"
#include "program_traits.h"

namespace faults {
using Humidity = IntegerProgram<humidity::TForm1>;
INSTANTIATE_TYPED_TEST_SUITE_P(Humidity, NodeFaults, testing::Types<Humidity>);
INSTANTIATE_TYPED_TEST_SUITE_P(Humidity, NodeValueFieldFaults, testing::Types<Humidity>);
}  // namespace faults
