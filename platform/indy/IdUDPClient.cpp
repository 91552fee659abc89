#include "indy/IdUDPClient.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "sockets/interfaces.h"
#include "vcl/forms.h"

namespace indy {
namespace {

constexpr const char* kLimitedBroadcast = "255.255.255.255";

[[noreturn]] void RaiseSocketError(int code) {
    if (code == EMSGSIZE) throw EIdPackageSizeTooBig();
    throw EIdSocketError(code);
}

// How one send ended: 0 when the whole datagram went, else its error, or
// kShort when the system took only part of it.
constexpr int kShort = -1;

[[noreturn]] void Raise(int outcome) {
    if (outcome == kShort) throw EIdNotAllBytesSent();
    RaiseSocketError(outcome);
}

int Outcome(ssize_t sent, std::string_view data) {
    if (sent < 0) return errno;
    return static_cast<std::size_t>(sent) == data.size() ? 0 : kShort;
}

// The destination is always a dotted IPv4 text: nothing here may wait on a
// name server.
sockaddr_in Destination(std::string_view host, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const std::string text(host);
    if (inet_pton(AF_INET, text.c_str(), &addr.sin_addr) != 1) RaiseSocketError(EINVAL);
    return addr;
}

// No send waits: a network whose queue is full has lost this one datagram,
// and the window must not hang on it.
int SendRouted(int fd, const sockaddr_in& to, std::string_view data) {
    ssize_t sent;
    do {
        sent = sendto(fd, data.data(), data.size(), MSG_DONTWAIT,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return Outcome(sent, data);
}

// Out of the one interface, whatever the routes say: a greenhouse LAN often
// has no gateway, and a default route leads to one network only.
int SendOn(unsigned interfaceIndex, int fd, const sockaddr_in& to, std::string_view data) {
    iovec bytes{const_cast<char*>(data.data()), data.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(interfaceIndex);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    ssize_t sent;
    do {
        sent = sendmsg(fd, &message, MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return Outcome(sent, data);
}

struct Network {
    std::uint32_t base;  // network byte order
    unsigned prefixLength;
    bool operator==(const Network&) const = default;
};

Network NetworkOf(const sockets::InterfaceAddress& entry) {
    const std::uint32_t mask =
        entry.prefixLength == 0 ? 0 : htonl(~std::uint32_t{0} << (32 - entry.prefixLength));
    return {entry.address & mask, entry.prefixLength};
}

bool CanBroadcast(unsigned flags) {
    return sockets::InOperation(flags) && (flags & IFF_BROADCAST) != 0 &&
           (flags & IFF_LOOPBACK) == 0;
}

// Each network once, by the first interface on it in the system's order: a
// wired and a wireless adapter on one LAN would hand every receiver there two
// copies. An interface sends when any of its networks is not yet covered.
std::vector<unsigned> OnePerNetwork(const std::vector<sockets::InterfaceAddress>& listed) {
    std::vector<std::pair<unsigned, std::vector<Network>>> interfaces;
    for (const sockets::InterfaceAddress& entry : listed) {
        if (!CanBroadcast(entry.flags)) continue;
        auto known = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const auto& i) { return i.first == entry.index; });
        if (known == interfaces.end()) known = interfaces.insert(known, {entry.index, {}});
        known->second.push_back(NetworkOf(entry));
    }
    std::vector<unsigned> chosen;
    std::vector<Network> covered;
    for (const auto& [index, networks] : interfaces) {
        const bool news = std::any_of(networks.begin(), networks.end(), [&](const Network& n) {
            return std::find(covered.begin(), covered.end(), n) == covered.end();
        });
        if (!news) continue;
        chosen.push_back(index);
        covered.insert(covered.end(), networks.begin(), networks.end());
    }
    return chosen;
}

}  // namespace

EIdSocketError::EIdSocketError(int code)
    : EIdException("Socket Error # " + std::to_string(code) + "\n" +
                   std::generic_category().message(code)),
      code_(code) {}

TIdUDPClient::TIdUDPClient(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TIdUDPClient::~TIdUDPClient() {
    for (const auto& entry : interfaceSockets_) close(entry.second);
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
}

void TIdUDPClient::Broadcast(std::string_view data, std::uint16_t port) {
    const int fd = EnsureSocket();
    SetBroadcastOption(fd, -1);
    const sockaddr_in to = Destination(kLimitedBroadcast, port);
    // Where no interface can be named (none attached, or the list cannot be
    // had), the routes decide as for any datagram.
    const std::vector<unsigned>& interfaces = BroadcastInterfaces();
    if (interfaces.empty()) {
        if (const int outcome = SendRouted(fd, to, data); outcome != 0) Raise(outcome);
    } else {
        // The first send picks the port, by the socket of the interface
        // that comes first then.
        if (ownInterface_ == 0 && SharedPort() == 0) ownInterface_ = interfaces.front();
        // Sent once any network has it: one that refuses it does not stop the
        // others. When none has, the first failure tells why.
        bool taken = false;
        int firstFailure = 0;
        for (const unsigned index : interfaces) {
            const int outcome = SendOn(index, SocketFor(index), to, data);
            if (outcome == 0)
                taken = true;
            else if (firstFailure == 0)
                firstFailure = outcome;
        }
        if (!taken) Raise(firstFailure);
    }
    SetBroadcastOption(fd, BroadcastEnabled ? 1 : 0);
}

const std::vector<unsigned>& TIdUDPClient::BroadcastInterfaces() {
    if (!watch_.Changed() && listed_) return interfaces_;
    const auto listed = sockets::InterfaceAddresses();
    listed_ = listed.has_value();
    interfaces_.clear();
    if (!listed) return interfaces_;
    interfaces_ = OnePerNetwork(*listed);
    for (auto entry = interfaceSockets_.begin(); entry != interfaceSockets_.end();) {
        if (std::find(interfaces_.begin(), interfaces_.end(), entry->first) != interfaces_.end()) {
            ++entry;
            continue;
        }
        close(entry->second);
        entry = interfaceSockets_.erase(entry);
    }
    return interfaces_;
}

// The interface's own socket on the run's port; the component's socket
// while the port is not yet picked or another socket cannot have it, so
// that every datagram leaves from the one port.
int TIdUDPClient::SocketFor(unsigned interfaceIndex) {
    if (interfaceIndex == ownInterface_) return fd_;
    if (const auto known = interfaceSockets_.find(interfaceIndex); known != interfaceSockets_.end())
        return known->second;
    const std::uint16_t port = SharedPort();
    if (port == 0) return fd_;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fd_;
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        close(fd);
        return fd_;
    }
    interfaceSockets_.emplace(interfaceIndex, fd);
    return fd;
}

// The port the system gave the component's socket at its first send, 0
// before. Shared only from then on, and only with this user's sockets: the
// system's pick is a port nobody else holds, and nobody else can join it.
std::uint16_t TIdUDPClient::SharedPort() {
    if (port_ != 0 || fd_ < 0) return port_;
    sockaddr_in own{};
    socklen_t length = sizeof own;
    const int on = 1;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length) != 0 || own.sin_port == 0 ||
        setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        return 0;
    port_ = ntohs(own.sin_port);
    return port_;
}

bool TIdUDPClient::SetProperty(const std::string& name, const vcl::TPropValue& value) {
    if (name == "Port") {
        Port = value.AsInt();
        return true;
    }
    if (name == "BroadcastEnabled") {
        BroadcastEnabled = value.AsBool();
        return true;
    }
    return vcl::TComponent::SetProperty(name, value);
}

void TIdUDPClient::Register() {
    vcl::RegisterComponentClass("TIdUDPClient", [](vcl::TComponent* owner, vcl::TWinControl*) {
        return new TIdUDPClient(owner);
    });
}

// Never bound here: the system picks the source port at the first send and
// keeps it for the life of the socket.
int TIdUDPClient::EnsureSocket() {
    if (fd_ >= 0) return fd_;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw EIdInvalidSocket();
    try {
        SetBroadcastOption(fd, BroadcastEnabled ? 1 : 0);
    } catch (...) {
        // A half-made socket is not kept: the next call starts afresh.
        close(fd);
        throw;
    }
    fd_ = fd;
    return fd_;
}

void TIdUDPClient::SetBroadcastOption(int fd, int value) {
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        RaiseSocketError(errno);
}

}  // namespace indy
