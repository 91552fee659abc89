// The broadcast on the networks as an operator's PC has them: LANs of their
// own without a gateway, several at once, a default route on one of them.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "broadcast_option.h"
#include "indy/IdUDPClient.h"
#include "lan.h"
#include "netns.h"
#include "no_descriptors.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PeerLan;

constexpr std::uint16_t kPort = 16520;
constexpr int kShortCount = -1;

// The kernel gives no way to make one interface of several refuse a
// datagram, so the refusals are made at the system call: interface index to
// the errno it answers with, or kShortCount.
std::map<unsigned, int> g_refusals;

// Nor to make it withhold the interface list: while set, no answer comes
// to the listing.
bool g_noListing = false;

template <typename Call>
Call Real(const char* name) {
    Call call = nullptr;
    void* symbol = dlsym(RTLD_NEXT, name);
    std::memcpy(&call, &symbol, sizeof call);
    return call;
}

}  // namespace

extern "C" ssize_t recvfrom(int fd, void* buffer, size_t size, int flags, sockaddr* from,
                            socklen_t* fromLength) {
    using Call = ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*);
    static const Call real = Real<Call>("recvfrom");
    int domain = 0;
    socklen_t length = sizeof domain;
    if (g_noListing && getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
        domain == AF_NETLINK) {
        errno = EAGAIN;
        return -1;
    }
    return real(fd, buffer, size, flags, from, fromLength);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    using Call = ssize_t (*)(int, const msghdr*, int);
    static const Call real = Real<Call>("sendmsg");
    const cmsghdr* header = CMSG_FIRSTHDR(message);
    if (header != nullptr && header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(header), sizeof info);
        const auto refusal = g_refusals.find(static_cast<unsigned>(info.ipi_ifindex));
        if (refusal != g_refusals.end()) {
            if (refusal->second == kShortCount)
                return static_cast<ssize_t>(message->msg_iov[0].iov_len) - 1;
            errno = refusal->second;
            return -1;
        }
    }
    return real(fd, message, flags);
}

namespace {

// A node's namespace joined to LAN A (192.0.2.0/24; the node's end also has
// a second address and an alias on it) and LAN B (198.51.100.0/24), listed
// in that order; no route but each LAN's own unless a gateway is named.
struct Lans {
    explicit Lans(int count, const std::string& gateway = "") {
        lans.push_back(std::make_unique<PeerLan>(
            node, "lanA",
            std::vector<std::string>{"192.0.2.1/24", "192.0.2.9/24", "192.0.2.77/24 label lanA:1"},
            "192.0.2.2/24"));
        if (count > 1) AddB();
        if (!gateway.empty()) node.Ip("route add default via " + gateway);
    }

    void AddB() {
        lans.push_back(std::make_unique<PeerLan>(
            node, "lanB", std::vector<std::string>{"198.51.100.1/24"}, "198.51.100.2/24"));
    }

    unsigned Index(const char* name) const {
        testsupport::ScopedNamespace inside(node);
        return if_nametoindex(name);
    }

    testsupport::NetNamespace node;
    std::vector<std::unique_ptr<PeerLan>> lans;
};

// The LAN received exactly these datagrams, in order, all from `port` (0:
// whichever the first one came from).
void ExpectGot(const PeerLan& lan, const std::vector<std::string>& texts, std::uint16_t& port) {
    for (const std::string& text : texts) {
        const auto datagram = lan.receiver->Receive();
        ASSERT_TRUE(datagram) << "nothing arrived for " << text.substr(0, 40);
        EXPECT_EQ(datagram->bytes, text);
        if (port == 0) port = datagram->sourcePort;
        EXPECT_EQ(datagram->sourcePort, port);
    }
    EXPECT_FALSE(lan.receiver->Receive(100ms)) << "a datagram came twice or uncalled";
}

void ExpectEachLanGot(const Lans& lans, const std::vector<std::string>& texts,
                      std::uint16_t& port) {
    for (std::size_t n = 0; n < lans.lans.size(); ++n) {
        SCOPED_TRACE("LAN " + std::to_string(n));
        ExpectGot(*lans.lans[n], texts, port);
    }
}

void ExpectSilence(const PeerLan& lan) { EXPECT_FALSE(lan.receiver->Receive(100ms)); }

void ExpectSocketError(indy::TIdUDPClient& client, const std::string& text, int code) {
    try {
        client.Broadcast(text, kPort);
        ADD_FAILURE() << "the broadcast did not raise";
    } catch (const indy::EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), code);
    }
}

