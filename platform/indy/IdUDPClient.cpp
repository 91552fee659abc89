#include "indy/IdUDPClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "vcl/forms.h"

namespace indy {
namespace {

constexpr const char* kLimitedBroadcast = "255.255.255.255";

[[noreturn]] void RaiseSocketError(int code) {
    if (code == EMSGSIZE) throw EIdPackageSizeTooBig();
    throw EIdSocketError(code);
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

void SendTo(int fd, const sockaddr_in& to, std::string_view data) {
    ssize_t sent;
    do {
        sent = sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) RaiseSocketError(errno);
    if (static_cast<std::size_t>(sent) != data.size()) throw EIdNotAllBytesSent();
}

}  // namespace

EIdSocketError::EIdSocketError(int code)
    : EIdException("Socket Error # " + std::to_string(code) + "\n" +
                   std::generic_category().message(code)),
      code_(code) {}

TIdUDPClient::TIdUDPClient(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TIdUDPClient::~TIdUDPClient() {
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
}

void TIdUDPClient::Broadcast(std::string_view data, std::uint16_t port) {
    const int fd = EnsureSocket();
    SetBroadcastOption(fd, -1);
    SendTo(fd, Destination(kLimitedBroadcast, port), data);
    SetBroadcastOption(fd, BroadcastEnabled ? 1 : 0);
}

void TIdUDPClient::Send(std::string_view host, std::uint16_t port, std::string_view data) {
    SendTo(EnsureSocket(), Destination(host, port), data);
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
