#!/usr/bin/env python3
"""Whole-program tests: each node program runs as a process on a virtual X
display inside a private network namespace, is clicked and typed into with
xdotool as an operator would, and every datagram it broadcasts is checked by a
receiver of our own.

    node_e2e.py PROGRAM BINARY [--form UNIT1.DFM]   one program
    node_e2e.py --build-dir DIR                      every program built in DIR

Only the standard library; the programs are driven through Xvfb and xdotool.
"""

import argparse
import dataclasses
import os
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent.parent
FIXTURE = HERE / "fixtures" / "values_crlf.txt"

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(SOURCE_ROOT / "tests" / "support"))
from nodeharness import (  # noqa: E402
    Display, Failure, Receiver, Window, check, form_path, isolate, program_env, read_form,
    require_isolated, wait_until)

INTERVAL = 1.0  # "1秒"
# Seconds the first send may come late for the click to reach the program.
TOLERANCE = 0.3
# Seconds a send may stray from the grid of the first. Sends of the healthy
# programs strayed 5 ms at most on this 8-core machine at load 6, 16 ms at 12
# and 53 ms at 19 (five programs at once beside busy loops).
GRID_TOLERANCE = 0.08
QUIET = 1.5  # seconds without a datagram that show that sending has ended
# Seconds a datagram sent before sending ended may take to reach the receiver.
IN_FLIGHT = 0.25
TYPED_IP = "192.168.10.20"
ISOLATED_MARK = "NODE_E2E_HOST_NETNS"

MESSAGE = (
    '<?xml version="1.0"?><UECS ver="1.00-E10"><DATA type="%s" room="%d" region="%d" '
    'order="%d" priority="%d">%s</DATA><IP>%s</IP></UECS>'
)
RUNNING = "  動作中"
STOPPED = "  停止中"


@dataclasses.dataclass(frozen=True)
class Program:
    caption: str
    ccm_type: str
    # Whether CheckShake is ticked at start; None where the operator cannot
    # reach it (hidden).
    jitter_ticked: bool | None
    # First sends of a fresh process with the design settings.
    defaults: list
    # The fixed value with the jitter off.
    fixed: str
    # First random-mode sends of a fresh process, jitter off: the generator's
    # first draws are 130, 10982, 1090, 11656.
    random_first: list
    # The fixture played in a loop, jitter off: "12.5", "13.0", "  -3.25 deg",
    # then the first line again.
    file_values: list


PROGRAMS = {
    "airtemp": Program(
        caption="ポルテナ Ver1.2(気温)",
        ccm_type="InAirTemp",
        jitter_ticked=True,
        defaults=["14.9", "14.9", "14.9", "14.9"],
        fixed="15.0",
        random_first=["11.9", "12.3"],
        file_values=["12.5", "13.0", "-3.3", "12.5"],
    ),
    "solarrad": Program(
        caption="ポルテナ Ver1.2(外日射)",
        ccm_type="WRadiation",
        jitter_ticked=True,
        defaults=["0.99", "0.99", "0.99", "0.99"],
        fixed="1.00",
        random_first=["0.61", "0.41"],
        file_values=["12.50", "13.00", "-3.25", "12.50"],
    ),
    "windspeed": Program(
        caption="ポルテナ Ver1.2(風速)",
        ccm_type="WWindSpeed",
        jitter_ticked=False,
        defaults=["10", "10", "10", "10"],
        fixed="10",
        random_first=["9", "4"],
        file_values=["12", "13", "-3", "12"],
    ),
    "rainfall": Program(
        caption="ポルテナ Ver1.2(降雨)",
        ccm_type="WRainfall",
        jitter_ticked=None,
        defaults=["0", "0", "0", "0"],
        fixed="0",
        random_first=["0", "1"],
        file_values=["1", "1", "0", "1"],
    ),
    "humidity": Program(
        caption="ポルテナ Ver1.2(湿度)",
        ccm_type="InAirHumid",
        jitter_ticked=False,
        defaults=["100", "100", "100", "100"],
        fixed="100",
        random_first=["29", "74"],
        file_values=["12", "13", "-3", "12"],
    ),
}


def host_address():
    """What the programs put into the IP field at start: the first IPv4
    address of the host name, 127.0.0.1 when it does not resolve."""
    try:
        return socket.gethostbyname(socket.gethostname())
    except OSError:
        return "127.0.0.1"


