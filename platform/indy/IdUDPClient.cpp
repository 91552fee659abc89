#include "indy/IdUDPClient.h"

#include <arpa/inet.h>
#include <linux/filter.h>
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

// How one send ended: 0 when the whole datagram went, else its error,
// kShort when the system took only part of it, or kNoSocket when the
// interface had no socket to send by.
constexpr int kShort = -1;
constexpr int kNoSocket = -2;

[[noreturn]] void Raise(int outcome) {
    if (outcome == kShort) throw EIdNotAllBytesSent();
    if (outcome == kNoSocket) throw EIdInvalidSocket();
    RaiseSocketError(outcome);
}

// The node receives nothing: whatever is sent to its port is dropped before
// it is queued, so that no socket of it ever holds received data. A filter
// is asked for since the system keeps queueing for a socket shut for
// reading.
bool RefuseEverything(int fd) {
    sock_filter drop[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    const sock_fprog program{1, drop};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool Bind(int fd, std::uint16_t port) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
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
    // Where no interface can be named (none attached, or no list was ever
    // had), the routes decide as for any datagram.
    const std::vector<unsigned>& interfaces = BroadcastInterfaces();
    if (interfaces.empty()) {
        if (const int outcome = SendRouted(fd, to, data); outcome != 0) Raise(outcome);
    } else {
        // Sent once any network has it: one that refuses it does not stop the
        // others. When none has, the first failure tells why.
        bool taken = false;
        int firstFailure = 0;
        for (const unsigned index : interfaces) {
            const int socket = SocketFor(index);
            const int outcome = socket < 0 ? kNoSocket : SendOn(index, socket, to, data);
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
    // Asked before the list is read, so that a change while it is read is
    // told at the next send.
    if (!watch_.Changed() && current_) return interfaces_;
    const auto listed = lister_.Read();
    // A list that cannot be had whole now (changing too fast, or no answer)
    // leaves the last whole one standing until the next send reads again:
    // the networks it names are most likely all still there. Where none was
    // ever whole, one that changed while it was read names more of them than
    // the routes would reach.
    current_ = listed && listed->whole;
    if (!listed || (!listed->whole && everWhole_)) return interfaces_;
    interfaces_ = OnePerNetwork(listed->addresses);
    if (!listed->whole) return interfaces_;
    everWhole_ = true;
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

// The interface's own socket on the run's port, -1 while none can be had:
// that interface then loses its copy rather than send it from another port
// or by the routed send's socket, and tries again at the next send.
int TIdUDPClient::SocketFor(unsigned interfaceIndex) {
    if (const auto known = interfaceSockets_.find(interfaceIndex); known != interfaceSockets_.end())
        return known->second;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    if (!RefuseEverything(fd) || setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 || !Bind(fd, port_)) {
        close(fd);
        return -1;
    }
    interfaceSockets_.emplace(interfaceIndex, fd);
    return fd;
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

// Bound at once to a port the system picks, the run's one source port. It is
// shared only from then on, and only with this user's sockets: the pick is a
// port nobody else holds, and nobody else can join it.
int TIdUDPClient::EnsureSocket() {
    if (fd_ >= 0) return fd_;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw EIdInvalidSocket();
    try {
        SetBroadcastOption(fd, BroadcastEnabled ? 1 : 0);
        sockaddr_in own{};
        socklen_t length = sizeof own;
        const int on = 1;
        if (!RefuseEverything(fd) || !Bind(fd, 0) ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0 ||
            setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            RaiseSocketError(errno);
        port_ = ntohs(own.sin_port);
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
