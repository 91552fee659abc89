// UDP client component: one IPv4 datagram socket, made at first use and kept
// until the component is destroyed; every broadcast switches the broadcast
// option on for the send only. The networks are sent to by sockets of their
// own on the same port.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sockets/interfaces.h"
#include "vcl/classes.h"
#include "vcl/sysutils.h"

namespace indy {

class EIdException : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};
class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};
class EIdPackageSizeTooBig : public EIdException {
public:
    EIdPackageSizeTooBig() : EIdException("Package Size Too Big.") {}
};
class EIdNotAllBytesSent : public EIdException {
public:
    EIdNotAllBytesSent() : EIdException("Not all bytes sent.") {}
};
// "Socket Error # <code>", a line break, and the error's description.
class EIdSocketError : public EIdException {
public:
    explicit EIdSocketError(int code);
    int LastError() const { return code_; }

private:
    int code_;
};

class TIdUDPClient : public vcl::TComponent {
public:
    explicit TIdUDPClient(vcl::TComponent* owner);
    ~TIdUDPClient() override;

    int Port = 0;
    bool BroadcastEnabled = false;

    // Sends `data` byte for byte as one datagram to 255.255.255.255:port,
    // once on every IPv4 network the PC is attached to (by the first up
    // interface that can broadcast on it), else where the routes lead. Never
    // waits for a network that cannot take it now; raises only when no
    // network took it.
    void Broadcast(std::string_view data, std::uint16_t port);

    bool SetProperty(const std::string& name, const vcl::TPropValue& value) override;

    // The component's own socket, -1 before the first send (tests).
    int SocketHandle() const { return fd_; }

    // Registers the class with the form reader.
    static void Register();

private:
    int EnsureSocket();
    void SetBroadcastOption(int fd, int value);
    const std::vector<unsigned>& BroadcastInterfaces();
    int SocketFor(unsigned interfaceIndex);

    // For the routed send alone; its port, picked by the system when it is
    // made, is the run's one source port.
    int fd_ = -1;
    std::uint16_t port_ = 0;
    // Each interface has a socket of its own on that port, so that a stalled
    // one fills no send buffer but its own.
    std::map<unsigned, int> interfaceSockets_;
    // The interfaces to broadcast on, by the last whole listing; read again
    // when they changed or the last reading was not whole.
    sockets::InterfaceWatch watch_;
    sockets::InterfaceLister lister_;
    std::vector<unsigned> interfaces_;
    bool current_ = false;
    bool everWhole_ = false;
};

}  // namespace indy
