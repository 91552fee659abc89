/*
 * These tests cover TIdUDPClient broadcasts. SetUp runs REQUIRE_ISOLATED_NETWORK before opening a
 * UdpReceiver on kPort. Each test broadcasts through the fixture's client, takes what arrived with
 * ReceiveOne and compares the bytes and the source port. It also checks the broadcast option
 * afterwards through BroadcastOption, and the errors raised when there is no route, the datagram
 * is oversized or no descriptor is left. Pending confirms that nothing beyond the expected
 * datagrams arrived.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>

#include "broadcast_option.h"
#include "indy/IdUDPClient.h"
#include "netns.h"
#include "no_descriptors.h"

namespace {

using namespace std::string_literals;

// The receiver listens on this port, and every broadcast names it.
constexpr std::uint16_t kPort = 16520;

// This is the same 147-byte text that the message-building test expects, checked again below.
const std::string kCcmExample =
    R"(<?xml version="1.0"?><UECS ver="1.00-E10"><DATA type="InAirTemp" room="1" region="1" )"
    R"(order="1" priority="29">14.9</DATA><IP>192.168.1.1</IP></UECS>)";

class UdpClientTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_ISOLATED_NETWORK();
        // The receiver is made only after the isolation check, which is why it is held in an
        // optional.
        receiver.emplace(kPort);
    }

    // The one datagram that the last send put on the wire.
    testsupport::Datagram ReceiveOne() {
        auto datagram = receiver->Receive();
        // When nothing arrives, the failure is recorded and an empty datagram is returned, so the
        // caller's comparisons fail instead of the test stopping.
        if (!datagram) {
            ADD_FAILURE() << "nothing arrived";
            return {};
        }
        return *datagram;
    }

    std::optional<testsupport::UdpReceiver> receiver;
    // The client has no owner here; OwnerClosesTheSocket makes one that has.
    indy::TIdUDPClient client{nullptr};
};

TEST_F(UdpClientTest, DatagramHoldsExactlyTheBytesOfTheText) {
    client.Port = 1;  // the design port is never used: the broadcast names its own
    // The s literals keep the embedded zero. The datagram must carry exactly these bytes, length
    // included, and the empty text a zero-length datagram.
    const std::string cases[] = {
        kCcmExample,
        "<DATA type=\"\x82\xa0&<\">\xff\xfe"s + "\0"s + "after the zero\x80"s,
        ""s,
    };
    ASSERT_EQ(kCcmExample.size(), 147u);
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        client.Broadcast(text, kPort);
        EXPECT_EQ(ReceiveOne().bytes, text);
    }
    EXPECT_EQ(receiver->Pending(), 0);
}

TEST_F(UdpClientTest, OneSourcePortAndOptionOffBetweenBroadcasts) {
    // No socket exists before the first broadcast.
    EXPECT_EQ(client.SocketHandle(), -1);
    std::uint16_t firstPort = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        client.Broadcast(kCcmExample, kPort);
        const auto datagram = ReceiveOne();
        if (i == 0) firstPort = datagram.sourcePort;
        EXPECT_NE(datagram.sourcePort, 0);
        EXPECT_EQ(datagram.sourcePort, firstPort);
        // With BroadcastEnabled left unset, the option is switched off again after every
        // broadcast, while the socket and its source port stay the same.
        EXPECT_EQ(BroadcastOption(client), 0);
    }
}

TEST_F(UdpClientTest, OptionReturnsToBroadcastEnabled) {
    client.BroadcastEnabled = true;
    client.Broadcast(kCcmExample, kPort);
    EXPECT_EQ(ReceiveOne().bytes, kCcmExample);
    // With BroadcastEnabled set, the option stays on after the send.
    EXPECT_NE(BroadcastOption(client), 0);
}

TEST_F(UdpClientTest, FailedSendRaisesSocketErrorAndTheNextOneGoesOut) {
    client.Broadcast("before", kPort);
    const std::uint16_t port = ReceiveOne().sourcePort;
    {
        testsupport::ScopedNoRoute noRoute;
        try {
            client.Broadcast("lost", kPort);
            FAIL() << "the broadcast did not raise";
        } catch (const indy::EIdSocketError& e) {
            EXPECT_EQ(e.LastError(), ENETUNREACH);
            EXPECT_EQ(e.Message(),
                      "Socket Error # " + std::to_string(ENETUNREACH) + "\nNetwork is unreachable");
        }
        // The failed send stopped before switching the option back.
        EXPECT_NE(BroadcastOption(client), 0);
    }
    // The same source port shows that the socket survived the failure, and the next send turns the
    // option off again.
    client.Broadcast("after", kPort);
    const auto datagram = ReceiveOne();
    EXPECT_EQ(datagram.bytes, "after");
    EXPECT_EQ(datagram.sourcePort, port);
    EXPECT_EQ(BroadcastOption(client), 0);
    EXPECT_EQ(receiver->Pending(), 0);
}

TEST_F(UdpClientTest, LargestDatagramGoesOutAndOneByteMoreIsTooBig) {
    // 65507 is 65535 less a 20-byte IPv4 header and an 8-byte UDP header.
    const std::string largest(65507, 'x');
    client.Broadcast(largest, kPort);
    EXPECT_EQ(ReceiveOne().bytes, largest);

    // The oversized send raises before anything reaches the wire, and the next broadcast still
    // goes out.
    EXPECT_THROW(client.Broadcast(largest + "y", kPort), indy::EIdPackageSizeTooBig);
    EXPECT_EQ(receiver->Pending(), 0);

    client.Broadcast(kCcmExample, kPort);
    EXPECT_EQ(ReceiveOne().bytes, kCcmExample);
}

TEST_F(UdpClientTest, SocketThatCannotBeMadeIsTriedAgainNextTime) {
    ASSERT_EQ(client.SocketHandle(), -1);
    std::exception_ptr error;
    {
        // Nothing but the broadcast runs here: not even the sanitizers' own
        // checks get a descriptor.
        ScopedNoDescriptors noDescriptors;
        // The error is only stored here and examined once the scope has put the old limit back.
        try {
            client.Broadcast(kCcmExample, kPort);
        } catch (...) {
            error = std::current_exception();
        }
    }
    ASSERT_TRUE(error) << "the broadcast did not raise";
    try {
        std::rethrow_exception(error);
    } catch (const indy::EIdInvalidSocket& e) {
        EXPECT_EQ(e.Message(), "Cannot allocate socket.");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "raised " << e.what();
    }
    // The handle stays -1, so the next broadcast makes the socket afresh and succeeds.
    EXPECT_EQ(client.SocketHandle(), -1);
    client.Broadcast(kCcmExample, kPort);
    EXPECT_EQ(ReceiveOne().bytes, kCcmExample);
}

TEST_F(UdpClientTest, OwnerClosesTheSocket) {
    auto* owner = new vcl::TComponent(nullptr);
    auto* owned = new indy::TIdUDPClient(owner);
    owned->Broadcast(kCcmExample, kPort);
    const int fd = owned->SocketHandle();
    ASSERT_GE(fd, 0);
    // Deleting the owner must close the owned client's socket. errno is cleared first, so a stale
    // EBADF cannot pass the check.
    delete owner;
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(UdpClientProperties, DesignValues) {
    indy::TIdUDPClient client(nullptr);
    vcl::TPropValue port;
    port.integer = 16520;
    vcl::TPropValue yes;
    yes.kind = vcl::TPropValue::Kind::Identifier;
    yes.text = "True";

    // Properties are set by name: Port takes the integer and BroadcastEnabled takes the identifier
    // "True". An unknown name such as Host returns false.
    EXPECT_TRUE(client.SetProperty("Port", port));
    EXPECT_TRUE(client.SetProperty("BroadcastEnabled", yes));
    EXPECT_EQ(client.Port, 16520);
    EXPECT_TRUE(client.BroadcastEnabled);
    EXPECT_FALSE(client.SetProperty("Host", yes));
}

}  // namespace
