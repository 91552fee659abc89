// The least a node has to do per send: format the message with snprintf and
// hand it to the network with one sendto. Every figure of the benchmarks is
// measured against this.
#pragma once

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace bench {

inline constexpr std::uint16_t kPort = 16520;

// True when this process sees no network but `lo`: a private namespace, where
// a broadcast cannot reach anyone else.
inline bool OnlyLoopback() {
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return false;
    bool only = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        if (std::string(n->if_name) != "lo") only = false;
    if_freenameindex(names);
    return only;
}

inline int FormatMessage(char* buffer, std::size_t size, const char* value, const char* ip) {
    return std::snprintf(buffer, size,
                         "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"%s\" "
                         "room=\"%d\" region=\"%d\" order=\"%d\" priority=\"%d\">%s</DATA>"
                         "<IP>%s</IP></UECS>",
                         "InAirTemp", 1, 1, 1, 29, value, ip);
}

// A UDP socket with SO_BROADCAST on, bound to a port of the system's choice
// at once, so that a receiver can tell its datagrams by their source port.
class BroadcastSocket {
public:
    BroadcastSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0) throw std::runtime_error("socket");
        const int on = 1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd_);
            throw std::runtime_error("cannot set up the broadcast socket");
        }
        to_.sin_family = AF_INET;
        to_.sin_port = htons(kPort);
        to_.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    }
    ~BroadcastSocket() { close(fd_); }
    BroadcastSocket(const BroadcastSocket&) = delete;
    BroadcastSocket& operator=(const BroadcastSocket&) = delete;

    bool Send(const char* data, std::size_t size) const {
        return sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
               static_cast<ssize_t>(size);
    }

    std::uint16_t LocalPort() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

private:
    int fd_;
    sockaddr_in to_{};
};

}  // namespace bench
