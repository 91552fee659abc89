// The receiver of the send-period benchmark: every datagram to port 16520,
// stamped with CLOCK_MONOTONIC the moment recvfrom returns.
//   bench_receiver OUTPUT
// Writes "t_ns source_port length" per datagram and, for the first datagram
// from each source port, "bytes source_port HEX"; ends on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>

#include "reference.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // No SA_RESTART: the signal has to break the blocking recvfrom.
    struct sigaction action {};
    action.sa_handler = Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(bench::kPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("bind");
        return 1;
    }
    std::fprintf(out, "ready\n");
    std::fflush(out);

    std::set<std::uint16_t> seen;
    char buffer[65536];
    while (!g_stop) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("recvfrom");
            return 1;
        }
        const unsigned port = ntohs(from.sin_port);
        std::fprintf(out, "%lld %u %zd\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, port, n);
        if (seen.insert(static_cast<std::uint16_t>(port)).second) {
            std::fprintf(out, "bytes %u ", port);
            for (ssize_t i = 0; i < n; ++i)
                std::fprintf(out, "%02x", static_cast<unsigned char>(buffer[i]));
            std::fprintf(out, "\n");
        }
        std::fflush(out);
    }
    close(fd);
    std::fclose(out);
    return 0;
}