const std::string kCcm =
    R"(<?xml version="1.0"?><UECS ver="1.00-E10"><DATA type="InAirTemp" room="1" region="1" )"
    R"(order="1" priority="29">14.9</DATA><IP>192.0.2.1</IP></UECS>)";

TEST(LanBroadcast, EveryLanGetsEachDatagramOnceFromOneSourcePort) {
    REQUIRE_ISOLATED_NETWORK();
    const struct {
        const char* what;
        int lans;
        const char* gateway;
    } cases[] = {
        {"one LAN, no gateway", 1, ""},
        {"two LANs, no gateway", 2, ""},
        {"two LANs, the default route on B", 2, "198.51.100.2"},
        {"two LANs, the default route on A", 2, "192.0.2.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lans lans(c.lans, c.gateway);
        testsupport::ScopedNamespace inNode(lans.node);
        indy::TIdUDPClient client(nullptr);
        const std::vector<std::string> texts = {kCcm, "", std::string(1472, 'x')};
        for (const std::string& text : texts) {
            client.Broadcast(text, kPort);
            EXPECT_EQ(BroadcastOption(client), 0);
        }
        std::uint16_t port = 0;
        ExpectEachLanGot(lans, texts, port);
        EXPECT_NE(port, 0);
    }
}

TEST(LanBroadcast, TooBigForEveryLanRaisesAndTheNextOneGoesOut) {
    REQUIRE_ISOLATED_NETWORK();
    Lans lans(2);
    testsupport::ScopedNamespace inNode(lans.node);
    indy::TIdUDPClient client(nullptr);
    const std::string largest(65507, 'x');
    client.Broadcast(largest, kPort);
    std::uint16_t port = 0;
    ExpectEachLanGot(lans, {largest}, port);

    EXPECT_THROW(client.Broadcast(largest + "y", kPort), indy::EIdPackageSizeTooBig);
    EXPECT_NE(BroadcastOption(client), 0);
    for (const auto& lan : lans.lans) ExpectSilence(*lan);

    client.Broadcast(kCcm, kPort);
    ExpectEachLanGot(lans, {kCcm}, port);
}

// A node on LAN A that has sent once, then LAN B plugged in.
class LanPluggedIn : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_ISOLATED_NETWORK();
        client.Broadcast("A", kPort);
        ExpectEachLanGot(lans, {"A"}, port);
        lans.AddB();
    }

    Lans lans{1};
    testsupport::ScopedNamespace inNode{lans.node};
    indy::TIdUDPClient client{nullptr};
    std::uint16_t port = 0;
};

TEST_F(LanPluggedIn, FollowsTheNetworksAsTheyChangeWhileSending) {
    client.Broadcast("B plugged in", kPort);
    ExpectEachLanGot(lans, {"B plugged in"}, port);

    const PeerLan &a = *lans.lans[0], &b = *lans.lans[1];
    lans.node.Ip("link set lanA down");
    client.Broadcast("A down", kPort);
    ExpectGot(b, {"A down"}, port);

    // No LAN left: routed as any datagram, which without a gateway fails.
    lans.node.Ip("addr flush dev lanB");
    ExpectSocketError(client, "nowhere", ENETUNREACH);

    lans.node.Ip("link set lanA up");
    lans.node.WaitInOperation("lanA");
    client.Broadcast("A back", kPort);
    ExpectGot(a, {"A back"}, port);
    ExpectSilence(b);
}

