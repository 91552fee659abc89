// Test networks: network namespaces of the test's own, joined by veth pairs,
// all made inside the test binary's private namespace, so that nothing in
// them can reach the host's network. Everything ends with its object.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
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

    // Runs `ip` (or `tc`) with these blank-separated arguments inside;
    // throws std::runtime_error with the tool's own words when it fails.
    void Ip(const std::string& arguments) const;
    void Tc(const std::string& arguments) const;

    // Waits until the interface is up with a working link, as the kernel
    // reports it a moment after both ends of a pair are up; or, with
    // `working` false, until it is up and has lost its link.
    void WaitInOperation(const std::string& interfaceName, bool working = true) const;

    // The interfaces as the namespace itself lists them.
    std::vector<std::string> Interfaces() const;

private:
    void Run(const std::string& tool, const std::string& arguments) const;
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

// One LAN that several interfaces of `host` are on: their far ends are
// ports of one bridge in the peer, which holds the address and the receiver.
class BridgedLan {
public:
    struct HostEnd {
        std::string name;
        std::vector<std::string> addresses;
    };
    BridgedLan(const NetNamespace& host, const std::vector<HostEnd>& hostEnds,
               const std::string& peerAddress, std::uint16_t port = 16520);

    NetNamespace peer;
    std::unique_ptr<UdpReceiver> receiver;
};

// A point-to-point tun interface in `ns` (no broadcast), up and with a
// working link for as long as the object holds it open.
class TunDevice {
public:
    TunDevice(const NetNamespace& ns, const std::string& name, const std::string& local,
              const std::string& peer);
    ~TunDevice();
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;

    // The payloads of the IPv4 UDP datagrams to `port` that the system sent
    // out of the device, waiting up to `wait` for the first.
    std::vector<std::string> SentTo(std::uint16_t port, std::chrono::milliseconds wait);

private:
    int fd_ = -1;
};

// `count` addresses more on an interface of `ns` (/32s from 10.64.0.1 on),
// and while the storm runs, one more added and removed again without pause,
// as by a busy host's containers and VPNs. Changes go by the routing socket
// itself: a tool per change would be far too slow to storm.
class AddressStorm {
public:
    AddressStorm(const NetNamespace& ns, const std::string& interfaceName, int count);
    ~AddressStorm();
    AddressStorm(const AddressStorm&) = delete;
    AddressStorm& operator=(const AddressStorm&) = delete;

    void Start();
    long Changes() const { return changes_; }
    // Ends the storm; throws when a change failed.
    void Stop();

private:
    void Change(std::uint16_t type, std::uint32_t address);

    int fd_ = -1;
    unsigned index_ = 0;
    std::uint32_t sequence_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> changes_{0};
    std::atomic<bool> ended_{false};
    std::string failure_;
    std::thread thread_;
};

}  // namespace testsupport
