#include "sockets/interfaces.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace sockets {
namespace {

using Bytes = std::span<const unsigned char>;

// Copied out rather than cast in place: the bytes need not be aligned, and
// every caller has checked that they are there.
template <typename T>
T Load(Bytes bytes) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// What one datagram of a dump's answer meant for the dump.
enum class Answer { More, Done, Interrupted, Failed };

// Of two dumps' answers, what they give together.
Answer Both(Answer a, Answer b) {
    if (a == Answer::Failed || b == Answer::Failed) return Answer::Failed;
    return a == Answer::Done ? b : a;
}

// Every length in the answer is held against the bytes that really came, so
// that no reply, however made, is read past its end; the padding after the
// last message or attribute may be missing.
// `changed` is set when the kernel saw the table change under the dump, so
// that what came may miss entries or hold gone ones; it is read on to its
// end all the same.
template <typename Take>
Answer Walk(Bytes datagram, const sockaddr_nl& sender, std::uint32_t portId, std::uint32_t sequence,
            std::uint16_t reply, std::size_t bodySize, bool& changed, Take take) {
    if (sender.nl_family != AF_NETLINK || sender.nl_pid != 0 || datagram.empty())
        return Answer::Failed;
    while (!datagram.empty()) {
        if (datagram.size() < NLMSG_HDRLEN) return Answer::Failed;
        const auto header = Load<nlmsghdr>(datagram);
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > datagram.size())
            return Answer::Failed;
        if (header.nlmsg_seq != sequence || header.nlmsg_pid != portId) return Answer::Failed;
        if ((header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) changed = true;
        if (header.nlmsg_type == NLMSG_DONE) return Answer::Done;
        if (header.nlmsg_type == NLMSG_ERROR) return Answer::Failed;
        if (header.nlmsg_type == reply) {
            const Bytes payload = datagram.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
            if (payload.size() < bodySize || !take(payload)) return Answer::Failed;
        }
        datagram =
            datagram.subspan(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size()));
    }
    return Answer::More;
}

// Hands each attribute's type and payload to `take`; false when one does not
// fit the bytes.
template <typename Take>
bool ForEachAttribute(Bytes bytes, Take take) {
    while (!bytes.empty()) {
        if (bytes.size() < sizeof(rtattr)) return false;
        const auto attribute = Load<rtattr>(bytes);
        if (attribute.rta_len < RTA_LENGTH(0) || attribute.rta_len > bytes.size()) return false;
        take(attribute.rta_type, bytes.subspan(RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0)));
        bytes = bytes.subspan(std::min<std::size_t>(RTA_ALIGN(attribute.rta_len), bytes.size()));
    }
    return true;
}

// Every request its own sequence, so that no answer to an earlier one
// passes for it.
std::atomic<std::uint32_t> g_sequence{0};

// Dumps one table and hands each of its entries (`reply` messages, at least
// a Body long) to `take`: Done when the dump was had whole, Interrupted when
// it was had to its end but changed under it.
template <typename Body, typename Take>
Answer Dump(RouteChannel& channel, std::uint16_t request, std::uint16_t reply, std::uint8_t family,
            Take take) {
    struct {
        nlmsghdr header;
        Body body;
    } message{};
    const std::uint32_t sequence = ++g_sequence;
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = request;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    // ifinfomsg and ifaddrmsg both begin with the family.
    std::memcpy(&message.body, &family, sizeof family);
    unsigned char bytes[sizeof message];
    std::memcpy(bytes, &message, sizeof message);
    if (!channel.Send(bytes)) return Answer::Failed;
    bool changed = false;
    while (true) {
        sockaddr_nl sender{};
        const auto datagram = channel.Receive(sender);
        if (!datagram) return Answer::Failed;
        const Answer answer =
            Walk(*datagram, sender, channel.PortId(), sequence, reply, sizeof(Body), changed, take);
        if (answer == Answer::Done && changed) return Answer::Interrupted;
        if (answer != Answer::More) return answer;
    }
}

// Both tables, each dump whole; Interrupted when either changed meanwhile.
Answer List(RouteChannel& channel, std::vector<InterfaceAddress>& addresses) {
    std::map<unsigned, unsigned> flags;
    const Answer links =
        Dump<ifinfomsg>(channel, RTM_GETLINK, RTM_NEWLINK, AF_UNSPEC, [&](Bytes payload) {
            const auto link = Load<ifinfomsg>(payload);
            flags[static_cast<unsigned>(link.ifi_index)] = link.ifi_flags;
            return true;
        });
    if (links == Answer::Failed) return links;

    const Answer entries =
        Dump<ifaddrmsg>(channel, RTM_GETADDR, RTM_NEWADDR, AF_INET, [&](Bytes payload) {
            const auto entry = Load<ifaddrmsg>(payload);
            if (entry.ifa_family != AF_INET) return true;
            // IFA_LOCAL is the own end of a point-to-point link, whose
            // IFA_ADDRESS is the far one.
            std::optional<std::uint32_t> local, address;
            const bool whole = ForEachAttribute(
                payload.subspan(std::min<std::size_t>(NLMSG_ALIGN(sizeof entry), payload.size())),
                [&](unsigned short type, Bytes value) {
                    if (value.size() != sizeof(std::uint32_t)) return;
                    if (type == IFA_LOCAL) local = Load<std::uint32_t>(value);
                    if (type == IFA_ADDRESS) address = Load<std::uint32_t>(value);
                });
            if (!whole || entry.ifa_prefixlen > 32) return false;
            if (!local) local = address;
            if (!local) return true;
            const auto link = flags.find(entry.ifa_index);
            addresses.push_back({entry.ifa_index, link == flags.end() ? 0u : link->second, *local,
                                 entry.ifa_prefixlen});
            return true;
        });
    return Both(links, entries);
}

}  // namespace

