// Placeholder: being written.
#include "crt/crt.h"

namespace crt {
int rand() { return 0; }
void srand(std::uint32_t) {}
void ResetRandToProcessStart() {}
double atof(std::string_view) { return 0; }
std::int32_t atol(std::string_view) { return 0; }
}  // namespace crt
