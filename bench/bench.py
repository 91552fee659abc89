#!/usr/bin/env python3
"""What an operator feels of airtemp_node, each figure measured beside a
minimal reference in the same run and given as a ratio:

  - the cost of one tick with its screen update (the real window offscreen,
    against a minimal Qt window doing the same visible work; snprintf + sendto
    beside them as the floor), in CPU time and, under callgrind, in
    instructions,
  - memory over 100,000 ticks from the first (the real window and the
    reference window on Xvfb, each ticked by its own timer cut to 1 ms),
  - start-up time and idle memory under Xvfb (against a Qt window showing
    Japanese text in the same font; the tick's reference window and an empty
    window for information),
  - the send period at "1秒" over 100+ sends (against a sender that sleeps to
    absolute deadlines).

    bench.py --node BUILD/airtemp/airtemp_node --bench-dir BUILD-BENCH/bench
             [--sends N] [--runs N] [--ticks N] [--skip-period]

Everything runs in a private network namespace of its own (the script
re-executes itself under `unshare -n`), on an Xvfb of its own. Exits 1 when
a figure misses its target.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from nodeharness import (  # noqa: E402
    Display, Failure, click, end, find_window, form_caption, form_path, isolate, program_env,
    read_form, start_clicks, status_kib)

ISOLATED_MARK = "NODE_BENCH_HOST_NETNS"
MINIMAL_CAPTION = "minimal_qt"
PERIOD_NS = 1_000_000_000


def fail(message):
    sys.exit(f"bench: {message}")


# --- figures -----------------------------------------------------------------


class Report:
    """Each figure beside its reference, printed as it comes and again at the end."""

    HEADER = (f"{'figure':44} {'airtemp_node':>14} {'reference':>14} {'of':18} {'ratio':>6}"
              "  target")

    def __init__(self):
        self.rows = []

    def add(self, figure, value, reference, of, unit, target="", limit=None, ratio=True,
            most=None, highest=None):
        """of: what the reference is; limit: the highest ratio allowed; most: the
        highest magnitude allowed; highest: the highest value allowed."""
        quotient = value / reference if reference else float("nan")
        verdict = ""
        if limit is not None or most is not None or highest is not None:
            over = ((limit is not None and not quotient <= limit) or
                    (most is not None and abs(value) > most) or
                    (highest is not None and value > highest))
            verdict = "MISSED" if over else "ok"
        shown = f"{quotient:6.2f}" if ratio else f"{'-':>6}"
        text = f"{value:10.3f} {unit:3} {reference:10.3f} {unit:3} {of:18} {shown}"
        self._row(figure, text, target, verdict)

    def note(self, figure, text, target="", verdict=""):
        self._row(figure, text, target, verdict)

    def missed(self):
        return [figure for figure, _, _, verdict in self.rows
                if verdict not in ("", "ok")]

    def _row(self, figure, text, target, verdict):
        self.rows.append((figure, text, target, verdict))
        print(f"  {figure:44} {text}  {target} {verdict}".rstrip(), flush=True)

    def print(self):
        print(f"\n{self.HEADER}")
        for figure, text, target, verdict in self.rows:
            print(f"{figure:44} {text}  {target} {verdict}".rstrip())


MODES = ("fixed", "sine", "random", "file")


def tick_cost(bench_dir, report):
    print("\n== cost of a tick (offscreen windows, Google Benchmark, interleaved; medians of "
          "CPU time)", flush=True)
    done = subprocess.run(
        [str(bench_dir / "bench_tick"), "--benchmark_format=json",
         "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
         "--benchmark_min_time=0.2"],
        capture_output=True, text=True,
        env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8"))
    if done.returncode != 0:
        fail(f"bench_tick: rc {done.returncode}: {done.stderr.strip()[-2000:]}")
    medians = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            if b.get("error_occurred"):
                fail(f"bench_tick {b['run_name']}: {b.get('error_message')}")
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            medians[b["run_name"]] = b["cpu_time"] * scale
    reference, floor = medians["reference"], medians["floor"]
    # One tick as the operator has it: value, log, label, broadcast and the
    # screen update that follows.
    for mode in MODES:
        report.add(f"one tick, {mode} mode (us)", medians[f"tick/{mode}"], reference,
                   "reference window", "us", "<= 1.5x", 1.5)
    report.add("  reference window's tick (us)", reference, floor, "floor", "us")
    for mode in MODES:
        report.add(f"  without the screen update, {mode} (us)",
                   medians[f"tick_unpainted/{mode}"], floor, "floor", "us")
    # Where a tick goes, step by step.
    for name, value in medians.items():
        if name.startswith("part/"):
            report.add(f"  step: {name[5:].replace('_', ' ')} (us)", value, floor, "floor",
                       "us")


def tick_instructions(bench_dir, report, workdir, ticks=300):
    """The same ticks counted in instructions under callgrind: a figure that
    the load of the machine does not move."""
    print(f"\n== instructions of a tick (callgrind, {ticks} ticks of each kind)", flush=True)
    if shutil.which("valgrind") is None:
        report.note("one tick, instructions", "left out: valgrind is not installed")
        return
    counts = {}
    for kind in ("reference", *MODES):
        out = workdir / f"callgrind-{kind}"
        out.mkdir()
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--instr-atstart=no",
             f"--callgrind-out-file={out}/cg.%p", str(bench_dir / "bench_tick"),
             "--instructions", kind, str(ticks)],
            capture_output=True, text=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8"))
        if done.returncode != 0:
            fail(f"bench_tick --instructions {kind}: rc {done.returncode}: "
                 f"{done.stderr.strip()[-2000:]}")
        for dump in out.iterdir():
            text = dump.read_text(errors="replace")
            if f"Trigger: Client Request: {kind}" in text:
                total = next(line for line in text.splitlines() if line.startswith("totals:"))
                counts[kind] = int(total.split()[1]) / ticks
        if kind not in counts:
            fail(f"bench_tick --instructions {kind}: no dump of the ticks")
    for mode in MODES:
        report.add(f"one tick, {mode} mode (k instructions)", counts[mode] / 1000,
                   counts["reference"] / 1000, "reference window", "k", "<= 1.5x", 1.5)


def tick_memory(bench_dir, display, workdir, report, ticks, interval_ms=1):
    print(f"\n== memory over {ticks} ticks from the first (windows on Xvfb, each ticked by its "
          f"own timer every {interval_ms} ms; one process each, all at once)", flush=True)
    env = program_env(display.name, workdir)
    command = [str(bench_dir / "bench_tick_memory")]
    # Memory does not move with the load of the machine: the windows run side
    # by side, so that the whole takes a few minutes.
    running = {kind: subprocess.Popen([*command, kind, str(ticks), str(interval_ms)],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                      env=env)
               for kind in ("reference", *MODES)}
    runs = {}
    try:
        for kind, process in running.items():
            out, err = process.communicate()
            if process.returncode != 0:
                fail(f"bench_tick_memory {kind}: rc {process.returncode}: {err.strip()[-2000:]}")
            fields = dict(f.split("=", 1) for f in out.split())
            for key in ("heap_kib", "anon_kib", "rss_kib", "inuse"):
                fields[key] = [int(v) for v in fields[key].split(",")]
            fields["inuse"] = [v / 1024 for v in fields["inuse"]]
            if int(fields["ticks"]) != ticks or int(fields["failed"]):
                fail(f"bench_tick_memory {kind}: {fields['failed']} of {fields['ticks']} ticks "
                     "did not send")
            runs[kind] = fields
    finally:
        for process in running.values():
            end(process)

    def level(values):
        # The highest point from before the first tick on: a text widget's
        # document piles up the text it no longer holds and, left alone,
        # frees it every few thousand ticks, so memory saws up and down; its
        # top is what the run reaches.
        return max(values) - values[0]

    def rise(values):
        # A pile that frees itself stops: the second half of the run reaches
        # no higher than the first. A leak goes on rising.
        half = len(values) // 2
        return max(values[half:]) - max(values[:half + 1])

    # Each window is judged against the reference window's own figures, with
    # room for the allocator's granularity: the bytes malloc has handed out,
    # and the anonymous resident memory the operator sees, which also keeps
    # what malloc holds free for reuse. Of it, the heap and what lies outside
    # are printed, as where a large block goes is malloc's choice; the whole
    # resident figure also moves with library and font pages.
    ref = runs["reference"]
    for run in runs.values():
        run["anon_all"] = [h + a for h, a in zip(run["heap_kib"], run["anon_kib"])]
    for mode in MODES:
        r = runs[mode]
        report.add(f"malloc'd bytes, growth over {ticks} ticks, {mode} (KiB)", level(r["inuse"]),
                   level(ref["inuse"]), "reference window", "KiB", "<= ref. + 16 KiB",
                   ratio=False, highest=max(level(ref["inuse"]), 0) + 16)
        report.add(f"  anonymous resident, growth, {mode} (KiB)", level(r["anon_all"]),
                   level(ref["anon_all"]), "reference window", "KiB", "<= ref. + 64 KiB",
                   ratio=False, highest=max(level(ref["anon_all"]), 0) + 64)
        for figure, key in (("  of it the heap (smaps)", "heap_kib"),
                            ("  of it outside the heap", "anon_kib"),
                            ("whole resident", "rss_kib")):
            report.add(f"  {figure}, {mode} (KiB)", level(r[key]), level(ref[key]),
                       "reference window", "KiB", ratio=False)
        for figure, key, most in (("malloc'd bytes", "inuse", 16),
                                  ("anonymous resident", "anon_all", 64)):
            report.add(f"  {figure}, 2nd half over 1st, {mode} (KiB)", rise(r[key]),
                       rise(ref[key]), "reference window", "KiB", f"<= ref. + {most} KiB",
                       ratio=False, highest=max(rise(ref[key]), 0) + most)


def font_sizes(form):
    """The pixel sizes of the fonts a form description draws with."""
    return sorted({str(abs(int(c.props["Font.Height"])))
                   for c in form.values() if "Font.Height" in c.props}, key=int)


def startup(bench_dir, node, display, workdir, report, runs):
    print(f"\n== start-up until the window is mapped, and idle memory ({runs} runs each, "
          "in turn, the order rotating; medians)", flush=True)
    env = program_env(display.name, workdir)
    minimal = str(bench_dir / "bench_minimal_qt")
    form = read_form(form_path("airtemp"))
    programs = [("reference", MINIMAL_CAPTION, [minimal, "--reference-window"]),
                ("label", MINIMAL_CAPTION, [minimal, "--japanese-text", *font_sizes(form)]),
                ("empty", MINIMAL_CAPTION, [minimal]),
                ("node", form_caption(form), [str(node)])]
    results = {key: [] for key, _, _ in programs}
    for run in range(runs + 1):
        turn = run % len(programs)
        for key, caption, command in programs[turn:] + programs[:turn]:
            done = subprocess.run([str(bench_dir / "bench_startup"), caption, "1500", *command],
                                  capture_output=True, text=True, env=env, cwd=str(workdir),
                                  timeout=60)
            if done.returncode != 0:
                fail(f"bench_startup {' '.join(command)}: {done.stderr.strip()}")
            fields = dict(f.split("=", 1) for f in done.stdout.split())
            if run > 0:  # the first run of each only warms the caches
                results[key].append({k: float(v) for k, v in fields.items()})

    def median(key, field, scale=1.0):
        return statistics.median(r[field] for r in results[key]) / scale

    # Judged against a window that shows Japanese text in the same font: the
    # fonts are paid for by both. Beside it, for information, the tick's
    # reference window (that text, a log and a label) and an empty window.
    japanese = "Japanese-text win."
    for figure, field, unit, scale, target, limit in (
            ("start-up until mapped (ms)", "map_ms", "ms", 1.0, "<= 1.2x", 1.2),
            ("  CPU time until mapped (ms)", "cpu_ms", "ms", 1.0, "", None),
            ("idle resident memory (MiB)", "rss_kib", "MiB", 1024, "<= 1.1x", 1.1),
            ("  idle anonymous memory (MiB)", "anon_kib", "MiB", 1024, "", None)):
        report.add(figure, median("node", field, scale), median("label", field, scale), japanese,
                   unit, target, limit)
    for key, of in (("reference", "reference window"), ("empty", "empty window")):
        report.add("  start-up until mapped (ms)", median("node", "map_ms"),
                   median(key, "map_ms"), of, "ms")
        report.add("  idle resident memory (MiB)", median("node", "rss_kib", 1024),
                   median(key, "rss_kib", 1024), of, "MiB")


class Arrivals:
    """Reads the receiver's output file as it grows."""

    def __init__(self, path):
        self.path = path

    def read(self):
        times, first_bytes = {}, {}
        try:
            text = Path(self.path).read_text()
        except OSError:
            return times, first_bytes
        for line in text.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[0] == "bytes":
                first_bytes[int(parts[1])] = bytes.fromhex(parts[2])
            elif len(parts) == 3:
                times.setdefault(int(parts[1]), []).append(int(parts[0]))
        return times, first_bytes

    def count(self, port=None):
        times = self.read()[0]
        return sum(map(len, times.values())) if port is None else len(times.get(port, []))


