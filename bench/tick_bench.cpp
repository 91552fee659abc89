// The cost of one tick of the real air-temperature window, in each
// generation mode, with the screen update that follows it, against a minimal
// Qt window doing the same visible work; beside them the floor that only
// formats and sends, and the steps of a tick one by one.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <QFontInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "airtemp_window.h"
#include "node/CcmMessage.h"
#include "reference.h"
#include "reference_window.h"
#include "vcl/sysutils.h"

namespace {

bench::AirTempWindow* g_window = nullptr;
bench::ReferenceWindow* g_reference = nullptr;

void Floor(benchmark::State& state) {
    const bench::BroadcastSocket socket;
    const std::string ip = g_window->Form().EditIP->Text();
    char buffer[1024];
    for (auto _ : state) {
        const int n = bench::FormatMessage(buffer, sizeof buffer, "15.0", ip.c_str());
        if (!socket.Send(buffer, static_cast<std::size_t>(n))) {
            state.SkipWithError("sendto failed");
            break;
        }
    }
}

// The timed loops apart, so that a profiler can collect them alone:
//   valgrind --tool=callgrind --toggle-collect='*TimedTicks*' bench_tick ...
[[gnu::noinline]] void TimedReferenceTicks(benchmark::State& state, bench::ReferenceWindow& w) {
    for (auto _ : state) {
        if (!w.Tick()) {
            state.SkipWithError("sendto failed");
            break;
        }
        w.Paint();
    }
}

void Reference(benchmark::State& state) {
    bench::ReferenceWindow& w = *g_reference;
    for (int i = 0; i < 20; ++i) w.Tick();  // the log full
    w.Paint();
    TimedReferenceTicks(state, w);
}

[[gnu::noinline]] void TimedTicks(benchmark::State& state, bench::AirTempWindow& w, bool paint) {
    for (auto _ : state) {
        w.Tick();
        if (paint) w.Paint();
    }
}

void Tick(benchmark::State& state, bench::Mode mode, bool paint) {
    bench::AirTempWindow& w = *g_window;
    w.Select(mode);
    for (int i = 0; i < 20; ++i) w.Tick();  // the log full, the file open
    w.Paint();
    TimedTicks(state, w, paint);
    if (w.LastLine().find('\t') == std::string::npos)
        state.SkipWithError(("the tick did not send: " + w.LastLine()).c_str());
}

// The steps of a fixed-mode tick one by one, to show where its time goes.
void PartValue(benchmark::State& state) {
    airtemp::TForm1& f = g_window->Form();
    for (auto _ : state) {
        const std::string maxText = f.NormalizeValueText(f.EditValue->Text());
        const std::string minText = f.NormalizeValueText(f.EditValueMin->Text());
        benchmark::DoNotOptimize(minText);
        benchmark::DoNotOptimize(f.ValueText(f.ShakeValue(f.TextToValue(maxText))));
    }
}

void PartTimeText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vcl::TimeToStrNow());
}

// One line in, the oldest out, and the screen updated: the log at its steady
// 15 lines.
void PartLog(benchmark::State& state) {
    vcl::TStrings& lines = g_window->Form().Memo1->Lines();
    const std::string time = vcl::TimeToStrNow() + "\t";
    const std::string lineTexts[] = {time + "14.9", time + "15.0", time + "15.1"};
    int i = 0;
    for (auto _ : state) {
        lines.Add(lineTexts[i++ % 3]);
        while (lines.Count() > node::kLogLines) lines.Delete(0);
        g_window->Paint();
    }
}

// The three value texts that the jitter makes of 15.0, in turn, each shown.
void PartLabel(benchmark::State& state) {
    vcl::TLabel* label = g_window->Form().LabelNow;
    const std::string texts[] = {"14.9", "15.0", "15.1"};
    int i = 0;
    for (auto _ : state) {
        label->SetCaption(texts[i++ % 3]);
        g_window->Paint();
    }
}

