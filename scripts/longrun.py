#!/usr/bin/env python3
"""Long run of the air-temperature node at the 1-second interval: its memory
over time and every datagram it sends, counted by a receiver of our own.

    scripts/longrun.py [SECONDS] [--binary PATH] [--sample SECONDS]
                       [--heap-log FILE] [--heap-sample SECONDS] [--timer-ms MS]

SECONDS defaults to 3600. The program runs on an Xvfb display of its own,
inside a private network namespace (only lo, up, with a default route to it),
so nothing leaves the machine. xdotool picks "1秒" and presses "送信開始" where
the form description places them; then every minute the process's resident
memory is read from /proc, and every --heap-sample seconds its heap and its
anonymous memory outside the heap from /proc/PID/smaps (each sample also
written to --heap-log). At the end the script prints the memory growth and
the datagrams lost against the ticks the elapsed time holds, and exits
non-zero when a datagram was lost or malformed or the program ended early.
Not part of the test suite: it runs as long as it is told to.

With --timer-ms the program's 1-second timer fires every MS milliseconds (a
library of the benchmarks, build-bench/bench/bench_fast_timer.so, preloaded;
scripts/bench.sh builds it), so that days of ticks pass in minutes: then the
ticks are counted from the datagrams, and the heap and the anonymous memory
are given by the tick; nothing is said of lost datagrams or of timing.
"""

import argparse
import os
import socket
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "tests" / "support"))
from nodeharness import (  # noqa: E402
    Display, Failure, Receiver, click, end, find_window, form_caption, form_path, isolate,
    program_env, read_form, start_clicks, status_kib)

INTERVAL = 1.0
ISOLATED_MARK = "LONGRUN_HOST_NETNS"
FAST_TIMER = ROOT / "build-bench" / "bench" / "bench_fast_timer.so"


def resident_kb(pid):
    kb = status_kib(pid, "VmRSS")
    if kb is None:
        raise Failure("no VmRSS")
    return kb


def heap_and_anon_kb(pid):
    """Rss of [heap] and the anonymous kB of every other mapping."""
    heap = anon = 0
    region = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        fields = line.split()
        if not fields:
            continue
        if not fields[0].endswith(":"):
            region = fields[5] if len(fields) > 5 else ""
        elif fields[0] == "Rss:" and region == "[heap]":
            heap += int(fields[1])
        elif fields[0] == "Anonymous:" and region != "[heap]":
            anon += int(fields[1])
    return heap, anon


class Counter(Receiver):
    """The datagrams to the port, counted, none kept: a fast timer sends
    hundreds a second."""

    def _run(self):
        while self.running:
            try:
                self.sock.recv(65536)
            except socket.timeout:
                continue
            with self.changed:
                self.got.append(None)


def fast_run(args, env, program, window, form, heap_log):
    """The ticks at --timer-ms for SECONDS: the heap and the anonymous memory
    outside it by the tick."""
    counter = Counter(buffer_bytes=1 << 22)
    try:
        samples = []

        def sample():
            ticks, (heap, anon) = counter.count(), heap_and_anon_kb(program.pid)
            samples.append((ticks, heap, anon))
            line = f"{ticks:9d} ticks  heap {heap} kB  anon {anon} kB"
            if heap_log:
                heap_log.write(line + "\n")
            print(line, flush=True)

        for point in start_clicks(form):
            click(env, window, *point)
        started = time.monotonic()
        sample()
        while time.monotonic() - started < args.seconds:
            time.sleep(min(args.heap_sample, max(0.0, started + args.seconds - time.monotonic())))
            if program.poll() is not None:
                raise Failure(f"the program ended with {program.returncode}")
            sample()
    finally:
        counter.close()
    if samples[-1][0] == 0:
        raise Failure("nothing was sent: is 1秒 picked, is the timer library preloaded?")
    first, last = samples[0], samples[-1]
    third = next(s for s in samples if s[0] >= last[0] / 3)
    peak = max(samples, key=lambda s: s[1])
    print(f"program      {args.binary}, its 1-second timer every {args.timer_ms} ms")
    print(f"ticks        {last[0]} in {args.seconds} s")
    print(f"heap         {first[1]} kB at the start, {third[1]} kB at tick {third[0]}, "
          f"{last[1]} kB at tick {last[0]}: {last[1] - third[1]:+d} kB from a third of the "
          f"ticks on; peak {peak[1]} kB at tick {peak[0]}")
    # A pile that frees itself has its peak early and stays below it.
    later = [s[1] for s in samples if s[0] >= 2 * peak[0]]
    if later:
        print(f"             at most {max(later)} kB from tick {2 * peak[0]} on")
    print(f"anonymous    outside the heap {first[2]} kB at the start, {last[2]} kB at the end, "
          f"peak {max(s[2] for s in samples)} kB")