def wait_for(condition, timeout, what):
    end_at = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end_at:
            fail(f"timed out waiting for {what}")
        time.sleep(0.05)


def period_figures(arrivals):
    """Deviations of each period from 1000 ms and the drift after the last
    send, in ms; arrivals in ns."""
    periods = [b - a for a, b in zip(arrivals, arrivals[1:])]
    deviations = [abs(p - PERIOD_NS) / 1e6 for p in periods]
    drift = [(t - arrivals[0] - k * PERIOD_NS) / 1e6 for k, t in enumerate(arrivals)]
    # Least-squares slope of the drift over k: growth per 100 sends.
    n = len(drift)
    mean_k = (n - 1) / 2
    mean_d = sum(drift) / n
    slope = (sum((k - mean_k) * (d - mean_d) for k, d in enumerate(drift)) /
             sum((k - mean_k) ** 2 for k in range(n)))
    return {"median": statistics.median(deviations), "max": max(deviations),
            "drift": drift[-1], "slope": slope * 100, "periods": len(periods)}


def send_period(bench_dir, node, display, workdir, report, sends):
    print(f"\n== send period at 1秒 over {sends} sends (Xvfb; both senders at once)", flush=True)
    env = program_env(display.name, workdir)
    out = workdir / "arrivals.txt"
    receiver = subprocess.Popen([str(bench_dir / "bench_receiver"), str(out)])
    processes = [receiver]
    try:
        wait_for(lambda: out.exists() and out.read_text().startswith("ready"), 10,
                 "the receiver")
        arrivals = Arrivals(out)
        log = open(workdir / "node.log", "wb")
        program = subprocess.Popen([str(node)], env=env, cwd=str(workdir), stdout=log,
                                   stderr=subprocess.STDOUT)
        processes.append(program)
        form = read_form(form_path("airtemp"))
        window = find_window(env, form_caption(form), program)
        for point in start_clicks(form):
            click(env, window, *point)
            time.sleep(0.2)
        times, first = wait_for(lambda: arrivals.count() > 0 and arrivals.read(), 15,
                                "the first datagram of airtemp_node")
        node_port = next(iter(times))
        rss_first = status_kib(program.pid, "VmRSS")
        reference = subprocess.Popen(
            [str(bench_dir / "bench_reference_sender"), str(sends), "1000",
             first[node_port].hex()], stdout=subprocess.PIPE, text=True)
        processes.append(reference)
        line = reference.stdout.readline().split()
        if len(line) != 2 or line[0] != "port":
            fail("the reference sender did not start")
        reference_port = int(line[1])
        # A click that missed "1秒" would leave the node at 10 s.
        times = wait_for(lambda: arrivals.count(node_port) >= 2 and arrivals.read()[0], 15,
                         "the second send of airtemp_node")
        gap = (times[node_port][1] - times[node_port][0]) / 1e9
        if abs(gap - 1.0) > 0.3:
            fail(f"airtemp_node sends every {gap:.2f} s: the click on 1秒 missed")
        print(f"  airtemp_node from port {node_port}, reference from port {reference_port}; "
              f"about {sends + 3} s", flush=True)
        wait_for(lambda: arrivals.count(node_port) >= sends and reference.poll() is not None,
                 sends + 30, f"{sends} sends of each")
        rss_last = status_kib(program.pid, "VmRSS")
        time.sleep(0.2)
        times, _ = arrivals.read()
    finally:
        for p in reversed(processes):
            end(p)
    node_fig = period_figures(times[node_port][:sends])
    ref_times = times.get(reference_port, [])
    if len(ref_times) < sends:
        fail(f"only {len(ref_times)} datagrams of the reference sender arrived")
    ref_fig = period_figures(ref_times[:sends])
    sleeper = "sleeping sender"
    report.add("send period, median |deviation| (ms)", node_fig["median"], ref_fig["median"],
               sleeper, "ms", "<= 1 ms", most=1.0)
    report.add("send period, max |deviation| (ms)", node_fig["max"], ref_fig["max"], sleeper,
               "ms")
    # A drift can be either side of zero: no ratio.
    report.add(f"drift after send {sends - 1} (ms)", node_fig["drift"], ref_fig["drift"], sleeper,
               "ms", ratio=False)
    # Growth: more than 1 ms per 100 sends beyond what the reference shows.
    report.add("drift growth per 100 sends (ms)", node_fig["slope"], ref_fig["slope"], sleeper,
               "ms", "no growth", ratio=False, most=abs(ref_fig["slope"]) + 1.0)
    if rss_first and rss_last:
        report.note(f"real process RSS over {sends} sends",
                    f"{rss_first} KiB at the first send, {rss_last} KiB at the last "
                    f"({rss_last - rss_first:+d} KiB)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--node", required=True, type=Path)
    parser.add_argument("--bench-dir", required=True, type=Path)
    parser.add_argument("--sends", type=int, default=121)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--ticks", type=int, default=100000)
    parser.add_argument("--skip-period", action="store_true",
                        help="leave out the send-period run (it takes two minutes)")
    args = parser.parse_args()
    isolate(__file__, ISOLATED_MARK, "bench: ")
    node, bench_dir = args.node.resolve(), args.bench_dir.resolve()
    for binary in (node, *(bench_dir / n for n in (
            "bench_tick", "bench_tick_memory", "bench_startup", "bench_minimal_qt",
            "bench_receiver", "bench_reference_sender"))):
        if not os.access(binary, os.X_OK):
            fail(f"{binary} is not built")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    report = Report()
    try:
        display = Display()
        try:
            with tempfile.TemporaryDirectory(prefix="node_bench_") as tmp:
                workdir = Path(tmp)
                tick_cost(bench_dir, report)
                tick_instructions(bench_dir, report, workdir)
                tick_memory(bench_dir, display, workdir, report, args.ticks)
                startup(bench_dir, node, display, workdir, report, args.runs)
                if not args.skip_period:
                    send_period(bench_dir, node, display, workdir, report, args.sends)
        finally:
            display.close()
    except Failure as error:
        fail(str(error))
    report.print()
    missed = report.missed()
    if missed:
        print(f"\n{len(missed)} target(s) missed: " + "; ".join(f.strip() for f in missed))
        sys.exit(1)


if __name__ == "__main__":
    main()
