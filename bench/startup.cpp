// Start-up and idle memory of one window program on the X display:
//   bench_startup NAME SETTLE_MS PROGRAM [ARGS...]
// Starts PROGRAM, waits until a top-level window whose name contains NAME is
// mapped, waits SETTLE_MS more for it to settle, reads its resident memory,
// ends it, and prints "map_ms=... cpu_ms=... rss_kib=... anon_kib=...": the
// wall time and the program's CPU time until the mapping.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

// Milliseconds on the given clock, or -1 when it cannot be read; for example, 2 s and 500000 ns
// give 2000.5. Serves both the monotonic wall time and the child's CPU clock.
double Ms(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double NowMs() { return Ms(CLOCK_MONOTONIC); }

// _NET_WM_NAME (UTF-8) when set, else WM_NAME.
std::string WindowName(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Tries _NET_WM_NAME as UTF8_STRING first, then WM_NAME of any type; the first non-empty text
    // wins, and "" means neither is set.
    for (const auto& [property, type] : {std::pair{netName, utf8}, std::pair{XA_WM_NAME, 0UL}}) {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom wanted = type != 0 ? type : static_cast<Atom>(AnyPropertyType);
        // The length 1024 counts 32-bit units, so at most 4096 bytes of the property are read.
        if (XGetWindowProperty(display, window, property, 0, 1024, False, wanted, &actualType,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            std::string name(reinterpret_cast<char*>(data), items);
            XFree(data);
            if (!name.empty()) return name;
        }
    }
    return "";
}

// Each line of /proc/PID/status splits at its first colon, with the first integer after it as the
// value. For example, "VmRSS:   12345 kB" gives VmRSS = 12345. Lines with no number, such as Name,
// are dropped, and an unreadable file gives an empty map.
std::map<std::string, long> ProcStatus(pid_t pid) {
    std::map<std::string, long> values;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    long value = 0;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (std::sscanf(line.c_str() + colon + 1, "%ld", &value) == 1)
            values[line.substr(0, colon)] = value;
    }
    return values;
}

// Asks politely first: up to 100 polls 50 ms apart, about 5 s, then SIGKILL and a blocking wait so
// the child is reaped either way.
void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s NAME SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const int settleMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // Selected before the fork, and made effective by XSync, so the MapNotify of a new top-level
    // window cannot come before anyone listens.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const int fd = ConnectionNumber(display);
    // Keeps the X connection out of the program that execvp starts.
    fcntl(fd, F_SETFD, FD_CLOEXEC);

    // Taken before fork, so map_ms includes the fork and exec.
    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }

    clockid_t cpuClock{};
    // When the child's CPU clock is unavailable, cpu_ms stays -1 in the output.
    const bool haveCpuClock = clock_getcpuclockid(pid, &cpuClock) == 0;
    double mapped = -1, cpuAtMap = -1;
    while (mapped < 0) {
        // Drains only what is queued and stops at the first match, so mapped is set once.
        while (XPending(display) > 0 && mapped < 0) {
            XEvent event;
            XNextEvent(display, &event);
            const double at = NowMs();
            const auto named = [&](Window w) {
                return WindowName(display, w).find(wanted) != std::string::npos;
            };
            if (event.type == MapNotify && event.xmap.event == root) {
                if (named(event.xmap.window)) {
                    mapped = at;
                    if (haveCpuClock) cpuAtMap = Ms(cpuClock);
                } else {
                    // Named only after mapping: watch for the name.
                    XSelectInput(display, event.xmap.window, PropertyChangeMask);
                }
            } else if (event.type == PropertyNotify && named(event.xproperty.window)) {
                mapped = at;
                if (haveCpuClock) cpuAtMap = Ms(cpuClock);
            }
        }
        if (mapped >= 0) break;
        // An early exit and the 30 s limit are checked only after the queue is drained, so a
        // window mapped in time is never missed.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s: %s ended before its window was mapped\n", argv[0], argv[3]);
            return 1;
        }
        if (NowMs() - start > 30000) {
            std::fprintf(stderr, "%s: no window named %s within 30 s\n", argv[0], wanted.c_str());
            End(pid);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval wait{0, 10000};
        // Sleeps at most 10 ms, or less when the X connection becomes readable.
        select(fd + 1, &fds, nullptr, nullptr, &wait);
    }

    // The settle wait and the memory read come before End, while the child is still alive; /proc
    // then reports the running process.
    usleep(static_cast<useconds_t>(settleMs) * 1000);
    auto status = ProcStatus(pid);
    End(pid);
    XCloseDisplay(display);
    std::printf("map_ms=%.3f cpu_ms=%.3f rss_kib=%ld anon_kib=%ld\n", mapped - start, cpuAtMap,
                status["VmRSS"], status["RssAnon"]);
    return 0;
}