def well_formed(data):
    try:
        ET.fromstring(data)
        return True
    except ET.ParseError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("seconds", nargs="?", type=int, default=3600)
    parser.add_argument("--binary", default=str(ROOT / "build" / "airtemp" / "airtemp_node"))
    parser.add_argument("--sample", type=int, default=60, help="seconds between memory samples")
    parser.add_argument("--heap-log", help="file for heap and anonymous kB from smaps")
    parser.add_argument("--heap-sample", type=int, default=30,
                        help="seconds between smaps samples")
    parser.add_argument("--timer-ms", type=int,
                        help="the 1-second timer fires every MS ms (memory only)")
    args = parser.parse_args()
    if args.seconds < 2:
        sys.exit("run for 2 seconds at least")
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no program at {args.binary} (scripts/build.sh release)")
    if args.timer_ms is not None and (args.timer_ms < 1 or not FAST_TIMER.exists()):
        sys.exit(f"--timer-ms takes 1 ms or more and {FAST_TIMER} "
                 "(cmake --build build-bench --target bench_fast_timer)")
    isolate(__file__, ISOLATED_MARK)
    form = read_form(form_path("airtemp"))

    receiver = Receiver(buffer_bytes=1 << 20) if args.timer_ms is None else None
    try:
        display = Display()
    except Failure as error:
        sys.exit(str(error))
    env = program_env(display.name)
    env.pop(ISOLATED_MARK)
    if args.timer_ms is not None:
        env.update(LD_PRELOAD=str(FAST_TIMER), NODE_FAST_TIMER_MS=str(args.timer_ms))
    log = open(os.devnull, "wb")
    program = subprocess.Popen([args.binary], env=env, stdout=log, stderr=subprocess.STDOUT)
    status = 0
    heap_log = None
    try:
        window = find_window(env, form_caption(form), program)
        if args.timer_ms is not None:
            heap_log = open(args.heap_log, "w", buffering=1) if args.heap_log else None
            fast_run(args, env, program, window, form, heap_log)
            return 0
        for point in start_clicks(form):
            click(env, window, *point)
        started = time.monotonic()

        samples = [(0.0, resident_kb(program.pid))]
        heap_log = open(args.heap_log, "w", buffering=1) if args.heap_log else None
        heap_samples = []

        def sample_heap(at):
            heap, anon = heap_and_anon_kb(program.pid)
            heap_samples.append((at, heap, anon))
            if heap_log:
                heap_log.write(f"{at:8.0f} s  heap {heap} kB  anon {anon} kB\n")

        sample_heap(0.0)
        next_heap = started + args.heap_sample
        arrivals = receiver.wait_for(1, started + 5 * INTERVAL - time.monotonic())
        if not arrivals:
            raise Failure("nothing was sent within 5 s of the start: is 1秒 picked?")
        first = arrivals[0][0]
        # Stop counting half an interval after a tick, away from any boundary.
        ticks = args.seconds
        stop = first + (ticks - 1) * INTERVAL + INTERVAL / 2
        next_sample = started + args.sample
        while True:
            now = time.monotonic()
            if program.poll() is not None:
                raise Failure(f"the program ended with {program.returncode}")
            if now >= next_sample:
                samples.append((now - started, resident_kb(program.pid)))
                print(f"{samples[-1][0]:8.0f} s  VmRSS {samples[-1][1]} kB", flush=True)
                next_sample += args.sample
            if now >= next_heap:
                sample_heap(now - started)
                next_heap += args.heap_sample
            if now >= stop:
                break
            time.sleep(min(0.5, max(0.0, min(stop, next_sample) - now)))
        samples.append((time.monotonic() - started, resident_kb(program.pid)))

        received = receiver.since(0)
        got = [t for t, _, _ in received if t <= stop]
        malformed = sum(not well_formed(data) for _, data, _ in received)
        lost = ticks - len(got)
        drift_ms = (got[-1] - (first + (len(got) - 1) * INTERVAL)) * 1000 if got else 0.0
        # Growth from the first sample after the warm-up minute where there is one.
        base = samples[1] if len(samples) > 2 else samples[0]
        last = samples[-1]
        growth = last[1] - base[1]
        print(f"program      {args.binary}")
        print(f"duration     {stop - started:.1f} s, first send {(first - started) * 1000:.0f} ms "
              "after the start")
        print(f"memory       VmRSS {samples[0][1]} kB at the start, {base[1]} kB at "
              f"{base[0]:.0f} s, {last[1]} kB at {last[0]:.0f} s: growth {growth:+d} kB "
              f"({growth / base[1] * 100:+.2f} %), peak {max(s[1] for s in samples)} kB")
        sample_heap(time.monotonic() - started)
        # The heap from a third of the run on: a pile that frees itself
        # levels off, a leak goes on.
        h0, hl = heap_samples[0], heap_samples[-1]
        third = next(s for s in heap_samples if s[0] >= hl[0] / 3)
        print(f"heap         {h0[1]} kB at the start, {third[1]} kB at {third[0]:.0f} s, "
              f"{hl[1]} kB at {hl[0]:.0f} s: {hl[1] - third[1]:+d} kB from a third of the run "
              f"on, peak {max(s[1] for s in heap_samples)} kB (smaps, every {args.heap_sample} s)")
        print(f"anonymous    outside the heap {h0[2]} kB at the start, {third[2]} kB at "
              f"{third[0]:.0f} s, {hl[2]} kB at {hl[0]:.0f} s, peak "
              f"{max(s[2] for s in heap_samples)} kB")
        print(f"datagrams    {len(got)} received for {ticks} ticks: {max(lost, 0)} lost"
              + (f", {-lost} extra" if lost < 0 else "")
              + f", {malformed} malformed")
        print(f"timing       last send {drift_ms:+.1f} ms off the 1-second grid of the first")
        if lost != 0 or malformed:
            status = 1
    except (Failure, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        status = 1
    finally:
        end(program)
        log.close()
        if heap_log:
            heap_log.close()
        display.close()
        if receiver:
            receiver.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
