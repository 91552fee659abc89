#!/usr/bin/env python3
"""Long run of the air-temperature node at the 1-second interval: its memory
over time and every datagram it sends, counted by a receiver of our own.

    scripts/longrun.py [SECONDS] [--binary PATH] [--sample SECONDS]

SECONDS defaults to 3600. The program runs on an Xvfb display of its own,
inside a private network namespace (only lo, up, with a default route to it),
so nothing leaves the machine. xdotool picks "1秒" and presses "送信開始" where
the form places them; then every minute the process's resident memory is
read from /proc. At the end the script prints the memory growth and the
datagrams lost against the ticks the elapsed time holds, and exits non-zero
when a datagram was lost or malformed or the program ended early.
Not part of the test suite: it runs as long as it is told to.
"""

import argparse
import os
import re
import socket
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CAPTION = "ポルテナ Ver1.2(気温)"
PORT = 16520
INTERVAL = 1.0
# Design places (Left, Top, Width, Height) in the window's client area.
BUTTON_START = (192, 8, 75, 25)
RADIO_GROUP1 = (552, 16, 65, 89)
RADIO_ITEMS = 3
ISOLATED_MARK = "LONGRUN_HOST_NETNS"


def isolate():
    """Re-executes the script in a new network namespace; never goes on in
    the host's."""
    own = os.readlink("/proc/self/ns/net")
    if ISOLATED_MARK not in os.environ:
        env = dict(os.environ, **{ISOLATED_MARK: own})
        argv = ["unshare", "-n", sys.executable, str(Path(__file__).resolve()), *sys.argv[1:]]
        try:
            os.execvpe("unshare", argv, env)
        except OSError as error:
            sys.exit(f"cannot run unshare -n: {error}")
    if own == os.environ[ISOLATED_MARK]:
        sys.exit("still in the host's network namespace")
    for command in (["ip", "link", "set", "lo", "up"],
                    ["ip", "route", "add", "default", "dev", "lo"]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)}: {done.stderr.strip()}")
    # Asked of the namespace itself: /sys/class/net may still show the host's.
    interfaces = sorted(name for _, name in socket.if_nameindex())
    if interfaces != ["lo"]:
        sys.exit(f"the namespace has other interfaces than lo: {interfaces}")


class Receiver:
    """Counts the datagrams to port 16520 and those that are no XML."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        self.sock.bind(("0.0.0.0", PORT))
        self.sock.settimeout(0.1)
        self.lock = threading.Lock()
        self.times = []
        self.malformed = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            now = time.monotonic()
            try:
                ET.fromstring(data)
                bad = None
            except ET.ParseError:
                bad = data
            with self.lock:
                self.times.append(now)
                if bad is not None:
                    self.malformed.append(bad)

    def arrivals(self):
        with self.lock:
            return list(self.times)

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


def start_display():
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
         "-nolisten", "tcp", "-dpi", "96", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        process.kill()
        sys.exit("Xvfb did not start")
    return process, ":" + number.decode().strip()


def xdotool(env, *args, timeout=30):
    done = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def find_window(env):
    pattern = re.sub(r"([\\.^$|?*+()\[\]{}])", r"\\\1", CAPTION)
    out = xdotool(env, "search", "--sync", "--onlyvisible", "--name", pattern)
    for window in out.split():
        if xdotool(env, "getwindowname", window).rstrip("\n") == CAPTION:
            return window
    raise RuntimeError(f"no window captioned {CAPTION!r}")


def click(env, window, x, y):
    xdotool(env, "mousemove", "--sync", "--window", window, str(x), str(y))
    xdotool(env, "click", "1")


def radio_item_point(index):
    """Where the class library lays out item `index` of RadioGroup1: one
    column under the caption line, the rows sharing the height."""
    left, top, width, height = RADIO_GROUP1
    caption_height = 12
    room = height - caption_height - 5
    row = room // RADIO_ITEMS
    first = caption_height + 1 + (room % RADIO_ITEMS) // 2
    return left + 15, top + first + index * row + row // 2


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("seconds", nargs="?", type=int, default=3600)
    parser.add_argument("--binary", default=str(ROOT / "build" / "airtemp" / "airtemp_node"))
    parser.add_argument("--sample", type=int, default=60, help="seconds between memory samples")
    args = parser.parse_args()
    if args.seconds < 2:
        sys.exit("run for 2 seconds at least")
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no program at {args.binary} (scripts/build.sh release)")
    isolate()

    receiver = Receiver()
    display, display_name = start_display()
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LANGUAGE", ISOLATED_MARK)}
    env.update(DISPLAY=display_name, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    log = open(os.devnull, "wb")
    program = subprocess.Popen([args.binary], env=env, stdout=log, stderr=subprocess.STDOUT)
    status = 0
    try:
        window = find_window(env)
        time.sleep(0.5)  # let the window settle before the first click
        click(env, window, *radio_item_point(0))
        x, y, w, h = BUTTON_START
        click(env, window, x + w // 2, y + h // 2)
        started = time.monotonic()

        samples = [(0.0, resident_kb(program.pid))]
        deadline = started + 5 * INTERVAL
        while not receiver.arrivals() and time.monotonic() < deadline:
            time.sleep(0.05)
        arrivals = receiver.arrivals()
        if not arrivals:
            raise RuntimeError("nothing was sent within 5 s of the start: is 1秒 picked?")
        first = arrivals[0]
        # Stop counting half an interval after a tick, away from any boundary.
        ticks = args.seconds
        end = first + (ticks - 1) * INTERVAL + INTERVAL / 2
        next_sample = started + args.sample
        while True:
            now = time.monotonic()
            if program.poll() is not None:
                raise RuntimeError(f"the program ended with {program.returncode}")
            if now >= next_sample:
                samples.append((now - started, resident_kb(program.pid)))
                print(f"{samples[-1][0]:8.0f} s  VmRSS {samples[-1][1]} kB", flush=True)
                next_sample += args.sample
            if now >= end:
                break
            time.sleep(min(0.5, max(0.0, min(end, next_sample) - now)))
        samples.append((time.monotonic() - started, resident_kb(program.pid)))

        got = [t for t in receiver.arrivals() if t <= end]
        lost = ticks - len(got)
        drift_ms = (got[-1] - (first + (len(got) - 1) * INTERVAL)) * 1000 if got else 0.0
        # Growth from the first sample after the warm-up minute where there is one.
        base = samples[1] if len(samples) > 2 else samples[0]
        last = samples[-1]
        growth = last[1] - base[1]
        print(f"program      {args.binary}")
        print(f"duration     {end - started:.1f} s, first send {(first - started) * 1000:.0f} ms "
              "after the start")
        print(f"memory       VmRSS {samples[0][1]} kB at the start, {base[1]} kB at "
              f"{base[0]:.0f} s, {last[1]} kB at {last[0]:.0f} s: growth {growth:+d} kB "
              f"({growth / base[1] * 100:+.2f} %), peak {max(s[1] for s in samples)} kB")
        print(f"datagrams    {len(got)} received for {ticks} ticks: {max(lost, 0)} lost"
              + (f", {-lost} extra" if lost < 0 else "")
              + f", {len(receiver.malformed)} malformed")
        print(f"timing       last send {drift_ms:+.1f} ms off the 1-second grid of the first")
        if lost != 0 or receiver.malformed:
            status = 1
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        status = 1
    finally:
        if program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        log.close()
        display.terminate()
        try:
            display.wait(10)
        except subprocess.TimeoutExpired:
            display.kill()
            display.wait()
        receiver.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
