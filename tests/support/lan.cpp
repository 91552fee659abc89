/*
 * Builds throwaway network namespaces for tests and wires them together. A NetNamespace forks a
 * holder child that unshares a new namespace and blocks on a pipe; the parent opens the child's
 * /proc ns file. Later work either forks a tool that joins that descriptor (Ip, Tc) or enters it
 * on the calling thread for a scope (ScopedNamespace), so sockets and devices are made there.
 * AddVeth, PeerLan and BridgedLan build links from these; TunDevice captures what the system sends
 * out a tun interface; AddressStorm churns addresses from a background thread.
 */
#include "lan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/if_tun.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// Reads errno when called, so callers that must close descriptors first build the error before
// closing, as close may change errno.
std::runtime_error Error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Splits on any whitespace with no quoting, so no single argument can contain a blank.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    // Reads until end of file, which comes only once every copy of the write end is closed; EINTR
    // retries, any other error stops with what was read so far.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

NetNamespace::NetNamespace() {
    // ready carries one byte from the holder saying whether unshare worked; the holder blocks
    // reading release until the parent closes its end.
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw Error("pipe");
    if (pipe2(release, O_CLOEXEC) != 0) {
        const std::runtime_error error = Error("pipe");
        close(ready[0]);
        close(ready[1]);
        throw error;
    }
    holder_ = fork();
    if (holder_ == 0) {
        // Keeps nothing of the test's: a copy of a receiver's socket would
        // outlive the receiver and take datagrams meant for the next one.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(release[0], STDIN_FILENO);
        dup2(ready[1], STDOUT_FILENO);
        close_range(STDERR_FILENO + 1, ~0u, 0);
        const char ok = unshare(CLONE_NEWNET) == 0 ? '1' : '0';
        if (write(STDOUT_FILENO, &ok, 1) != 1) _exit(1);
        close(STDOUT_FILENO);
        char end;
        // Blocks until read returns 0, when the parent closes its end of release; then the holder
        // exits.
        while (read(STDIN_FILENO, &end, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    // Saved before close can overwrite errno, for the case where fork itself failed.
    const int forkError = errno;
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = '0';
    // A failed fork, a holder that reports '0', or one that dies before writing all leave fd_ at
    // -1. The /proc path names the namespace only while the holder lives.
    if (holder_ > 0 && read(ready[0], &ok, 1) == 1 && ok == '1')
        fd_ = open(("/proc/" + std::to_string(holder_) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    close(ready[0]);
    if (fd_ < 0) {
        errno = holder_ < 0 ? forkError : errno;
        const std::runtime_error error = Error("cannot make a network namespace");
        Release();
        throw error;
    }
    try {
        Ip("link set lo up");
    } catch (...) {
        Release();
        throw;
    }
}

NetNamespace::~NetNamespace() { Release(); }

// Order matters: release is closed before waitpid, or the holder never leaves its read and waitpid
// blocks. Each field is reset to -1, so a second call does nothing.
void NetNamespace::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (holder_ > 0) waitpid(holder_, nullptr, 0);
    holder_ = -1;
}

void NetNamespace::Ip(const std::string& arguments) const { Run("ip", arguments); }

void NetNamespace::Tc(const std::string& arguments) const { Run("tc", arguments); }

void NetNamespace::Run(const std::string& tool, const std::string& arguments) const {
    std::vector<std::string> words = Words(arguments);
    words.insert(words.begin(), tool);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until execvp.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw Error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw Error("fork");
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        // Exit codes 126 (setns failed) and 127 (exec failed) reach the caller only as the status
        // number in the exception.
        if (setns(fd_, CLONE_NEWNET) != 0) _exit(126);
        execvp(tool.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end before reading, or ReadAll would never see end of file.
    close(output[1]);
    const std::string said = ReadAll(output[0]);
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // status is the raw waitpid value, so a tool exiting with code 2 shows as status 512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(tool + " " + arguments + ": status " + std::to_string(status) +
                                 ": " + said);
}

void NetNamespace::WaitInOperation(const std::string& interfaceName, bool working) const {
    // The ioctl socket is made inside the namespace so that the interface name resolves there.
    ScopedNamespace inside(*this);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Error("socket");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        ifreq request{};
        std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
        const bool known = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        // ifr_flags is a short; going through unsigned short keeps high flag bits from
        // sign-extending.
        const unsigned flags = static_cast<unsigned short>(request.ifr_flags);
        // With working true both IFF_UP and IFF_RUNNING must be set; with false, IFF_UP set and
        // IFF_RUNNING clear. An unknown name keeps polling until the ten-second deadline.
        if (known && (flags & IFF_UP) != 0 && ((flags & IFF_RUNNING) != 0) == working) {
            // The kernel tells its listeners a moment after the flags show.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            close(fd);
            throw std::runtime_error(interfaceName +
                                     (working ? " did not come into operation" : " kept its link"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
}

std::vector<std::string> NetNamespace::Interfaces() const {
    ScopedNamespace inside(*this);
    std::vector<std::string> names;
    // A null list yields no names; the array ends at an entry whose index is 0.
    if (struct if_nameindex* list = if_nameindex()) {
        for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
            names.push_back(entry->if_name);
        if_freenameindex(list);
    }
    return names;
}

ScopedNamespace::ScopedNamespace(const NetNamespace& ns) {
    // The thread's own namespace is saved, not the process's, since setns changes only the calling
    // thread.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) throw Error("open the own namespace");
    if (setns(ns.Descriptor(), CLONE_NEWNET) != 0) {
        const std::runtime_error error = Error("setns");
        close(home_);
        throw error;
    }
}

ScopedNamespace::~ScopedNamespace() {
    // Going on in the wrong namespace would send where no test looks.
    if (setns(home_, CLONE_NEWNET) != 0) std::abort();
    close(home_);
}

void AddVeth(const VethEnd& a, const VethEnd& b) {
    // Both ends are made in `a` and one moves, so that their indices differ
    // (the kernel reports a pair of equal ones a second late); the moving
    // end takes its name in `b`, where a name of `a` may be free.
    static int made = 0;
    // A counter across calls gives each temporary name a new suffix: moving1, moving2, and so on.
    const std::string moving = "moving" + std::to_string(++made);
    a.ns.Ip("link add " + a.name + " type veth peer name " + moving);
    a.ns.Ip("link set " + moving + " netns " + std::to_string(b.ns.Pid()));
    b.ns.Ip("link set " + moving + " name " + b.name);
    for (const VethEnd* end : {&a, &b}) {
        for (const std::string& address : end->addresses)
            end->ns.Ip("addr add " + address + " dev " + end->name);
        if (end->up) end->ns.Ip("link set " + end->name + " up");
    }
    // With either end down the link cannot work, so there is nothing to wait for.
    if (a.up && b.up) {
        a.ns.WaitInOperation(a.name);
        b.ns.WaitInOperation(b.name);
    }
}

PeerLan::PeerLan(const NetNamespace& host, const std::string& hostEnd,
                 const std::vector<std::string>& hostAddresses, const std::string& peerAddress,
                 std::uint16_t port) {
    // The peer member is built before this body runs; the receiver's socket is made inside the
    // peer namespace and stays there after the scope ends.
    AddVeth({host, hostEnd, hostAddresses}, {peer, "peer0", {peerAddress}});
    ScopedNamespace inside(peer);
    receiver = std::make_unique<UdpReceiver>(port);
}

BridgedLan::BridgedLan(const NetNamespace& host, const std::vector<HostEnd>& hostEnds,
                       const std::string& peerAddress, std::uint16_t port) {
    // forward_delay 0 lets new ports forward without the usual listening delay.
    peer.Ip("link add name br0 type bridge forward_delay 0");
    peer.Ip("addr add " + peerAddress + " dev br0");
    peer.Ip("link set br0 up");
    for (std::size_t n = 0; n < hostEnds.size(); ++n) {
        const std::string bridgePort = "port" + std::to_string(n);
        // Bridge ports carry no address; the bridge holds the peer's.
        AddVeth({host, hostEnds[n].name, hostEnds[n].addresses}, {peer, bridgePort, {}});
        peer.Ip("link set " + bridgePort + " master br0");
    }
    peer.WaitInOperation("br0");
    ScopedNamespace inside(peer);
    receiver = std::make_unique<UdpReceiver>(port);
}

TunDevice::TunDevice(const NetNamespace& ns, const std::string& name, const std::string& local,
                     const std::string& peer) {
    {
        // The device belongs to the namespace its descriptor was opened in.
        ScopedNamespace inside(ns);
        // Non-blocking, so SentTo's reads after poll never stall.
        fd_ = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw Error("open /dev/net/tun");
        ifreq request{};
        // IFF_NO_PI makes each read a bare IP packet, which SentTo's offsets assume.
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
        if (ioctl(fd_, TUNSETIFF, &request) != 0) {
            const std::runtime_error error = Error("TUNSETIFF " + name);
            close(fd_);
            throw error;
        }
    }
    try {
        ns.Ip("addr add " + local + " peer " + peer + " dev " + name);
        ns.Ip("link set " + name + " up");
        ns.WaitInOperation(name);
    } catch (...) {
        close(fd_);
        throw;
    }
}

TunDevice::~TunDevice() { close(fd_); }

std::vector<std::string> TunDevice::SentTo(std::uint16_t port, std::chrono::milliseconds wait) {
    std::vector<std::string> payloads;
    pollfd ready{fd_, POLLIN, 0};
    // After the first packet the timeout drops to 0, so the loop only drains what is already
    // queued; wait bounds the first packet alone.
    int timeout = static_cast<int>(wait.count());
    while (poll(&ready, 1, timeout) > 0) {
        timeout = 0;
        unsigned char packet[65536];
        const ssize_t n = read(fd_, packet, sizeof packet);
        if (n < 0) break;
        const auto length = static_cast<std::size_t>(n);
        // IPv4, UDP, to the port; the system's own IPv6 chatter is not ours.
        if (length < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP) continue;
        // The low nibble counts 32-bit words: a first byte of 0x45 gives a 20-byte header, so the
        // UDP destination port is bytes 22 and 23, read big-endian.
        const std::size_t header = (packet[0] & 0x0Fu) * 4u;
        if (length < header + 8) continue;
        if (((packet[header + 2] << 8) | packet[header + 3]) != port) continue;
        payloads.emplace_back(reinterpret_cast<const char*>(packet + header + 8),
                              length - header - 8);
    }
    return payloads;
}

AddressStorm::AddressStorm(const NetNamespace& ns, const std::string& interfaceName, int count) {
    {
        ScopedNamespace inside(ns);
        // Looked up inside the namespace, where the name exists; the netlink socket made here also
        // acts on that namespace.
        index_ = if_nametoindex(interfaceName.c_str());
        if (index_ == 0) throw Error("no interface " + interfaceName);
        fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0) throw Error("routing socket");
    }
    const timeval patience{5, 0};
    // A five-second receive timeout makes a missing answer fail in Change rather than hang.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    try {
        for (int n = 1; n <= count; ++n) Change(RTM_NEWADDR, (10u << 24 | 64u << 16) + n);
    } catch (...) {
        close(fd_);
        throw;
    }
}

AddressStorm::~AddressStorm() {
    // Stops and joins without rethrowing; only Stop reports a failure.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
}

void AddressStorm::Start() {
    thread_ = std::thread([this] {
        // Bounded, should the test never stop it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // An address outside the range the constructor adds, so the storm never removes those.
        const std::uint32_t extra = 10u << 24 | 65u << 16 | 1u;
        try {
            // Each turn adds and removes the address, so changes_ grows by 2.
            while (!stop_ && std::chrono::steady_clock::now() < end) {
                Change(RTM_NEWADDR, extra);
                Change(RTM_DELADDR, extra);
                changes_ += 2;
            }
        } catch (const std::exception& e) {
            // Read only after join in Stop, which orders it after this write.
            failure_ = e.what();
        }
        ended_ = true;
    });
    // Under way before the caller goes on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Returns at the first counted change, when the thread has ended, or after ten seconds; a
    // failure is reported by Stop, not here.
    while (changes_ == 0 && !ended_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AddressStorm::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (!failure_.empty()) throw std::runtime_error(failure_);
}

// One change, and the kernel's answer to it.
void AddressStorm::Change(std::uint16_t type, std::uint32_t address) {
    // One netlink header, one address entry and one IFA_LOCAL attribute holding the IPv4 address,
    // 32 bytes with no padding between parts.
    struct {
        nlmsghdr header;
        ifaddrmsg entry;
        rtattr localHeader;
        std::uint32_t local;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags =
        NLM_F_REQUEST | NLM_F_ACK | (type == RTM_NEWADDR ? NLM_F_CREATE | NLM_F_EXCL : 0);
    request.header.nlmsg_seq = ++sequence_;
    request.entry.ifa_family = AF_INET;
    request.entry.ifa_prefixlen = 32;
    request.entry.ifa_index = index_;
    request.localHeader.rta_len = RTA_LENGTH(sizeof request.local);
    request.localHeader.rta_type = IFA_LOCAL;
    request.local = htonl(address);
    // A zeroed nl_pid addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof request))
        throw Error("address change");
    struct {
        nlmsghdr header;
        nlmsgerr error;
    } answer{};
    ssize_t n;
    while ((n = recv(fd_, &answer, sizeof answer, 0)) < 0 && errno == EINTR) {
    }
    // The ack is an NLMSG_ERROR whose error is 0 on success or a negative errno; a receive timeout
    // also lands here.
    if (n < static_cast<ssize_t>(sizeof answer) || answer.header.nlmsg_type != NLMSG_ERROR)
        throw Error("no answer to an address change");
    if (answer.error.error != 0) {
        // Negated back into errno so Error prints the kernel's reason; -17 becomes EEXIST.
        errno = -answer.error.error;
        throw Error("address change refused");
    }
}

}  // namespace testsupport