TEST(LanBroadcast, FailsOnlyWhenNoLanTookTheDatagram) {
    REQUIRE_ISOLATED_NETWORK();
    enum class Raised { Nothing, SocketError, TooBig, NotAllSent };
    const struct {
        const char* what;
        int refuseA, refuseB;  // 0: takes it
        Raised raised;
        const char* message;
    } cases[] = {
        {"A refuses", EPERM, 0, Raised::Nothing, ""},
        {"B refuses", 0, ENOBUFS, Raised::Nothing, ""},
        {"A cut it short", kShortCount, 0, Raised::Nothing, ""},
        // When every LAN refused, A's failure tells, as the first one tried.
        {"both refuse", EPERM, ENOBUFS, Raised::SocketError,
         "Socket Error # 1\nOperation not permitted"},
        {"A too big, B refuses", EMSGSIZE, EPERM, Raised::TooBig, "Package Size Too Big."},
        {"A cut it short, B too big", kShortCount, EMSGSIZE, Raised::NotAllSent,
         "Not all bytes sent."},
    };
    Lans lans(2);
    const unsigned indexA = lans.Index("lanA"), indexB = lans.Index("lanB");
    ASSERT_LT(indexA, indexB);
    testsupport::ScopedNamespace inNode(lans.node);
    indy::TIdUDPClient client(nullptr);
    client.Broadcast("first", kPort);
    std::uint16_t port = 0;
    ExpectEachLanGot(lans, {"first"}, port);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_refusals.clear();
        if (c.refuseA != 0) g_refusals[indexA] = c.refuseA;
        if (c.refuseB != 0) g_refusals[indexB] = c.refuseB;
        Raised raised = Raised::Nothing;
        std::string message;
        try {
            client.Broadcast(kCcm, kPort);
        } catch (const indy::EIdSocketError& e) {
            raised = Raised::SocketError;
            message = e.Message();
            EXPECT_EQ(e.LastError(), c.refuseA);
        } catch (const indy::EIdPackageSizeTooBig& e) {
            raised = Raised::TooBig;
            message = e.Message();
        } catch (const indy::EIdNotAllBytesSent& e) {
            raised = Raised::NotAllSent;
            message = e.Message();
        }
        g_refusals.clear();
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(message, c.message);
        // A failed broadcast stops before switching the option back.
        EXPECT_EQ(BroadcastOption(client) != 0, c.raised != Raised::Nothing);
        for (const auto& [lan, refused] : {std::pair{0, c.refuseA}, std::pair{1, c.refuseB}}) {
            SCOPED_TRACE("LAN " + std::to_string(lan));
            const auto datagram = lans.lans[lan]->receiver->Receive(refused ? 100ms : 500ms);
            EXPECT_EQ(datagram.has_value(), refused == 0);
            if (datagram) {
                EXPECT_EQ(datagram->bytes, kCcm);
                EXPECT_EQ(datagram->sourcePort, port);
            }
        }
        client.Broadcast("after", kPort);
        ExpectEachLanGot(lans, {"after"}, port);
    }
}

// Ends the test binary, loudly, when what it watches has not finished in
// time: a send that waits on a full queue never returns.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : thread_([this, limit, what = std::move(what)] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "still waiting after %llds: %s\n",
                               static_cast<long long>(limit.count()), what.c_str());
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// A LAN whose adapter stalls (a shaping queue that lets next to nothing
// through, as a hung driver or a stopped Wi-Fi queue would) fills the
// queue the kernel keeps for the sending socket; far more datagrams than it
// holds are sent here.
TEST(LanBroadcast, StalledLanCostsOnlyItsOwnCopies) {
    REQUIRE_ISOLATED_NETWORK();
    const struct {
        const char* stalled;
        const char* healthy;
        int healthyLan;
    } cases[] = {
        {"lanA", "lanB", 1},
        {"lanB", "lanA", 0},
    };
    constexpr int kSends = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stalled) + " stalled");
        Lans lans(2);
        testsupport::ScopedNamespace inNode(lans.node);
        indy::TIdUDPClient client(nullptr);
        client.Broadcast("first", kPort);
        std::uint16_t port = 0;
        ExpectEachLanGot(lans, {"first"}, port);

        lans.node.Tc(std::string("qdisc add dev ") + c.stalled +
                     " root tbf rate 100bit burst 1600 limit 10mb");
        const PeerLan& healthy = *lans.lans[c.healthyLan];
        Watchdog watchdog(std::chrono::seconds(120), "a broadcast with a stalled LAN");
        for (int n = 0; n < kSends; ++n) {
            SCOPED_TRACE(n);
            client.Broadcast(kCcm, kPort);
            const auto datagram = healthy.receiver->Receive();
            ASSERT_TRUE(datagram) << "the healthy LAN lost a datagram";
            EXPECT_EQ(datagram->bytes, kCcm);
            EXPECT_EQ(datagram->sourcePort, port);
        }
        // Alone, the stalled LAN's full queue is the broadcast's failure.
        lans.node.Ip(std::string("link set ") + c.healthy + " down");
        ExpectSocketError(client, kCcm, EAGAIN);
    }
}

