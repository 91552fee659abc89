// The few C runtime behaviours the nodes depend on, written out so that they
// never follow the host's locale or its own generator.
#pragma once

#include <cstdint>
#include <string_view>

namespace crt {

// The linear congruential generator: state * 22695477 + 1, result bits 16..30.
// The process starts with state 1 and one result already drawn and dropped.
int rand();
void srand(std::uint32_t seed);
// Back to the state at process start (for tests that need a fresh run).
void ResetRandToProcessStart();

// Lenient text to double: leading white space (0x09-0x0D, 0x20), optional
// sign, INF/NAN only in capitals right after an explicit sign, decimal digits
// with at most one full stop, optional exponent. The rest is ignored; nothing
// converts to 0. Overflow gives an infinity, underflow 0. Never locale-bound.
double atof(std::string_view text);

// Lenient text to 32-bit integer: white space, optional sign, digits.
// Saturates to the 32-bit range instead of overflowing.
std::int32_t atol(std::string_view text);

}  // namespace crt
