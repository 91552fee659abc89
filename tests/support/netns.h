// Every test binary moves itself into a private network namespace before any
// test runs, so nothing a test sends can leave this machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

// Called once from main: a new network namespace with only `lo`, up, and a
// default route to it, so that a datagram to 255.255.255.255 comes back.
void IsolateNetwork();
bool NetworkIsolated();
const std::string& IsolationError();

// Removes the default route for the life of the object (sends then fail).
class ScopedNoRoute {
public:
    ScopedNoRoute();
    ~ScopedNoRoute();
    ScopedNoRoute(const ScopedNoRoute&) = delete;
    ScopedNoRoute& operator=(const ScopedNoRoute&) = delete;
};

struct Datagram {
    std::string bytes;
    std::uint16_t sourcePort = 0;
};

// A UDP receiver on 0.0.0.0:port inside the test's namespace.
class UdpReceiver {
public:
    explicit UdpReceiver(std::uint16_t port = 16520);
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;
    std::optional<Datagram> Receive(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    // Datagrams already waiting, without blocking.
    int Pending();

private:
    int fd_ = -1;
};

}  // namespace testsupport

// Tests that send stop here, loudly, when the namespace could not be made.
#define REQUIRE_ISOLATED_NETWORK()                                   \
    do {                                                             \
        if (!testsupport::NetworkIsolated())                         \
            FAIL() << "no private network namespace, nothing sent: " \
                   << testsupport::IsolationError();                 \
    } while (0)
