// The host-name services that the local address discovery needs, in the form
// of the classic sockets calls, with a seam so that tests can stand in for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sockets {

class HostLookup {
public:
    virtual ~HostLookup() = default;
    // 0 when the sockets library is ready for use.
    virtual int Startup() = 0;
    // 0 and the host name in `buffer` (zero-terminated) on success.
    virtual int GetHostName(char* buffer, int size) = 0;
    // The IPv4 addresses of `name` (network byte order) in the resolver's
    // order, or for the PC's own name those of its adapters that are on a
    // network; false when the name does not resolve.
    virtual bool GetHostByName(const char* name, std::vector<std::uint32_t>& addresses) = 0;
    virtual void Cleanup() = 0;
};

// The system's own: gethostname, the adapters and the resolver, IPv4 only.
HostLookup& SystemHostLookup();

// Dotted-decimal text of an IPv4 address in network byte order.
std::string AddressToText(std::uint32_t networkOrderAddress);

}  // namespace sockets
