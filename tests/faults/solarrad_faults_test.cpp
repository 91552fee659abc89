// The fault suite on the solar-radiation window.
#include "program_traits.h"
#include "solarrad/Unit1.h"

namespace faults {
using SolarRad = DecimalProgram<solarrad::TForm1, 2>;
INSTANTIATE_TYPED_TEST_SUITE_P(SolarRad, NodeFaults, testing::Types<SolarRad>);
INSTANTIATE_TYPED_TEST_SUITE_P(SolarRad, NodeValueFieldFaults, testing::Types<SolarRad>);
}  // namespace faults
