// Placeholder: being written.
#include "sockets/hostlookup.h"

namespace sockets {
HostLookup& SystemHostLookup() { throw 0; }
std::string AddressToText(std::uint32_t) { return ""; }
}  // namespace sockets
