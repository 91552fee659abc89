// The interface listing read from replies made here byte by byte, as no
// kernel would send them. Each datagram is handed over in a heap block of
// exactly its size, so that a read past its end is an error of the
// sanitizer build.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sockets/hostlookup.h"
#include "sockets/interfaces.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The port id that ScriptedChannel reports as its own. Render stamps it into every message header
// unless a Message sets portId, and the foreign-port case uses kPortId + 1.
constexpr std::uint32_t kPortId = 4711;
// These are the flags of link 2 in kLinks. The expected listing prints them in decimal because
// each entry's flags come from its link, not from its address message.
constexpr unsigned kLanFlags = IFF_UP | IFF_RUNNING | IFF_BROADCAST;

// Grown by hand: GCC 12 at -O3 takes the library's inserts for overflows.
void Put(Bytes& bytes, const void* data, std::size_t size) {
    // Empty input changes nothing and never reaches memcpy, whose source could then be the data()
    // of an empty vector.
    if (size == 0) return;
    // The vector is grown first and then filled from its old end, so earlier bytes keep their
    // places.
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    std::memcpy(bytes.data() + at, data, size);
}

void Put(Bytes& bytes, const Bytes& more) { Put(bytes, more.data(), more.size()); }

template <typename T>
void Append(Bytes& bytes, const T& value) {
    Put(bytes, &value, sizeof value);
}

// Zero bytes are added up to the next multiple of four, the alignment of netlink messages and
// attributes. For example, 22 becomes 24 and 24 stays 24.
void Pad(Bytes& bytes) { bytes.resize((bytes.size() + 3) & ~std::size_t{3}); }

// rta_len is RTA_LENGTH (4 plus the payload size) plus lengthChange, which lets a case claim a
// wrong length. An address gives 8, with +8 it claims 16 and with -6 it claims 2, below the 4-byte
// header. The payload itself is not padded here.
Bytes Attribute(unsigned short type, const Bytes& payload, int lengthChange = 0) {
    Bytes bytes;
    Append(bytes,
           rtattr{static_cast<unsigned short>(RTA_LENGTH(payload.size()) + lengthChange), type});
    Put(bytes, payload);
    return bytes;
}

// The four bytes of the IPv4 address are in network order, as inet_pton leaves them in s_addr.
Bytes Address(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    Bytes bytes;
    Append(bytes, address.s_addr);
    return bytes;
}

// The result is the text plus its terminating zero, so "a" gives 2 bytes and a label attribute of
// 6.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end() + 1); }

// One message of a reply, its header filled in when the answered request
// is known.
struct Message {
    Message(std::uint16_t type, Bytes payload) : type(type), payload(std::move(payload)) {}
    std::uint16_t type;
    Bytes payload;
    // This is added to the computed nlmsg_len, so a negative value makes a message shorter than
    // its bytes.
    int lengthChange = 0;  // to nlmsg_len
    // This is added to the sequence number of the request being answered; plus or minus one
    // imitates another request's reply.
    int sequenceChange = 0;
    // When unset, Render uses kPortId, the channel's own.
    std::optional<std::uint32_t> portId;
    // Every message is marked as part of a multipart dump; the interrupted-dump cases add
    // NLM_F_DUMP_INTR on top.
    std::uint16_t flags = NLM_F_MULTI;
};

// A link entry is just an ifinfomsg with no attributes; only its index and flags matter to the
// listing.
Message Link(int index, unsigned flags) {
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    link.ifi_index = index;
    link.ifi_flags = flags;
    Message message{RTM_NEWLINK, {}};
    Append(message.payload, link);
    return message;
}

// Padding comes before each attribute rather than after, so every attribute starts on the
// four-byte grid while the last one may end off it. The prefix is cast to a byte, so 33 reaches
// the reader unchanged.
Message Addr(int index, unsigned prefixLength, const std::vector<Bytes>& attributes) {
    ifaddrmsg entry{};
    entry.ifa_family = AF_INET;
    entry.ifa_prefixlen = static_cast<unsigned char>(prefixLength);
    entry.ifa_index = static_cast<unsigned>(index);
    Message message{RTM_NEWADDR, {}};
    Append(message.payload, entry);
    for (const Bytes& attribute : attributes) {
        Pad(message.payload);
        Put(message.payload, attribute);
    }
    return message;
}

// The end of a dump carries a 4-byte int payload of zero.
Message Done() {
    Message message{NLMSG_DONE, {}};
    Append(message.payload, 0);
    return message;
}

