// The broadcast on the networks as an operator's PC has them: LANs of their
// own without a gateway, several at once, a default route on one of them.
#include <dlfcn.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

}  // namespace

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    using Call = ssize_t (*)(int, const msghdr*, int);
    static const Call real = [] {
        Call call = nullptr;
        void* symbol = dlsym(RTLD_NEXT, "sendmsg");
        std::memcpy(&call, &symbol, sizeof call);
        return call;
    }();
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
        // The first LAN's copies leave by the socket the first send made.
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
    } cases[] = {
        {"second adapter on the first one's network", {"192.0.2.3/24"}, 1},
        {"second adapter also on a network of its own", {"192.0.2.3/24", "203.0.113.1/24"}, 2},
        {"second adapter on a network of another mask", {"192.0.2.3/25"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::NetNamespace node;
        testsupport::BridgedLan lan(node, {{"lanA", {"192.0.2.1/24"}}, {"lanA2", c.second}},
                                    "192.0.2.2/24");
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

TEST_F(LanPluggedIn, ListThatCouldNotBeReadIsReadAgainAtTheNextSend) {
    {
        // The change is told, but the list cannot be read: the routes
        // decide, and there is no gateway.
        ScopedNoDescriptors noDescriptors;
        ExpectSocketError(client, "unlisted", ENETUNREACH);
    }
    // Nothing has changed since, yet both LANs are found.
    client.Broadcast("listed", kPort);
    ExpectEachLanGot(lans, {"listed"}, port);
}

}  // namespace
