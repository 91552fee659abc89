// The fault suite on the rainfall window. Its value and minimum are hidden and
// it has no jitter, so only the fields an operator sees take hostile texts, and
// the suite of the value fields does not apply.
#include <string>
#include <vector>

#include "number_oracle.h"
#include "program_traits.h"
#include "rainfall/Unit1.h"

namespace faults {

struct Rainfall : IntegerProgram<rainfall::TForm1> {
    static constexpr bool kJitter = false;
    static constexpr double kJitterReach = 0;

    static std::vector<vcl::TControl*> ValueFields(Form&) { return {}; }
    static bool IsValueText(const std::string& text) { return text == "0" || text == "1"; }
    // Rain for a whole number above zero, however large.
    static std::string LineValue(const std::string& line) {
        return oracle::LeadingWholeNumberAboveZero(line) ? "1" : "0";
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Rainfall, NodeFaults, testing::Types<Rainfall>);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NodeValueFieldFaults);

}  // namespace faults
