// The PC's IPv4 addresses as the system lists them, with the state of the
// interface that holds each: what the own-name lookup and the broadcast
// need to know about the attached networks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sockets {

struct InterfaceAddress {
    unsigned index = 0;         // of the interface; aliases share it
    unsigned flags = 0;         // IFF_* of the interface
    std::uint32_t address = 0;  // network byte order
};

// Every IPv4 address of every interface, in the system's order (that of
// getifaddrs); nothing when the system cannot be asked.
std::optional<std::vector<InterfaceAddress>> InterfaceAddresses();

// Up and with a working link: an adapter that is down or unplugged is not
// on any network.
bool InOperation(unsigned flags);

// Tells whether the interfaces or their IPv4 addresses may have changed
// since it was last asked, so that their list is read again only then.
class InterfaceWatch {
public:
    InterfaceWatch() = default;
    ~InterfaceWatch();
    InterfaceWatch(const InterfaceWatch&) = delete;
    InterfaceWatch& operator=(const InterfaceWatch&) = delete;

    // True at the first call, after any change, and always when the system
    // cannot tell changes.
    bool Changed();

private:
    int fd_ = -1;
};

}  // namespace sockets