struct Datagram {
    // sender becomes nl_pid of the reported source, and 0 stands for the kernel. keep, when set,
    // cuts the rendered bytes to that length.
    Datagram(std::vector<Message> messages, std::uint32_t sender = 0,
             std::optional<std::size_t> keep = std::nullopt)
        : messages(std::move(messages)), sender(sender), keep(keep) {}
    std::vector<Message> messages;
    std::uint32_t sender = 0;
    std::optional<std::size_t> keep;  // of the bytes, when cut short
};

// Answers the n-th request with the n-th list of datagrams; nothing more
// after them, as a reply that never came.
class ScriptedChannel final : public sockets::RouteChannel {
public:
    explicit ScriptedChannel(std::vector<std::vector<Datagram>> script)
        : script_(std::move(script)) {}

    std::uint32_t PortId() const override { return kPortId; }

    // Only nlmsg_seq is taken from the request, so replies can echo or shift it. Datagrams still
    // unread from an earlier request are dropped. A request past the end of the script fails and
    // leaves nothing to receive.
    bool Send(std::span<const unsigned char> request) override {
        nlmsghdr header;
        if (request.size() < sizeof header) return false;
        std::memcpy(&header, request.data(), sizeof header);
        pending_.clear();
        if (requests_ >= script_.size()) return false;
        for (const Datagram& datagram : script_[requests_])
            pending_.push_back(Render(datagram, header.nlmsg_seq));
        ++requests_;
        return true;
    }

    // Only requests answered from the script are counted; a short request or one past the script
    // is not.
    std::size_t Requests() const { return requests_; }

    // With nothing pending, nullopt is returned, which reads as a reply that never came. Each
    // datagram is copied into a fresh heap block of exactly its size, and reassigning current_
    // frees the previous one. The returned span therefore holds only until the next Receive.
    std::optional<std::span<const unsigned char>> Receive(sockaddr_nl& sender) override {
        if (pending_.empty()) return std::nullopt;
        const auto& [from, bytes] = pending_.front();
        sender = {};
        sender.nl_family = AF_NETLINK;
        sender.nl_pid = from;
        current_ = std::make_unique<unsigned char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), current_.get());
        const std::size_t size = bytes.size();
        pending_.pop_front();
        return std::span<const unsigned char>(current_.get(), size);
    }

private:
    // Each message is padded to the grid before its header, so an unpadded message is followed by
    // zero bytes while the datagram's own end stays unpadded. nlmsg_len is NLMSG_HDRLEN (16) plus
    // payload plus lengthChange. keep cuts after rendering: keep 10, for example, leaves less than
    // one header.
    static std::pair<std::uint32_t, Bytes> Render(const Datagram& datagram,
                                                  std::uint32_t sequence) {
        Bytes bytes;
        for (const Message& message : datagram.messages) {
            Pad(bytes);
            nlmsghdr header{};
            header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + message.payload.size()) +
                               static_cast<std::uint32_t>(message.lengthChange);
            header.nlmsg_type = message.type;
            header.nlmsg_flags = message.flags;
            header.nlmsg_seq = sequence + static_cast<std::uint32_t>(message.sequenceChange);
            header.nlmsg_pid = message.portId.value_or(kPortId);
            Append(bytes, header);
            Put(bytes, message.payload);
        }
        if (datagram.keep) bytes.resize(*datagram.keep);
        return {datagram.sender, bytes};
    }

    std::vector<std::vector<Datagram>> script_;
    std::size_t requests_ = 0;
    std::deque<std::pair<std::uint32_t, Bytes>> pending_;
    std::unique_ptr<unsigned char[]> current_;
};

// One datagram answers the link request: index 2 is up, running and broadcast, index 3 is only up,
// and then the dump ends.
const std::vector<Datagram> kLinks = {{{Link(2, kLanFlags), Link(3, IFF_UP), Done()}}};

// An address entry on link 2 with a /24 prefix whose address and local attributes agree, followed
// by a label.
Message LanAddress() {
    return Addr(2, 24,
                {Attribute(IFA_ADDRESS, Address("192.0.2.1")),
                 Attribute(IFA_LOCAL, Address("192.0.2.1")), Attribute(IFA_LABEL, Text("lanA"))});
}

using Listing = std::vector<std::string>;

