// The PC's own address for the IP field: the first IPv4 address that its
// host name resolves to.
#pragma once

#include <string>

#include "sockets/hostlookup.h"

namespace node {

// Never raises: "127.0.0.1" when the lookup has no answer, "0" when it broke.
std::string GetLocalAddress(sockets::HostLookup& api = sockets::SystemHostLookup());

}  // namespace node
