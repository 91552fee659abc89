/*
 * Moves the whole process into a private network namespace and gives tests helpers that work
 * there. IsolateNetwork records its outcome in two globals read by NetworkIsolated and
 * IsolationError; ScopedNoRoute and UdpReceiver throw unless it succeeded, so what they do stays
 * off the host's network.
 */
#include "netns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

bool g_isolated = false;
// Holds why isolation failed; cleared on success.
std::string g_error = "network isolation was never attempted";

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Unprivileged fallback: a user namespace of our own maps us to root in it.
bool EnterUserAndNetworkNamespace() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // Unshares both at once: the new user namespace supplies the capability the new network
    // namespace needs.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    // setgroups must be denied before an unprivileged process may write gid_map.
    WriteFile("/proc/self/setgroups", "deny");
    // Maps root inside to the caller's own ids, one each: a uid of 1000 writes "0 1000 1".
    return WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n");
}

bool DefaultRoute(unsigned long request, int fd) {
    rtentry route{};
    auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
    auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
    dst->sin_family = AF_INET;
    mask->sin_family = AF_INET;
    route.rt_flags = RTF_UP;
    char dev[] = "lo";
    route.rt_dev = dev;
    return ioctl(fd, request, &route) == 0;
}

}  // namespace

void IsolateNetwork() {
    // A plain unshare needs privilege; when it fails the user-namespace route is tried.
    if (unshare(CLONE_NEWNET) != 0 && !EnterUserAndNetworkNamespace()) {
        g_error = Errno("cannot create a network namespace");
        return;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        g_error = Errno("socket");
        return;
    }
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    // Flags are read first so that UP and RUNNING are added to them, not put in their place.
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (!ok) {
        g_error = Errno("cannot bring lo up");
    } else if (!DefaultRoute(SIOCADDRT, fd)) {
        g_error = Errno("cannot add a default route to lo");
    } else {
        g_isolated = true;
        g_error.clear();
    }
    close(fd);
}

bool NetworkIsolated() { return g_isolated; }
const std::string& IsolationError() { return g_error; }

ScopedNoRoute::ScopedNoRoute() {
    if (!g_isolated) throw std::runtime_error("ScopedNoRoute outside the private namespace");
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    DefaultRoute(SIOCDELRT, fd);
    close(fd);
}

ScopedNoRoute::~ScopedNoRoute() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    DefaultRoute(SIOCADDRT, fd);
    close(fd);
}

UdpReceiver::UdpReceiver(std::uint16_t port) {
    if (!g_isolated) throw std::runtime_error("UdpReceiver outside the private namespace");
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error(Errno("bind receiver"));
}

UdpReceiver::~UdpReceiver() {
    if (fd_ >= 0) close(fd_);
}

std::optional<Datagram> UdpReceiver::Receive(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout and a poll error both give nullopt, so callers cannot tell them apart.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[65536];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) return std::nullopt;
    return Datagram{std::string(buffer, static_cast<std::size_t>(n)), ntohs(from.sin_port)};
}

int UdpReceiver::Pending() {
    int count = 0;
    while (true) {
        pollfd p{fd_, POLLIN, 0};
        // Counts by draining: each waiting datagram is read and discarded, so none remain
        // afterwards.
        if (poll(&p, 1, 0) <= 0) return count;
        char buffer[65536];
        if (recv(fd_, buffer, sizeof buffer, 0) < 0) return count;
        ++count;
    }
}

}  // namespace testsupport
