// The reference sender of the send-period benchmark: sleeps to absolute
// deadlines, so that neither a late wake-up nor the send itself can shift the
// sends after it.
//   bench_reference_sender COUNT PERIOD_MS HEX_BYTES
// Prints "port N" (its source port) before the first send.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference.h"

namespace {

std::string FromHex(const char* hex) {
    std::string bytes;
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
        const char pair[3] = {p[0], p[1], '\0'};
        bytes.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COUNT PERIOD_MS HEX_BYTES\n", argv[0]);
        return 2;
    }
    if (!bench::OnlyLoopback()) {
        std::fprintf(stderr, "%s: refusing to broadcast outside a private network namespace\n",
                     argv[0]);
        return 1;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const long periodNs = std::strtol(argv[2], nullptr, 10) * 1000000L;
    const std::string message = FromHex(argv[3]);
    const bench::BroadcastSocket socket;
    std::printf("port %u\n", socket.LocalPort());
    std::fflush(stdout);

    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (long k = 0; k < count; ++k) {
        if (k > 0) {
            deadline.tv_nsec += periodNs;
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
        }
        if (!socket.Send(message.data(), message.size())) std::perror("sendto");
    }
    return 0;
}
