// Memory over many ticks of the real air-temperature window, offscreen and
// repainted after every tick, against the reference window doing the same
// visible work:
//   bench_tick_memory [TICKS]
// Prints one line per run: "run=NAME ticks=N failed=F rss_kib=R0,R1,...
// anon_kib=A0,A1,... heap=H0,H1,...", resident and anonymous resident memory
// and the bytes malloc has handed out, before the ticks and after every
// hundredth of them.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "airtemp_window.h"
#include "reference_window.h"

namespace {

long StatusKib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

std::size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Warms up, then takes `ticks` steps with a checkpoint after every hundredth.
// A text document lets the text it no longer holds pile up for some thousand
// lines before it frees it: the warm-up takes two such rounds, so that what
// follows starts from where memory settles, and the checkpoints are close
// enough to catch the low points between.
void Measure(const char* name, long ticks, const std::function<bool()>& step) {
    for (int i = 0; i < 8000; ++i) step();
    std::string rss = std::to_string(StatusKib("VmRSS:"));
    std::string anon = std::to_string(StatusKib("RssAnon:"));
    std::string heap = std::to_string(HeapBytes());
    long failed = 0;
    for (int part = 1; part <= 100; ++part) {
        for (long i = ticks * (part - 1) / 100; i < ticks * part / 100; ++i)
            if (!step()) ++failed;
        rss += "," + std::to_string(StatusKib("VmRSS:"));
        anon += "," + std::to_string(StatusKib("RssAnon:"));
        heap += "," + std::to_string(HeapBytes());
    }
    std::printf("run=%s ticks=%ld failed=%ld rss_kib=%s anon_kib=%s heap=%s\n", name, ticks, failed,
                rss.c_str(), anon.c_str(), heap.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::PrepareProcess(argv[0])) return 1;
    const long ticks = argc > 1 ? std::atol(argv[1]) : 10000;

    bench::AirTempWindow window;
    bench::ReferenceWindow reference(window.Form().EditIP->Text());
    Measure("reference", ticks, [&] {
        const bool sent = reference.Tick();
        reference.Paint();
        return sent;
    });
    for (const bench::Mode mode :
         {bench::Mode::Fixed, bench::Mode::Sine, bench::Mode::Random, bench::Mode::File}) {
        window.Select(mode);
        Measure(bench::ModeName(mode), ticks, [&] {
            window.Tick();
            window.Paint();
            return window.LastLine().find('\t') != std::string::npos;
        });
    }
    return 0;
}
