// Preloaded into a node program for a long run in minutes: its 1-second
// timer fires every NODE_FAST_TIMER_MS milliseconds instead, the rest of the
// program as it is (scripts/longrun.py --timer-ms). Every other interval
// stays.
#include <dlfcn.h>

#include <QTimer>
#include <cstdlib>

namespace {
int FastInterval() {
    const char* text = std::getenv("NODE_FAST_TIMER_MS");
    const int ms = text != nullptr ? std::atoi(text) : 0;
    return ms > 0 ? ms : 1000;
}
}  // namespace

void QTimer::start(int msec) {
    using Start = void (*)(QTimer*, int);
    static const Start next = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN6QTimer5startEi"));
    static const int fast = FastInterval();
    next(this, msec == 1000 ? fast : msec);
}
