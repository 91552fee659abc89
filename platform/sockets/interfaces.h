// The PC's IPv4 addresses as the system lists them, with the state of the
// interface that holds each: what the own-name lookup and the broadcast
// need to know about the attached networks.
#pragma once

#include <linux/netlink.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sockets {

struct InterfaceAddress {
    unsigned index = 0;         // of the interface; aliases share it
    unsigned flags = 0;         // IFF_* of the interface
    std::uint32_t address = 0;  // network byte order; the own end of a point-to-point link
    unsigned prefixLength = 0;  // of the network the address is on
};

// The routing service's socket as the listing uses it, so that the replies
// can also come from elsewhere (tests).
class RouteChannel {
public:
    virtual ~RouteChannel() = default;
    // The socket's own port id, which the kernel puts on its answers to it.
    virtual std::uint32_t PortId() const = 0;
    virtual bool Send(std::span<const unsigned char> request) = 0;
    // The next datagram whole and who sent it; nothing when none can be had
    // or it did not fit.
    virtual std::optional<std::span<const unsigned char>> Receive(sockaddr_nl& sender) = 0;
};

// Every IPv4 address of every interface, in the system's order (that of
// getifaddrs); nothing when the system cannot be asked or answers with
// anything but a whole, well-formed listing. A listing that changes while
// it is read is read again at once, a few times.
std::optional<std::vector<InterfaceAddress>> InterfaceAddresses();
std::optional<std::vector<InterfaceAddress>> InterfaceAddresses(RouteChannel& channel);

// What a listing could have: whole, or, when every reading changed while it
// was read, the last reading's entries, which may miss some or hold gone
// ones.
struct Listing {
    std::vector<InterfaceAddress> addresses;
    bool whole = false;
};
std::optional<Listing> ReadListing(RouteChannel& channel);

class KernelChannel;

// Lists by one routing socket, made at the first reading and kept: a
// listing then needs no descriptor of its own, and works where the process
// has none to spare.
class InterfaceLister {
public:
    InterfaceLister();
    ~InterfaceLister();
    InterfaceLister(const InterfaceLister&) = delete;
    InterfaceLister& operator=(const InterfaceLister&) = delete;

    std::optional<Listing> Read();

private:
    std::unique_ptr<KernelChannel> channel_;
};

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
