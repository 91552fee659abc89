// The fault suite on the wind-speed window.
#include "program_traits.h"
#include "windspeed/Unit1.h"

namespace faults {
using WindSpeed = IntegerProgram<windspeed::TForm1>;
INSTANTIATE_TYPED_TEST_SUITE_P(WindSpeed, NodeFaults, testing::Types<WindSpeed>);
INSTANTIATE_TYPED_TEST_SUITE_P(WindSpeed, NodeValueFieldFaults, testing::Types<WindSpeed>);
}  // namespace faults