// The node's second adapter is on the first one's LAN (a wired and a
// wireless adapter, a macvlan): both reach the same receivers.
TEST(LanBroadcast, OneCopyPerNetwork) {
    REQUIRE_ISOLATED_NETWORK();
    const struct {
        const char* what;
        std::vector<std::string> second;
        int copies;
        bool firstLosesItsLink = false;
    } cases[] = {
        {"second adapter on the first one's network", {"192.0.2.3/24"}, 1},
        {"second adapter also on a network of its own", {"192.0.2.3/24", "203.0.113.1/24"}, 2},
        {"second adapter on a network of another mask", {"192.0.2.3/25"}, 2},
        // Still up, its cable pulled.
        {"first adapter without its link", {"192.0.2.3/24"}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::NetNamespace node;
        testsupport::BridgedLan lan(node, {{"lanA", {"192.0.2.1/24"}}, {"lanA2", c.second}},
                                    "192.0.2.2/24");
        if (c.firstLosesItsLink) {
            lan.peer.Ip("link set port0 down");
            node.WaitInOperation("lanA", false);
        }
        testsupport::ScopedNamespace inNode(node);
        indy::TIdUDPClient client(nullptr);
        for (const char* text : {"one", "two"}) {
            client.Broadcast(text, kPort);
            for (int copy = 0; copy < c.copies; ++copy) {
                const auto datagram = lan.receiver->Receive();
                ASSERT_TRUE(datagram) << text << ": copy " << copy << " missing";
                EXPECT_EQ(datagram->bytes, text);
            }
            EXPECT_FALSE(lan.receiver->Receive(100ms)) << text << ": one copy too many";
        }
    }
}

// A VPN's tun made before the LAN adapter: a point-to-point link, no
// broadcast.
TEST(LanBroadcast, NothingOnAPointToPointLink) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::NetNamespace node;
    testsupport::TunDevice tun(node, "tun0", "10.8.0.1", "10.8.0.2");
    testsupport::PeerLan lan(node, "lanA", {"192.0.2.1/24"}, "192.0.2.2/24");
    testsupport::ScopedNamespace inNode(node);
    indy::TIdUDPClient client(nullptr);
    client.Broadcast(kCcm, kPort);
    std::uint16_t port = 0;
    ExpectGot(lan, {kCcm}, port);
    EXPECT_TRUE(tun.SentTo(kPort, 100ms).empty());
}

TEST(LanBroadcast, PointToPointLinkAloneIsLeftToTheRoutes) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::NetNamespace node;
    testsupport::TunDevice tun(node, "tun0", "10.8.0.1", "10.8.0.2");
    testsupport::ScopedNamespace inNode(node);
    indy::TIdUDPClient client(nullptr);
    ExpectSocketError(client, "no route", ENETUNREACH);
    node.Ip("route add default dev tun0");
    client.Broadcast(kCcm, kPort);
    EXPECT_EQ(tun.SentTo(kPort, 500ms), std::vector<std::string>{kCcm});
}

