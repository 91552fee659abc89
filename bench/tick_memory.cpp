// Memory of a long run as the operator has it, in minutes: one window, shown
// on the X display of $DISPLAY, ticked by its own timer through the event
// loop, its interval cut short so that a day of ticks takes minutes:
//   bench_tick_memory WINDOW TICKS [INTERVAL_MS]
// WINDOW is "reference" (the minimal Qt window doing the same visible work)
// or a value mode of the air-temperature window: fixed, sine, random, file.
// One process per window, so that neither lives on memory the other freed.
// Prints one line: "run=WINDOW ticks=N every=K failed=F heap_kib=H0,H1,...
// anon_kib=A0,A1,... rss_kib=R0,R1,... inuse=U0,U1,...": the resident kB of
// the heap, the anonymous kB outside it and the whole resident kB (from
// /proc/self/smaps), and the bytes malloc has handed out, before the first
// tick, after every K ticks and after the last.
#include <malloc.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "airtemp_window.h"
#include "node/LocalAddress.h"
#include "reference_window.h"

namespace {

struct Sample {
    long heap = 0, anon = 0, rss = 0;
    std::size_t inUse = 0;
};

// Read with stdio into a fixed buffer: the reading itself allocates nothing
// that stays.
Sample Take() {
    Sample s;
    if (FILE* f = std::fopen("/proc/self/smaps", "re")) {
        char line[512];
        bool heap = false;
        while (std::fgets(line, sizeof line, f) != nullptr) {
            char key[64];
            long kb = 0;
            if (std::sscanf(line, "%63s %ld", key, &kb) != 2 || key[std::strlen(key) - 1] != ':') {
                heap = std::strstr(line, "[heap]") != nullptr;  // a mapping's first line
                continue;
            }
            if (std::strcmp(key, "Rss:") == 0) {
                s.rss += kb;
                if (heap) s.heap += kb;
            } else if (std::strcmp(key, "Anonymous:") == 0 && !heap) {
                s.anon += kb;
            }
        }
        std::fclose(f);
    }
    const struct mallinfo2 info = mallinfo2();
    s.inUse = info.uordblks + info.hblkhd;
    return s;
}

// Counts the ticks the window's timer makes, samples before the first, then
// every `every` ticks, each time before the next tick, when the screen update
// of the last is done, and leaves the event loop after the last tick.
class Recorder {
public:
    // The room for every sample is taken at once: the samples grow nothing.
    Recorder(long ticks, long every) : ticks_(ticks), every_(every) {
        samples_.reserve(static_cast<std::size_t>(ticks / every + 2));
    }

    // At the start of every timer event; false once all ticks have been made.
    bool BeforeTick() {
        if (done_ >= ticks_) return false;
        if (done_ % every_ == 0) samples_.push_back(Take());
        return true;
    }
    void AfterTick(bool sent) {
        if (!sent) ++failed_;
        if (++done_ == ticks_) QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    }

    // Once the last screen update is done.
    void Print(const char* name) {
        samples_.push_back(Take());
        std::string heap, anon, rss, inUse;
        for (const Sample& s : samples_) {
            const char* sep = heap.empty() ? "" : ",";
            heap += sep + std::to_string(s.heap);
            anon += sep + std::to_string(s.anon);
            rss += sep + std::to_string(s.rss);
            inUse += sep + std::to_string(s.inUse);
        }
        std::printf(
            "run=%s ticks=%ld every=%ld failed=%ld heap_kib=%s anon_kib=%s rss_kib=%s inuse=%s\n",
            name, done_, every_, failed_, heap.c_str(), anon.c_str(), rss.c_str(), inUse.c_str());
        std::fflush(stdout);
    }

private:
    long ticks_;
    long every_;
    long done_ = 0;
    long failed_ = 0;
    std::vector<Sample> samples_;
};

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s reference|fixed|sine|random|file TICKS [INTERVAL_MS]\n"
                 "  (on the X display of $DISPLAY, in a private network namespace)\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::getenv("DISPLAY") == nullptr) return Usage(argv[0]);
    if (!bench::PrepareDisplayProcess(argv[0])) return 1;
    const std::string which = argv[1];
    const long ticks = std::atol(argv[2]);
    const int interval = argc > 3 ? std::atoi(argv[3]) : 1;
    if (ticks < 1 || interval < 1) return Usage(argv[0]);
    // 400 samples: a text widget's document left alone frees the text it
    // piled up every few thousand ticks, and its highest point is to be seen.
    Recorder recorder(ticks, std::max(1L, ticks / 400));

    if (which == "reference") {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        bench::ReferenceWindow reference(node::GetLocalAddress());
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!recorder.BeforeTick()) return;
            recorder.AfterTick(reference.Tick());
        });
        timer.start(interval);
        QApplication::exec();
        QCoreApplication::processEvents();
        recorder.Print("reference");
        return 0;
    }

    bench::Mode mode{};
    if (!bench::ParseMode(which, mode)) return Usage(argv[0]);
    bench::AirTempWindow window;
    window.Select(mode);
    airtemp::TForm1& form = window.Form();
    window.StartAtOneSecond();
    // The window's own timer, its tick wrapped to be counted.
    vcl::TNotifyEvent tick = form.Timer1->OnTimer;
    form.Timer1->OnTimer = [&](vcl::TObject* sender) {
        if (!recorder.BeforeTick()) return;
        tick(sender);
        recorder.AfterTick(window.LastLine().find('\t') != std::string::npos);
    };
    form.Timer1->SetInterval(static_cast<unsigned>(interval));
    QApplication::exec();
    QCoreApplication::processEvents();
    recorder.Print(bench::ModeName(mode));
    return 0;
}
