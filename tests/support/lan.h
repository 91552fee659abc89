// Test networks: network namespaces of the test's own, joined by veth pairs,
// all made inside the test binary's private namespace, so that nothing in
// them can reach the host's network. Everything ends with its object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netns.h"

namespace testsupport {

// A fresh network namespace with lo up, held by a child process that ends
// with the object (or with the test binary).
class NetNamespace {
public:
    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    // What `ip ... netns` takes.
    pid_t Pid() const { return holder_; }
    int Descriptor() const { return fd_; }

    // Runs `ip` with these blank-separated arguments inside; throws
    // std::runtime_error with ip's own words when it fails.
    void Ip(const std::string& arguments) const;

    // Waits until the interface is up with a working link, as the kernel
    // reports it a moment after both ends of a pair are up.
    void WaitInOperation(const std::string& interfaceName) const;

    // The interfaces as the namespace itself lists them.
    std::vector<std::string> Interfaces() const;

private:
    void Release();

    pid_t holder_ = -1;
    int release_ = -1;  // the holder ends when this closes
    int fd_ = -1;
};

// While it lives, the calling thread works in `ns`: sockets made meanwhile
// stay there.
class ScopedNamespace {
public:
    explicit ScopedNamespace(const NetNamespace& ns);
    ~ScopedNamespace();
    ScopedNamespace(const ScopedNamespace&) = delete;
    ScopedNamespace& operator=(const ScopedNamespace&) = delete;

private:
    int home_ = -1;
};

struct VethEnd {
    const NetNamespace& ns;
    std::string name;
    std::vector<std::string> addresses;  // "192.0.2.1/24"; the first is the primary
    bool up = true;
};

// A veth pair from `a` to `b`. When both ends are up, returns once the link
// works.
void AddVeth(const VethEnd& a, const VethEnd& b);

// A LAN of one peer: its namespace, the veth from `host` to it, and a
// receiver there on the nodes' port.
class PeerLan {
public:
    PeerLan(const NetNamespace& host, const std::string& hostEnd,
            const std::vector<std::string>& hostAddresses, const std::string& peerAddress,
            std::uint16_t port = 16520);

    NetNamespace peer;
    std::unique_ptr<UdpReceiver> receiver;
};

}  // namespace testsupport