// The routes lead to a link that stalls: its queue fills, and the send
// that no longer fits fails at once.
TEST(LanBroadcast, RoutedSendNeverWaits) {
    REQUIRE_ISOLATED_NETWORK();
    testsupport::NetNamespace node;
    testsupport::TunDevice tun(node, "tun0", "10.8.0.1", "10.8.0.2");
    node.Ip("route add default dev tun0");
    node.Tc("qdisc add dev tun0 root tbf rate 100bit burst 1600 limit 10mb");
    testsupport::ScopedNamespace inNode(node);
    indy::TIdUDPClient client(nullptr);
    Watchdog watchdog(std::chrono::seconds(120), "a routed broadcast to a stalled link");
    int sent = 0;
    bool full = false;
    for (; sent < 2000 && !full; ++sent) {
        try {
            client.Broadcast(kCcm, kPort);
        } catch (const indy::EIdSocketError& e) {
            EXPECT_EQ(e.LastError(), EAGAIN);
            full = true;
        }
    }
    EXPECT_TRUE(full) << sent << " sends and the queue never filled";
}

TEST(LanBroadcast, ListThatCannotBeHadLeavesTheLastWholeOneStanding) {
    REQUIRE_ISOLATED_NETWORK();
    Lans lans(1);
    testsupport::ScopedNamespace inNode(lans.node);
    indy::TIdUDPClient client(nullptr);
    g_noListing = true;
    // None was ever had: the routes decide, and there is no gateway.
    ExpectSocketError(client, "never listed", ENETUNREACH);
    g_noListing = false;
    client.Broadcast("listed", kPort);
    std::uint16_t port = 0;
    ExpectEachLanGot(lans, {"listed"}, port);

    lans.AddB();
    g_noListing = true;
    client.Broadcast("B unknown", kPort);
    g_noListing = false;
    ExpectGot(*lans.lans[0], {"B unknown"}, port);
    ExpectSilence(*lans.lans[1]);
    // The change was told at the last send, yet the list is read again.
    client.Broadcast("B listed", kPort);
    ExpectEachLanGot(lans, {"B listed"}, port);
}

// Addresses come and go without pause beside many others (a host of
// containers and VPNs): the list then keeps changing while it is read.
TEST(LanBroadcast, EveryLanGetsEveryDatagramWhileAddressesChange) {
    REQUIRE_ISOLATED_NETWORK();
    Lans lans(2);
    // Down, so that it sends nothing; so many addresses come in several
    // parts, between which a change is seen.
    lans.node.Ip("link add storm0 type veth peer name storm1");
    testsupport::AddressStorm storm(lans.node, "storm0", 800);
    testsupport::ScopedNamespace inNode(lans.node);
    indy::TIdUDPClient client(nullptr);
    std::uint16_t port = 0;
    // From the first send on, before any listing was had whole.
    storm.Start();
    // A storm that the machine's load holds back is waited for, up to a
    // point.
    for (int n = 0; n < 300 || (n < 3000 && storm.Changes() < 3000); ++n) {
        SCOPED_TRACE(n);
        const std::string text = "tick " + std::to_string(n);
        client.Broadcast(text, kPort);
        for (const auto& lan : lans.lans) {
            const auto datagram = lan->receiver->Receive();
            ASSERT_TRUE(datagram) << "a LAN lost a datagram";
            EXPECT_EQ(datagram->bytes, text);
            if (port == 0) port = datagram->sourcePort;
            EXPECT_EQ(datagram->sourcePort, port);
        }
    }
    storm.Stop();
    // Read whole again once the storm is over.
    lans.lans.push_back(std::make_unique<PeerLan>(
        lans.node, "lanC", std::vector<std::string>{"203.0.113.1/24"}, "203.0.113.2/24"));
    client.Broadcast("after", kPort);
    ExpectEachLanGot(lans, {"after"}, port);
}

