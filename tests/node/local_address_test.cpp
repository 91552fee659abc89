#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "lan.h"
#include "node/LocalAddress.h"

namespace {

// Gives the network-order s_addr value for dotted text, the same form the lookup puts in its
// address list.
std::uint32_t Ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Answers as a sockets library with the failure under test would.
struct FakeLookup : sockets::HostLookup {
    // A nonzero startup is returned from Startup as its failure code; a nonzero hostName is
    // returned from GetHostName in place of filling the buffer.
    int startup = 0;
    int hostName = 0;
    bool resolves = true;
    bool throws = false;
    bool cleanupThrows = false;
    std::vector<std::uint32_t> addresses;
    // The cleanup count lets each case check that Cleanup runs once after a Startup that succeeded
    // and not at all after one that failed.
    int startups = 0, cleanups = 0;

    int Startup() override {
        ++startups;
        return startup;
    }
    int GetHostName(char* buffer, int size) override {
        if (throws) throw std::runtime_error("broken");
        if (hostName != 0) return hostName;
        snprintf(buffer, static_cast<std::size_t>(size), "node-pc");
        return 0;
    }
    bool GetHostByName(const char*, std::vector<std::uint32_t>& out) override {
        out = addresses;
        return resolves;
    }
    void Cleanup() override {
        ++cleanups;
        if (cleanupThrows) throw std::runtime_error("broken");
    }
};

TEST(GetLocalAddress, EveryOutcome) {
    struct Case {
        const char* what;
        FakeLookup lookup;
        const char* expected;
        int cleanups;
    };
    std::vector<Case> cases;
    // Every case starts from a lookup that resolves to two addresses and changes one field through
    // tweak. Each FakeLookup is copied into the vector, so every case's counters start at zero.
    auto add = [&](const char* what, auto tweak, const char* expected, int cleanups) {
        FakeLookup l;
        l.addresses = {Ip("192.168.10.5"), Ip("10.0.0.7")};
        tweak(l);
        cases.push_back({what, l, expected, cleanups});
    };
    add(
        "first of several, in order", [](FakeLookup&) {}, "192.168.10.5", 1);
    add(
        "sockets do not start", [](FakeLookup& l) { l.startup = 10091; }, "127.0.0.1", 0);
    add(
        "no host name", [](FakeLookup& l) { l.hostName = -1; }, "127.0.0.1", 1);
    add(
        "name does not resolve", [](FakeLookup& l) { l.resolves = false; }, "127.0.0.1", 1);
    add(
        "entry without addresses", [](FakeLookup& l) { l.addresses.clear(); }, "127.0.0.1", 1);
    // Cleanup is still counted once, so it runs even when GetHostName throws.
    add(
        "exception", [](FakeLookup& l) { l.throws = true; }, "0", 1);
    add(
        "cleanup breaks", [](FakeLookup& l) { l.cleanupThrows = true; }, "0", 1);
    // With 100 addresses the answer is still the first one.
    add(
        "more than 64 addresses", [](FakeLookup& l) { l.addresses.assign(100, Ip("172.16.0.9")); },
        "172.16.0.9", 1);
    for (Case& c : cases) {
        EXPECT_EQ(node::GetLocalAddress(c.lookup), c.expected) << c.what;
        EXPECT_EQ(c.lookup.cleanups, c.cleanups) << c.what;
    }
}

// What FormCreate puts into EditIP on a PC whose adapters are on networks.
TEST(GetLocalAddress, FirstAdapterOfThePc) {
    // pc and lan are joined by a veth pair, and GetLocalAddress() is then called with no lookup
    // argument from inside pc.
    testsupport::NetNamespace pc, lan;
    testsupport::AddVeth({pc, "eth0", {"192.0.2.2/24"}}, {lan, "eth0", {"192.0.2.1/24"}});
    {
        testsupport::ScopedNamespace inside(pc);
        EXPECT_EQ(node::GetLocalAddress(), "192.0.2.2");
    }
    // An adapter added later does not change the answer: it stays the first adapter's address.
    testsupport::AddVeth({pc, "eth1", {"198.51.100.2/24"}}, {lan, "eth1", {"198.51.100.1/24"}});
    testsupport::ScopedNamespace inside(pc);
    EXPECT_EQ(node::GetLocalAddress(), "192.0.2.2");
}

}  // namespace