// As the cases build them, the first reply answers the link request and the second the address
// request. A failed listing becomes the single line "failed", so success and failure compare in
// one vector.
Listing Read(std::vector<std::vector<Datagram>> script) {
    ScriptedChannel channel(std::move(script));
    const auto listed = sockets::InterfaceAddresses(channel);
    if (!listed) return {"failed"};
    Listing lines;
    for (const sockets::InterfaceAddress& entry : *listed)
        lines.push_back(std::to_string(entry.index) + " " + std::to_string(entry.flags) + " " +
                        sockets::AddressToText(entry.address) + "/" +
                        std::to_string(entry.prefixLength));
    return lines;
}

// The index and flags come from link 2 in kLinks, and the address and prefix from LanAddress.
const Listing kLan = {"2 " + std::to_string(kLanFlags) + " 192.0.2.1/24"};
const Listing kFailed = {"failed"};

TEST(RouteReply, WellFormedRepliesList) {
    const Message lastLabel =
        Addr(2, 24, {Attribute(IFA_LOCAL, Address("192.0.2.1")), Attribute(IFA_LABEL, Text("a"))});
    // The length is 16 header bytes plus the payload: an 8-byte ifaddrmsg, an 8-byte local
    // attribute and a 6-byte label, 38 in all. 38 % 4 is 2, and the assert keeps that case truly
    // off the grid.
    const std::size_t unpadded = NLMSG_HDRLEN + lastLabel.payload.size();
    ASSERT_NE(unpadded % 4, 0u);
    // Under "an entry of another family", 8 zero bytes make an ifaddrmsg of family 0. That entry
    // is passed over, giving an empty listing rather than a failure.
    const struct {
        const char* what;
        std::vector<Datagram> addresses;
        Listing listing;
    } cases[] = {
        {"all in one datagram", {{{LanAddress(), Done()}}}, kLan},
        {"the end in a datagram of its own", {{{LanAddress()}}, {{Done()}}}, kLan},
        {"the far end's address before the own one of a point-to-point link",
         {{{Addr(3, 32,
                 {Attribute(IFA_ADDRESS, Address("10.8.0.2")),
                  Attribute(IFA_LOCAL, Address("10.8.0.1"))}),
            Done()}}},
         {"3 " + std::to_string(IFF_UP) + " 10.8.0.1/32"}},
        // The last attribute (the label "a", 6 bytes) and the message end
        // off the four-byte grid, and so does the datagram.
        {"the datagram ends unpadded after a message",
         {{{lastLabel}, 0, unpadded}, {{Done()}}},
         kLan},
        {"a message's length off the grid, another after it", {{{lastLabel, Done()}}}, kLan},
        {"an entry of another family", {{{Message{RTM_NEWADDR, Bytes(8, 0)}, Done()}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case answers the link request with kLinks and varies only the address reply.
        EXPECT_EQ(Read({kLinks, c.addresses}), c.listing);
    }
}

TEST(RouteReply, MalformedOrForeignRepliesFailTheListing) {
    Message longer = LanAddress();
    // This message claims 4 bytes more than the datagram holds.
    longer.lengthChange = 4;
    Message belowHeader = LanAddress();
    // Here nlmsg_len becomes 16 + payload - payload - 1 = 15, one byte below the header.
    belowHeader.lengthChange = -static_cast<int>(belowHeader.payload.size()) - 1;
    Message laterSequence = LanAddress();
    // A sequence one above or one below the request's sequence must both be rejected.
    laterSequence.sequenceChange = 1;
    Message earlierSequence = LanAddress();
    earlierSequence.sequenceChange = -1;
    Message otherPort = LanAddress();
    otherPort.portId = kPortId + 1;
    // An NLMSG_ERROR with a zeroed nlmsgerr payload arrives where the dump is expected.
    Message error{NLMSG_ERROR, Bytes(sizeof(nlmsgerr), 0)};
    // whole is 16 + 33 = 49. Cutting at whole - 3 ends the datagram inside the label attribute,
    // while keep 10 ends it inside the 16-byte header.
    const std::size_t whole = NLMSG_HDRLEN + LanAddress().payload.size();
    const Bytes local = Address("192.0.2.1");
    // A link datagram cut at 20 ends inside the first ifinfomsg. The 4-byte entry is shorter than
    // an 8-byte ifaddrmsg, prefix 33 exceeds an IPv4 address, and senders 1 and 4242 are not the
    // kernel's 0.
    const struct {
        const char* what;
        std::vector<Datagram> links, addresses;
    } cases[] = {
        {"a datagram cut inside a header", kLinks, {{{LanAddress()}, 0, 10}}},
        {"a datagram cut inside a message", kLinks, {{{LanAddress()}, 0, whole - 3}}},
        {"a message longer than the datagram", kLinks, {{{longer, Done()}}}},
        {"a message shorter than its header", kLinks, {{{belowHeader, Done()}}}},
        {"an entry shorter than its fixed part",
         kLinks,
         {{{Message{RTM_NEWADDR, Bytes(4, 0)}, Done()}}}},
        {"an attribute longer than its message",
         kLinks,
         {{{Addr(2, 24, {Attribute(IFA_LOCAL, local, 8)}), Done()}}}},
        {"an attribute shorter than its header",
         kLinks,
         {{{Addr(2, 24, {Attribute(IFA_LOCAL, local, -6)}), Done()}}}},
        {"a prefix longer than an address",
         kLinks,
         {{{Addr(2, 33, {Attribute(IFA_LOCAL, local)}), Done()}}}},
        {"a sender other than the kernel", kLinks, {{{LanAddress(), Done()}, 4242}}},
        {"a later request's sequence", kLinks, {{{laterSequence, Done()}}}},
        {"an earlier request's sequence", kLinks, {{{earlierSequence, Done()}}}},
        {"another socket's port id", kLinks, {{{otherPort, Done()}}}},
        {"an error in place of the dump", kLinks, {{{error}}}},
        {"no end", kLinks, {{{LanAddress()}}}},
        {"an empty datagram", kLinks, {{{}, 0, 0}}},
        {"the link dump malformed", {{{Link(2, kLanFlags), Done()}, 0, 20}}, {}},
        {"the link dump from another sender", {{{Link(2, kLanFlags), Done()}, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A single bad link or address reply must fail the whole listing.
        EXPECT_EQ(Read({c.links, c.addresses}), kFailed);
    }
}

// The kernel marks a dump that a change came between its parts; the list
// is then asked for again, both tables.
TEST(RouteReply, ListingChangedWhileReadIsReadAgain) {
    const auto changed = [](Message message) {
        // This flag marks a dump that the kernel saw change while it was being read.
        message.flags |= NLM_F_DUMP_INTR;
        return message;
    };
    const std::vector<Datagram> addresses = {{{LanAddress(), Done()}}};
    // The mark sits on a later datagram, so the reader has to look at every message, not only the
    // first.
    const std::vector<Datagram> changedAddresses = {{{LanAddress()}},
                                                    {{changed(LanAddress()), Done()}}};
    // Only the end message is marked here, and that alone must cause the listing to be read again.
    const std::vector<Datagram> changedEnd = {{{LanAddress(), changed(Done())}}};
    const std::vector<Datagram> changedLinks = {{{changed(Link(2, kLanFlags)), Done()}}};
    // 20 rounds of link and interrupted-address replies, 40 answers in all, far more than the 10
    // requests allowed. The reader therefore gives up before the script runs out.
    std::vector<std::vector<Datagram>> ever;
    for (int n = 0; n < 20; ++n) {
        ever.push_back(kLinks);
        ever.push_back(changedEnd);
    }
    const struct {
        const char* what;
        std::vector<std::vector<Datagram>> script;
        Listing listing;
    } cases[] = {
        {"the addresses changed, then whole", {kLinks, changedAddresses, kLinks, addresses}, kLan},
        {"only the end marked", {kLinks, changedEnd, kLinks, addresses}, kLan},
        {"the links changed, then whole", {changedLinks, addresses, kLinks, addresses}, kLan},
        {"changed twice, then whole",
         {kLinks, changedAddresses, changedLinks, addresses, kLinks, addresses},
         kLan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.script), c.listing);
    }
    // Changing at every reading, it is asked a few times only; what the last
    // reading gave is all there is.
    ScriptedChannel channel(ever);
    // ReadListing hands back the last reading together with whether it was whole, while
    // InterfaceAddresses refuses a listing that never came out whole.
    const auto listing = sockets::ReadListing(channel);
    EXPECT_LE(channel.Requests(), 10u);
    ASSERT_TRUE(listing);
    EXPECT_FALSE(listing->whole);
    ASSERT_EQ(listing->addresses.size(), 1u);
    EXPECT_EQ(sockets::AddressToText(listing->addresses[0].address), "192.0.2.1");
    ScriptedChannel again(ever);
    // A fresh channel is needed because the first one has used up part of the script.
    EXPECT_FALSE(sockets::InterfaceAddresses(again));
}

}  // namespace