// The first LAN's adapter stalls with its queue full, then the LANs go:
// the routes are left, and they lead to a VPN.
TEST(LanBroadcast, StalledLanLeavesTheRoutedSendFree) {
    REQUIRE_ISOLATED_NETWORK();
    Lans lans(2);
    testsupport::TunDevice tun(lans.node, "tun0", "10.8.0.1", "10.8.0.2");
    lans.node.Ip("route add default dev tun0");
    testsupport::ScopedNamespace inNode(lans.node);
    indy::TIdUDPClient client(nullptr);
    client.Broadcast("first", kPort);
    std::uint16_t port = 0;
    ExpectEachLanGot(lans, {"first"}, port);

    lans.node.Tc("qdisc add dev lanA root tbf rate 100bit burst 1600 limit 10mb");
    // Far more than the stalled adapter's queue holds.
    for (int n = 0; n < 400; ++n) client.Broadcast(std::string(1400, 'x'), kPort);
    lans.node.Ip("addr flush dev lanA");
    lans.node.Ip("link del lanB");
    const std::vector<std::string> texts = {"one", "two", "three"};
    for (const std::string& text : texts) client.Broadcast(text, kPort);
    EXPECT_EQ(tun.SentTo(kPort, 500ms), texts);
}

// More LANs than descriptors left for them, with the limit only while
// the node sends: the tools that change the networks need theirs.
TEST(LanBroadcast, LansWithASocketKeepEveryDatagramWhenDescriptorsRunOut) {
    REQUIRE_ISOLATED_NETWORK();
    constexpr int kLans = 8;
    testsupport::NetNamespace node;
    std::vector<std::unique_ptr<PeerLan>> lans;
    for (int n = 0; n < kLans; ++n) {
        const std::string net = "10.0." + std::to_string(n) + ".";
        lans.push_back(std::make_unique<PeerLan>(
            node, "lan" + std::to_string(n), std::vector<std::string>{net + "1/24"}, net + "2/24"));
    }
    testsupport::ScopedNamespace inNode(node);
    indy::TIdUDPClient client(nullptr);
    const int limit = LowestFreeDescriptor() + kLans;
    const auto send = [&](const std::string& text) {
        ScopedDescriptorLimit limited(limit);
        client.Broadcast(text, kPort);
    };
    std::uint16_t port = 0;
    const auto expectEachGot = [&](const std::vector<int>& which, const std::string& text) {
        for (const int n : which) {
            SCOPED_TRACE("LAN " + std::to_string(n));
            const auto datagram = lans[n]->receiver->Receive();
            ASSERT_TRUE(datagram) << text << " lost";
            EXPECT_EQ(datagram->bytes, text);
            EXPECT_EQ(datagram->sourcePort, port);
        }
    };

    send("first");
    std::vector<int> served, unserved;
    for (int n = 0; n < kLans; ++n) {
        const auto datagram = lans[n]->receiver->Receive();
        (datagram ? served : unserved).push_back(n);
        if (!datagram) continue;
        EXPECT_EQ(datagram->bytes, "first");
        port = datagram->sourcePort;
    }
    ASSERT_FALSE(served.empty());
    ASSERT_FALSE(unserved.empty()) << "the limit left room for every LAN";

    node.Ip("addr add 10.0.0.9/24 dev lan0");
    for (int tick = 0; tick < 20; ++tick) {
        const std::string text = "tick " + std::to_string(tick);
        send(text);
        expectEachGot(served, text);
    }

    // Fewer LANs left than had a socket: there is room for all again. What a
    // LAN got too late to count as served is not taken for what comes next.
    for (const int n : unserved) lans[n]->receiver->Pending();
    for (const int n : served) node.Ip("link del lan" + std::to_string(n));
    while (unserved.size() > served.size()) {
        node.Ip("link del lan" + std::to_string(unserved.back()));
        unserved.pop_back();
    }
    for (int tick = 0; tick < 20; ++tick) {
        const std::string text = "after " + std::to_string(tick);
        send(text);
        expectEachGot(unserved, text);
    }
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(LanBroadcast, NoSocketOutlivesItsAdapter) {
    REQUIRE_ISOLATED_NETWORK();
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed and made again" : "down and up again");
        Lans lans(2);
        testsupport::ScopedNamespace inNode(lans.node);
        indy::TIdUDPClient client(nullptr);
        const auto expectGot = [](const PeerLan& lan, const std::string& text) {
            const auto datagram = lan.receiver->Receive();
            ASSERT_TRUE(datagram) << text << " lost";
            EXPECT_EQ(datagram->bytes, text);
        };
        int open = 0;
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(round);
            const std::string gone = "B gone " + std::to_string(round);
            const std::string back = "B back " + std::to_string(round);
            if (removed) {
                lans.node.Ip("link del lanB");
            } else {
                lans.node.Ip("link set lanB down");
            }
            client.Broadcast(gone, kPort);
            expectGot(*lans.lans[0], gone);
            if (removed) {
                testsupport::AddVeth({lans.node, "lanB", {"198.51.100.1/24"}},
                                     {lans.lans[1]->peer, "peer0", {"198.51.100.2/24"}});
            } else {
                lans.node.Ip("link set lanB up");
                lans.node.WaitInOperation("lanB");
            }
            client.Broadcast(back, kPort);
            for (const auto& lan : lans.lans) expectGot(*lan, back);
            if (round == 0) open = OpenDescriptors();
            EXPECT_EQ(OpenDescriptors(), open);
        }
    }
}