class Node(Window):
    """One run of a program on the display, driven through its window."""

    def __init__(self, binary, program, form, display, workdir):
        self.program, self.display = program, display
        env = program_env(display.name, workdir)
        require_isolated("FAIL: ")  # a node broadcasts: never on the host's network
        self.log = open(Path(workdir) / "program.log", "w+b")
        self.process = subprocess.Popen([str(binary)], env=env, cwd=str(workdir),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.geometry = None
        try:
            super().__init__(env, display.name, self.process, program.caption, form)
        except Exception as error:
            output = self.output()
            self.kill()
            raise Failure(f"{error}\n      program output:\n{output}") from None

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after its window was closed") from None

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def kill(self):
        self.close_screen()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.log.closed:
            self.log.close()


# --- checks ------------------------------------------------------------------


def expected_bytes(program, value, ip):
    return (MESSAGE % (program.ccm_type, 1, 1, 1, 29, value, ip)).encode("ascii")


def check_on_grid(moments, start):
    """The first send one interval after the click on the start button (start:
    the moments before and after it), send n at the first + n intervals."""
    earliest, latest = start
    first = moments[0]
    check(earliest + INTERVAL - GRID_TOLERANCE <= first <= latest + INTERVAL + TOLERANCE,
          f"send 1 came {first - earliest:.3f} s after the click on the start button, "
          f"expected {INTERVAL} s")
    for n, moment in enumerate(moments[1:], 1):
        off = moment - (first + n * INTERVAL)
        check(abs(off) <= GRID_TOLERANCE,
              f"send {n + 1} came {off * 1000:+.0f} ms off the grid of the first "
              f"({n} x {INTERVAL} s after it, within {GRID_TOLERANCE * 1000:.0f} ms)")


def self_check():
    """The grid check passes a run as healthy as measured and fails the faults
    it is there for: one that passes them would let a test pass silently."""
    click, first, g = (100.0, 100.1), 101.05, GRID_TOLERANCE
    healthy = [first, first + 1 + 0.9 * g, first + 2 - 0.9 * g, first + 3]
    try:
        check_on_grid(healthy, click)
    except Failure as error:
        sys.exit(f"FAIL: the grid check fails a healthy run: {error}")
    faults = {
        "a 1.25 s period": [first + 1.25 * n for n in range(4)],
        "a drift of 0.3 s over the run": [first + 1.1 * n for n in range(4)],
        "a drift that stays within the tolerance from send to send":
            [first + (1 + 0.6 * g) * n for n in range(4)],
        "one late send": [first, first + 1, first + 2 + 1.2 * g, first + 3],
        "one early send": [first, first + 1 - 1.2 * g, first + 2, first + 3],
        "a first send at once": [click[1] + 0.01 + n for n in range(4)],
        "a first send half an interval late": [click[1] + 1.5 + n for n in range(4)],
    }
    for fault, moments in faults.items():
        try:
            check_on_grid(moments, click)
        except Failure:
            continue
        sys.exit(f"FAIL: the grid check passes {fault}")


def check_datagram(program, data, value, ip):
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        raise Failure(f"not well-formed XML ({error}): {data!r}") from None
    check(root.tag == "UECS" and root.get("ver") == "1.00-E10", f"root element in {data!r}")
    item = root.find("DATA")
    check(item is not None and item.text == value,
          f"DATA {item.text if item is not None else None!r}, expected {value!r}")
    check(
        {k: item.get(k) for k in ("type", "room", "region", "order", "priority")}
        == {"type": program.ccm_type, "room": "1", "region": "1", "order": "1", "priority": "29"},
        f"DATA attributes {item.attrib}",
    )
    check(root.findtext("IP") == ip, f"IP {root.findtext('IP')!r}, expected {ip!r}")
    want = expected_bytes(program, value, ip)
    check(data == want, f"datagram\n  got  {data!r}\n  want {want!r}")


class Run:
    """One case: a fresh process, its receiver and what it has sent so far."""

    def __init__(self, name, binary, program, form, display, receiver):
        self.name, self.program, self.receiver = name, program, receiver
        self.workdir = tempfile.TemporaryDirectory(prefix="node_e2e_")
        self.first = receiver.count()
        try:
            self.node = Node(binary, program, form, display, self.workdir.name)
        except BaseException:
            self.workdir.cleanup()
            raise
        self.start_time = None
        self.checked = 0  # datagrams of this run already checked

    def start(self):
        check(self.receiver.count() == self.first, "datagrams before the start")
        self.node.wait_caption(self.program.caption)
        self.start_time = self.node.click("ButtonStart")
        self.node.wait_caption(self.program.caption + RUNNING)

    def expect(self, values, ip):
        """The next sends carry these values, one per interval."""
        want = self.checked + len(values)
        got = self.receiver.wait_for(self.first + want, INTERVAL * len(values) + 3)[self.first:]
        check(len(got) >= want, f"{len(got)} datagrams, expected {want}: "
                                f"{[d for _, d, _ in got]}")
        for n, value in enumerate(values, self.checked):
            _, data, port = got[n]
            check_datagram(self.program, data, value, ip)
            check(port == got[0][2], f"source port {port}, earlier {got[0][2]}")
        check_on_grid([moment for moment, _, _ in got[:want]], self.start_time)
        self.checked = want

    def expect_quiet(self, ended):
        """No datagram once sending ended at the moment given, which is when
        the test saw it end: the ticks before may have sent after the last
        datagram checked, and one of them may still be on its way."""
        time.sleep(max(0.0, ended + QUIET - time.monotonic()))
        extra = [d for moment, d, _ in self.receiver.since(self.first + self.checked)
                 if moment > ended + IN_FLIGHT]
        check(not extra, f"datagrams after sending ended: {extra}")

    def stop_and_close(self):
        self.node.click("ButtonStop")
        self.node.wait_caption(self.program.caption + STOPPED)
        self.expect_quiet(time.monotonic())
        self.close()

    def close(self):
        """Closes the window; returns the moment the program was seen ended."""
        self.node.request_close()
        rc = self.node.wait_exit()
        ended = time.monotonic()
        check(rc == 0, f"exit code {rc}")
        return ended

    def finish(self):
        output = self.node.output()
        self.node.kill()
        self.workdir.cleanup()
        return output


def case_defaults(r):
    r.node.click_item("RadioGroup1", 0)  # "1秒"
    r.start()
    r.expect(r.program.defaults, host_address())
    r.stop_and_close()


def untick_jitter(r):
    if r.program.jitter_ticked:
        r.node.click("CheckShake")


def case_mode_change(r):
    untick_jitter(r)
    r.node.click_item("RadioGroup1", 0)
    r.start()
    ip = host_address()
    r.expect([r.program.fixed] * 2, ip)
    r.node.click("RadioRnd")  # between two ticks: sending goes on in the new mode
    r.node.wait_caption(r.program.caption + RUNNING, timeout=0.5)
    r.expect(r.program.random_first, ip)
    r.node.click("RadioFile")  # file mode while sending stops
    r.node.wait_caption(r.program.caption + STOPPED)
    r.expect_quiet(time.monotonic())
    r.close()


def case_file_loop(r):
    r.node.click("RadioFile")
    r.node.wait_caption(r.program.caption)  # idle: choosing it only switches the controls
    r.node.type_into("EditFile", str(FIXTURE))
    r.node.click("CheckLoop")
    untick_jitter(r)
    r.node.type_into("EditIP", TYPED_IP)
    r.node.click_item("RadioGroup1", 0)
    r.start()
    r.expect(r.program.file_values, TYPED_IP)
    r.stop_and_close()


def case_close_while_sending(r):
    r.node.click_item("RadioGroup1", 0)
    r.start()
    r.expect(r.program.defaults[:2], host_address())
    r.expect_quiet(r.close())


LOG_SENDS = 18


def without_route():
    """The namespace's default route away, so that every send fails."""
    done = subprocess.run(["ip", "route", "del", "default"], capture_output=True, text=True)
    check(done.returncode == 0, f"ip route del default: {done.stderr.strip()}")


def with_route():
    done = subprocess.run(["ip", "route", "add", "default", "dev", "lo"], capture_output=True,
                          text=True)
    check(done.returncode == 0, f"ip route add default dev lo: {done.stderr.strip()}")


def sends_without_route():
    """The datagrams of this namespace that found no route (the kernel's
    ipOutNoRoutes): without a route, a tick's send."""
    lines = [line.split() for line in Path("/proc/net/snmp").read_text().splitlines()
             if line.startswith("Ip:")]
    return int(lines[1][lines[0].index("OutNoRoutes")])


def case_log_on_screen(r):
    """After every tick the log is cut back to its newest lines; what the
    screen keeps of it is what a fresh paint of the window shows."""
    r.node.click_item("RadioGroup1", 0)
    r.start()
    # The last of the sends is the tick whose screen is compared first.
    before = LOG_SENDS - 1
    got = r.receiver.wait_for(r.first + before, INTERVAL * before + 3)[r.first:]
    check(len(got) >= before, f"{len(got)} datagrams, expected {before}")
    r.node.expect_as_painted_afresh("Memo1", f"after {LOG_SENDS} sends", r.receiver.count)
    without_route()
    try:
        # Each tick now logs its line and "送信失敗".
        failed = sends_without_route()
        wait_until(lambda: sends_without_route() > failed, INTERVAL + 3, "no send failed")
        routed = r.receiver.count()  # what was sent with the route is in by now
        wait_until(lambda: sends_without_route() >= failed + before, INTERVAL * before + 3,
                   f"fewer than {before} sends failed without a route")
        r.node.expect_as_painted_afresh("Memo1", f"after {LOG_SENDS} sends without a route",
                                        sends_without_route)
        r.checked = len(r.receiver.since(r.first))
        check(r.first + r.checked == routed,
              f"{r.first + r.checked - routed} datagrams came without a route")
        # Stopped before the route comes back: a tick now would be sent.
        r.node.click("ButtonStop")
        r.node.wait_caption(r.program.caption + STOPPED)
        stopped = time.monotonic()
    finally:
        with_route()
    r.expect_quiet(stopped)
    r.close()


CASES = [
    ("design defaults, 1 s interval, stop", case_defaults),
    (f"the log on screen after {LOG_SENDS} sends, with and without a route", case_log_on_screen),
    ("fixed -> random while sending, then file mode stops", case_mode_change),
    ("file mode, looping, jitter off, typed IP", case_file_loop),
    ("window closed while sending", case_close_while_sending),
]


def test_program(name, binary, form_path):
    program = PROGRAMS[name]
    form = read_form(form_path)
    failures = 0
    display = Display()
    receiver = Receiver()
    try:
        for title, case in CASES:
            r, failed = None, False
            try:
                r = Run(title, binary, program, form, display, receiver)
                case(r)
                print(f"ok    {name}: {title}", flush=True)
            except Exception as error:  # report the case, go on with the next
                failed = True
                failures += 1
                print(f"FAIL  {name}: {title}: {error}", flush=True)
                if not isinstance(error, Failure):
                    traceback.print_exc()
                if r is not None:
                    print(f"      window geometry {r.node.geometry}", flush=True)
            finally:
                if r is not None:
                    output = r.finish()
                    if failed and output.strip():
                        print("      program output:\n" + output, flush=True)
    finally:
        receiver.close()
        display.close()
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", choices=sorted(PROGRAMS))
    parser.add_argument("binary", nargs="?")
    parser.add_argument("--form", help="with PROGRAM: its form description "
                                       "(default: the one in the sources)")
    parser.add_argument("--build-dir", help="run every program whose binary is built here")
    args = parser.parse_args()
    if bool(args.build_dir) == bool(args.program):
        parser.error("give PROGRAM BINARY or --build-dir")
    if args.program and not args.binary:
        parser.error("give the program's binary")
    isolate(__file__, ISOLATED_MARK, "FAIL: ")
    self_check()

    if args.program:
        targets = [(args.program, Path(args.binary))]
    else:
        targets = [(p, Path(args.build_dir) / p / f"{p}_node") for p in PROGRAMS]
    runnable = []
    for name, binary in targets:
        if binary.is_file() and os.access(binary, os.X_OK):
            runnable.append((name, binary.resolve()))
        else:
            sys.exit(f"FAIL: no program at {binary}")

    failures = 0
    for name, binary in runnable:
        form = args.form or form_path(name)
        failures += test_program(name, binary, form)
    if failures:
        sys.exit(f"{failures} case(s) failed")


if __name__ == "__main__":
    main()