// Asked of rtnetlink rather than getifaddrs: getifaddrs names an address by
// its label, which need not name its interface, and the broadcast must know
// the interface.
class KernelChannel final : public RouteChannel {
public:
    KernelChannel() = default;
    ~KernelChannel() override {
        if (fd_ >= 0) close(fd_);
    }
    KernelChannel(const KernelChannel&) = delete;
    KernelChannel& operator=(const KernelChannel&) = delete;

    // Made at the first call and kept; tried again while it cannot be made.
    bool Open() {
        if (fd_ >= 0) return true;
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return false;
        // The kernel answers a dump at once; should it ever not, the listing
        // fails rather than hold the window.
        const timeval patience{1, 0};
        sockaddr_nl own{};
        own.nl_family = AF_NETLINK;
        socklen_t length = sizeof own;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0) {
            close(fd);
            return false;
        }
        fd_ = fd;
        portId_ = own.nl_pid;
        return true;
    }

    std::uint32_t PortId() const override { return portId_; }

    // The socket is kept for the run, its buffer only while a listing is read.
    void ReleaseBuffer() { buffer_.reset(); }

    bool Send(Bytes request) override {
        if (fd_ < 0) return false;
        Discard();
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        ssize_t sent;
        do {
            sent = sendto(fd_, request.data(), request.size(), 0,
                          reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
        } while (sent < 0 && errno == EINTR);
        return sent == static_cast<ssize_t>(request.size());
    }

    std::optional<Bytes> Receive(sockaddr_nl& sender) override {
        ssize_t length;
        do {
            socklen_t senderLength = sizeof sender;
            length = recvfrom(fd_, Buffer(), kSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                              &senderLength);
            if (length >= 0 && senderLength != sizeof sender) return std::nullopt;
        } while (length < 0 && errno == EINTR);
        if (length < 0 || static_cast<std::size_t>(length) > kSize) return std::nullopt;
        return Bytes(buffer_.get(), static_cast<std::size_t>(length));
    }

private:
    // The kernel never puts more than 32 KiB into one read of a dump.
    static constexpr std::size_t kSize = 65536;

    unsigned char* Buffer() {
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kSize);
        return buffer_.get();
    }

    // What a dump left unread when its listing was given up: each read
    // lets the kernel go on with it, to its end.
    void Discard() {
        for (int n = 0; n < 4096; ++n) {
            const ssize_t length = recv(fd_, Buffer(), kSize, MSG_DONTWAIT | MSG_TRUNC);
            if (length < 0 && errno != EINTR) return;
        }
    }

    int fd_ = -1;
    std::uint32_t portId_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
};

std::optional<std::vector<InterfaceAddress>> InterfaceAddresses() {
    KernelChannel channel;
    if (!channel.Open()) return std::nullopt;
    return InterfaceAddresses(channel);
}

std::optional<std::vector<InterfaceAddress>> InterfaceAddresses(RouteChannel& channel) {
    auto listing = ReadListing(channel);
    if (!listing || !listing->whole) return std::nullopt;
    return std::move(listing->addresses);
}

std::optional<Listing> ReadListing(RouteChannel& channel) {
    // Changes come in bursts (a cable plugged in, a VPN up); a listing read
    // while one goes on is most often whole the next time.
    constexpr int kAttempts = 4;
    Listing listing;
    for (int attempt = 0; attempt < kAttempts && !listing.whole; ++attempt) {
        listing.addresses.clear();
        switch (List(channel, listing.addresses)) {
            case Answer::Done: listing.whole = true; break;
            case Answer::Interrupted: break;
            case Answer::More:
            case Answer::Failed: return std::nullopt;
        }
    }
    return listing;
}

InterfaceLister::InterfaceLister() = default;
InterfaceLister::~InterfaceLister() = default;

std::optional<Listing> InterfaceLister::Read() {
    if (!channel_) channel_ = std::make_unique<KernelChannel>();
    if (!channel_->Open()) return std::nullopt;
    auto listing = ReadListing(*channel_);
    channel_->ReleaseBuffer();
    return listing;
}

InterfaceWatch::~InterfaceWatch() {
    if (fd_ >= 0) close(fd_);
}

bool InterfaceWatch::Changed() {
    if (fd_ < 0) {
        // Listening starts before the first reading of the list, so that no
        // change after it goes unnoticed.
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0) return true;
        sockaddr_nl groups{};
        groups.nl_family = AF_NETLINK;
        groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0) {
            close(fd);
            return true;
        }
        fd_ = fd;
        return true;
    }
    bool changed = false;
    char news[4096];
    while (true) {
        const ssize_t length = recv(fd_, news, sizeof news, MSG_DONTWAIT);
        if (length >= 0) {
            changed = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return changed;
        } else if (errno != EINTR) {
            // ENOBUFS: more news than the queue held, so some were lost.
            changed = true;
            if (errno != ENOBUFS) return true;
        }
    }
}

bool InOperation(unsigned flags) { return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0; }

}  // namespace sockets