// Nothing the node is sent is kept for it: by a peer, to its address, to
// its LAN, to all; a monitor on the node's own PC still hears the node.
TEST(LanBroadcast, NothingSentToTheNodeStaysQueued) {
    REQUIRE_ISOLATED_NETWORK();
    constexpr std::uint16_t kMarkerPort = 16521;
    Lans lans(2);
    // So that its hosts can send to all.
    lans.lans[0]->peer.Ip("route add default dev peer0");
    testsupport::ScopedNamespace inNode(lans.node);
    testsupport::UdpReceiver monitor(kPort), marker(kMarkerPort);
    indy::TIdUDPClient client(nullptr);
    client.Broadcast(kCcm, kPort);
    std::uint16_t port = 0;
    ExpectEachLanGot(lans, {kCcm}, port);
    // The system loops each LAN's copy back.
    for (int copy = 0; copy < 2; ++copy) {
        const auto datagram = monitor.Receive();
        ASSERT_TRUE(datagram) << "copy " << copy << " missing";
        EXPECT_EQ(datagram->bytes, kCcm);
    }
    EXPECT_FALSE(monitor.Receive(100ms));

    {
        testsupport::ScopedNamespace inPeer(lans.lans[0]->peer);
        // On one processor the marker comes in after all that was sent
        // before it.
        cpu_set_t saved, one;
        sched_getaffinity(0, sizeof saved, &saved);
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const auto sendTo = [&](const char* address, std::uint16_t to) {
            sockaddr_in destination{};
            destination.sin_family = AF_INET;
            destination.sin_port = htons(to);
            inet_pton(AF_INET, address, &destination.sin_addr);
            EXPECT_EQ(sendto(fd, kCcm.data(), kCcm.size(), 0,
                             reinterpret_cast<const sockaddr*>(&destination), sizeof destination),
                      static_cast<ssize_t>(kCcm.size()))
                << address;
        };
        for (int n = 0; n < 50; ++n)
            for (const char* address : {"192.0.2.1", "192.0.2.255", "255.255.255.255"})
                sendTo(address, port);
        sendTo("192.0.2.1", kMarkerPort);
        close(fd);
        sched_setaffinity(0, sizeof saved, &saved);
    }
    ASSERT_TRUE(marker.Receive(5000ms));

    // local address, remote, state, transmit:receive queue, ...
    std::ifstream table("/proc/thread-self/net/udp");
    std::string line;
    std::getline(table, line);
    int sockets = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (std::stoul(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
        ++sockets;
        EXPECT_EQ(queues.substr(queues.find(':') + 1), "00000000") << line;
    }
    EXPECT_EQ(sockets, 3) << "the component's socket and one per LAN";
}

}  // namespace
