/*
 * Runs the shared LogOnScreen typed suite with airtemp::TForm1 as its window.
 */
#include "airtemp/Unit1.h"
#include "log_screen.h"

namespace screen {

INSTANTIATE_TYPED_TEST_SUITE_P(AirTemp, LogOnScreen, testing::Types<airtemp::TForm1>);

}  // namespace screen