void PartMessage(benchmark::State& state) {
    airtemp::TForm1& f = g_window->Form();
    for (auto _ : state) {
        node::CcmFields fields;
        fields.type = f.EditCCM1->Text();
        fields.room = f.CSpinRm1->Value();
        fields.region = f.CSpinRe1->Value();
        fields.order = f.CSpinOr1->Value();
        fields.priority = f.CSpinPr1->Value();
        fields.ip = f.EditIP->Text();
        benchmark::DoNotOptimize(vcl::ToAnsiCodePage(node::BuildCcmMessage(fields, "15.0")));
    }
}

void PartBroadcast(benchmark::State& state) {
    airtemp::TForm1& f = g_window->Form();
    char buffer[1024];
    const int n = bench::FormatMessage(buffer, sizeof buffer, "15.0", f.EditIP->Text().c_str());
    const std::string_view message(buffer, static_cast<std::size_t>(n));
    for (auto _ : state) f.IdUDPClient1->Broadcast(message, bench::kPort);
}

// Under callgrind (--instr-atstart=no): the instructions of TICKS whole ticks
// of one kind, the window warmed up first, dumped as one part named KIND.
int CountInstructions(const std::string& kind, long ticks) {
    bench::AirTempWindow& w = *g_window;
    bench::ReferenceWindow& r = *g_reference;
    const bool reference = kind == "reference";
    if (!reference) {
        bool known = false;
        for (const bench::Mode mode :
             {bench::Mode::Fixed, bench::Mode::Sine, bench::Mode::Random, bench::Mode::File})
            if (kind == bench::ModeName(mode)) {
                w.Select(mode);
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "bench_tick: no tick of the kind %s\n", kind.c_str());
            return 2;
        }
    }
    const auto tick = [&] {
        if (reference) {
            r.Tick();
            r.Paint();
        } else {
            w.Tick();
            w.Paint();
        }
    };
    for (int i = 0; i < 20; ++i) tick();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (long i = 0; i < ticks; ++i) tick();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(kind.c_str());
    return 0;
}

// A reference drawn in another face or size would not be like for like.
bool SameFont(const QWidget* node, const QWidget* reference, const char* what) {
    const QFontInfo a(node->font()), b(reference->font());
    if (a.family() == b.family() && a.pixelSize() == b.pixelSize()) return true;
    std::fprintf(stderr, "bench_tick: the %s draws in %s %dpx, the reference in %s %dpx\n", what,
                 a.family().toUtf8().constData(), a.pixelSize(), b.family().toUtf8().constData(),
                 b.pixelSize());
    return false;
}

}  // namespace

//   bench_tick [GOOGLE BENCHMARK OPTIONS]
//   bench_tick --instructions KIND TICKS   (KIND: reference, fixed, sine, ...)
int main(int argc, char** argv) {
    if (!bench::PrepareProcess(argv[0])) return 1;
    const bool counting = argc == 4 && std::strcmp(argv[1], "--instructions") == 0;
    if (!counting) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    }
    bench::AirTempWindow window;
    g_window = &window;
    bench::ReferenceWindow reference(window.Form().EditIP->Text());
    g_reference = &reference;
    if (!SameFont(window.Form().Memo1->Widget(), reference.Log(), "log") ||
        !SameFont(window.Form().LabelNow->Widget(), reference.Label(), "current-value label"))
        return 1;
    if (counting) return CountInstructions(argv[2], std::atol(argv[3]));

    benchmark::RegisterBenchmark("floor", Floor);
    benchmark::RegisterBenchmark("reference", Reference);
    for (const bench::Mode mode :
         {bench::Mode::Fixed, bench::Mode::Sine, bench::Mode::Random, bench::Mode::File}) {
        const std::string name = bench::ModeName(mode);
        benchmark::RegisterBenchmark(("tick/" + name).c_str(), Tick, mode, true);
        benchmark::RegisterBenchmark(("tick_unpainted/" + name).c_str(), Tick, mode, false);
    }
    benchmark::RegisterBenchmark("part/value", PartValue);
    benchmark::RegisterBenchmark("part/time_text", PartTimeText);
    benchmark::RegisterBenchmark("part/log_shown", PartLog);
    benchmark::RegisterBenchmark("part/label_shown", PartLabel);
    benchmark::RegisterBenchmark("part/message", PartMessage);
    benchmark::RegisterBenchmark("part/broadcast", PartBroadcast);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
