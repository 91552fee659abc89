// The fault suite on the air-temperature window.
#include "airtemp/Unit1.h"
#include "program_traits.h"

namespace faults {
using AirTemp = DecimalProgram<airtemp::TForm1, 1>;
INSTANTIATE_TYPED_TEST_SUITE_P(AirTemp, NodeFaults, testing::Types<AirTemp>);
INSTANTIATE_TYPED_TEST_SUITE_P(AirTemp, NodeValueFieldFaults, testing::Types<AirTemp>);
}  // namespace faults
