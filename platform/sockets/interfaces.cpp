#include "sockets/interfaces.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace sockets {
namespace {

// Asked of rtnetlink rather than getifaddrs: getifaddrs names an address by
// its label, which need not name its interface, and the broadcast must know
// the interface.
class RouteSocket {
public:
    RouteSocket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~RouteSocket() {
        if (fd_ >= 0) close(fd_);
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    // Dumps one table and hands each of its entries (`reply` messages) to
    // `take`; false when the dump could not be had whole.
    template <typename Body, typename Take>
    bool Dump(std::uint16_t request, std::uint16_t reply, std::uint8_t family, Take take) {
        if (fd_ < 0) return false;
        struct {
            nlmsghdr header;
            Body body;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = request;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.header.nlmsg_seq = ++sequence_;
        // ifinfomsg and ifaddrmsg both begin with the family.
        std::memcpy(&message.body, &family, sizeof family);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        ssize_t sent;
        do {
            sent = sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                          sizeof kernel);
        } while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(sizeof message)) return false;

        // The kernel never puts more than 32 KiB into one read of a dump.
        constexpr std::size_t kCount = 65536 / sizeof(nlmsghdr);
        constexpr std::size_t size = kCount * sizeof(nlmsghdr);
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<nlmsghdr[]>(kCount);
        while (true) {
            ssize_t length;
            do {
                length = recv(fd_, buffer_.get(), size, MSG_TRUNC);
            } while (length < 0 && errno == EINTR);
            if (length <= 0 || static_cast<std::size_t>(length) > size) return false;
            auto left = static_cast<unsigned>(length);
            for (nlmsghdr* entry = buffer_.get(); NLMSG_OK(entry, left);
                 entry = NLMSG_NEXT(entry, left)) {
                if (entry->nlmsg_seq != sequence_) continue;
                if (entry->nlmsg_type == NLMSG_DONE) return true;
                if (entry->nlmsg_type == NLMSG_ERROR) return false;
                if (entry->nlmsg_type != reply || entry->nlmsg_len < NLMSG_LENGTH(sizeof(Body)))
                    continue;
                take(*entry, *static_cast<const Body*>(NLMSG_DATA(entry)));
            }
        }
    }

private:
    int fd_;
    std::uint32_t sequence_ = 0;
    std::unique_ptr<nlmsghdr[]> buffer_;
};

}  // namespace

std::optional<std::vector<InterfaceAddress>> InterfaceAddresses() {
    RouteSocket route;
    std::map<unsigned, unsigned> flags;
    const bool links = route.Dump<ifinfomsg>(
        RTM_GETLINK, RTM_NEWLINK, AF_UNSPEC, [&](const nlmsghdr&, const ifinfomsg& link) {
            flags[static_cast<unsigned>(link.ifi_index)] = link.ifi_flags;
        });
    if (!links) return std::nullopt;

    std::vector<InterfaceAddress> addresses;
    const bool dumped = route.Dump<ifaddrmsg>(
        RTM_GETADDR, RTM_NEWADDR, AF_INET, [&](const nlmsghdr& message, const ifaddrmsg& entry) {
            if (entry.ifa_family != AF_INET) return;
            // IFA_LOCAL is the own end of a point-to-point link, whose
            // IFA_ADDRESS is the far one.
            std::optional<std::uint32_t> local, address;
            auto left = static_cast<unsigned>(IFA_PAYLOAD(&message));
            for (auto* attribute = IFA_RTA(&entry); RTA_OK(attribute, left);
                 attribute = RTA_NEXT(attribute, left)) {
                if (RTA_PAYLOAD(attribute) != sizeof(std::uint32_t)) continue;
                std::uint32_t value;
                std::memcpy(&value, RTA_DATA(attribute), sizeof value);
                if (attribute->rta_type == IFA_LOCAL) local = value;
                if (attribute->rta_type == IFA_ADDRESS) address = value;
            }
            if (!local) local = address;
            if (!local) return;
            const auto link = flags.find(entry.ifa_index);
            addresses.push_back({entry.ifa_index, link == flags.end() ? 0u : link->second, *local});
        });
    if (!dumped) return std::nullopt;
    return addresses;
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
