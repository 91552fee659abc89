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
import ctypes
import ctypes.util
import dataclasses
import os
import re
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
    Display, Failure, Receiver, check, click, find_window, isolate, program_env, radio_item_point,
    require_isolated, window_name, xdotool)

INTERVAL = 1.0  # "1秒"
TOLERANCE = 0.3  # seconds, for the first send and the gaps between sends
QUIET = 1.5  # seconds without a datagram that show that sending has ended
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


# --- the form description ----------------------------------------------------


def delphi_string(text):
    """The value of a quoted form-description string ('..', '' and #n)."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "'":
            j = i + 1
            while j < len(text):
                if text[j] == "'" and j + 1 < len(text) and text[j + 1] == "'":
                    out.append("'")
                    j += 2
                elif text[j] == "'":
                    break
                else:
                    out.append(text[j])
                    j += 1
            i = j + 1
        elif text[i] == "#":
            m = re.match(r"#(\d+)", text[i:])
            out.append(chr(int(m.group(1))))
            i += len(m.group(0))
        else:
            i += 1
    return "".join(out)


@dataclasses.dataclass
class Control:
    name: str
    cls: str
    parent: "Control | None"
    props: dict
    items: list

    def number(self, key, default=0):
        return int(self.props.get(key, default))

    def origin(self):
        """Left and top in the window's client area (the form is 0, 0)."""
        if self.parent is None:
            return 0, 0
        x, y = self.parent.origin()
        return x + self.number("Left"), y + self.number("Top")

    def rect(self):
        x, y = self.origin()
        return x, y, self.number("Width"), self.number("Height")

    def visible(self):
        return self.props.get("Visible", "True") != "False" and (
            self.parent is None or self.parent.visible()
        )


def read_form(path):
    controls, stack = {}, []
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        m = re.match(r"(?:object|inherited|inline)\s+(\w+)\s*:\s*(\w+)", line)
        if m:
            control = Control(m.group(1), m.group(2), stack[-1] if stack else None, {}, [])
            controls[control.name] = control
            stack.append(control)
            continue
        if line == "end":
            stack.pop()
            continue
        m = re.match(r"([\w.]+)\s*=\s*(.*)", line)
        if not m or not stack:
            continue
        key, value = m.groups()
        if value.startswith("("):  # a list of strings, one a line, up to ")"
            body = value[1:]
            while not body.rstrip().endswith(")"):
                body += "\n" + lines[i].strip()
                i += 1
            entries = [e.strip() for e in body.rstrip()[:-1].splitlines() if e.strip()]
            stack[-1].items = [delphi_string(e) for e in entries]
        elif value.startswith("{"):  # binary data, up to "}"
            while not value.rstrip().endswith("}"):
                value = lines[i].strip()
                i += 1
        elif value.startswith("'") or value.startswith("#"):
            stack[-1].props[key] = delphi_string(value)
        else:
            stack[-1].props[key] = value
    return controls


# --- the X display and the operator ------------------------------------------


def send_close_request(display_name, window):
    """What a window manager's close box does: WM_DELETE_WINDOW to the window."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [
            ("type", ctypes.c_int),
            ("serial", ctypes.c_ulong),
            ("send_event", ctypes.c_int),
            ("display", ctypes.c_void_p),
            ("window", ctypes.c_ulong),
            ("message_type", ctypes.c_ulong),
            ("format", ctypes.c_int),
            ("data", ctypes.c_long * 5),
        ]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    check(dpy, f"cannot open display {display_name}")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Node:
    """One run of a program on the display, driven through its window."""

    def __init__(self, binary, program, form, display, workdir):
        self.program, self.form, self.display = program, form, display
        self.env = program_env(display.name, workdir)
        require_isolated("FAIL: ")  # a node broadcasts: never on the host's network
        self.log = open(Path(workdir) / "program.log", "w+b")
        self.process = subprocess.Popen([str(binary)], env=self.env, cwd=str(workdir),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.geometry = None
        try:
            self.window = find_window(self.env, program.caption, self.process)
            self.geometry = self._geometry()
        except Exception as error:
            output = self.output()
            self.kill()
            raise Failure(f"{error}\n      program output:\n{output}") from None
        shown = [c.rect() for c in form.values() if c.parent is not None and c.visible()]
        right = max(x + w for x, _, w, _ in shown)
        bottom = max(y + h for _, y, _, h in shown)
        check(self.geometry["WIDTH"] >= right and self.geometry["HEIGHT"] >= bottom,
              f"window {self.geometry} too small for its controls ({right} x {bottom})")

    def _geometry(self):
        out = xdotool(self.env, "getwindowgeometry", "--shell", str(self.window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}

    def caption(self):
        return window_name(self.env, self.window)

    def wait_caption(self, expected, timeout=5.0):
        end = time.monotonic() + timeout
        while True:
            now = self.caption()
            if now == expected or time.monotonic() > end:
                check(now == expected, f"caption {now!r}, expected {expected!r}")
                return
            time.sleep(0.05)

    def control(self, name):
        control = self.form.get(name)
        check(control is not None, f"no control {name} in the form description")
        check(control.visible(), f"{name} is not visible")
        return control

    def click_at(self, x, y):
        check(self.process.poll() is None, "the program has ended")
        moments = click(self.env, self.window, x, y)
        time.sleep(0.15)
        return moments

    def click(self, name):
        x, y, w, h = self.control(name).rect()
        if self.form[name].cls in ("TRadioButton", "TCheckBox"):
            return self.click_at(x + 7, y + h // 2)  # the box, not the text
        return self.click_at(x + w // 2, y + h // 2)

    def click_item(self, name, index):
        """An item of a radio group, where the class library lays it out:
        one column under the caption line, the rows sharing the height."""
        group = self.control(name)
        check(0 <= index < len(group.items), f"{name} has no item {index}")
        root = next(c for c in self.form.values() if c.parent is None)
        self.click_at(*radio_item_point(group.rect(), len(group.items), index,
                                        root.number("TextHeight", 12)))

    def type_into(self, name, text):
        self.click(name)
        xdotool(self.env, "key", "--clearmodifiers", "ctrl+a")
        xdotool(self.env, "type", "--delay", "30", text)
        time.sleep(0.15)

    def request_close(self):
        send_close_request(self.display.name, self.window)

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
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.log.closed:
            self.log.close()


# --- checks ------------------------------------------------------------------


def expected_bytes(program, value, ip):
    return (MESSAGE % (program.ccm_type, 1, 1, 1, 29, value, ip)).encode("ascii")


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
            moment, data, port = got[n]
            check_datagram(self.program, data, value, ip)
            if n == 0:
                earliest, latest = self.start_time
                what = "the click on the start button"
            else:
                earliest = latest = got[n - 1][0]
                what = "the send before"
            check(earliest + INTERVAL - TOLERANCE <= moment <= latest + INTERVAL + TOLERANCE,
                  f"send {n + 1} came {moment - earliest:.3f} s after {what}, "
                  f"expected {INTERVAL} s")
            check(port == got[0][2], f"source port {port}, earlier {got[0][2]}")
        self.checked = want

    def expect_quiet(self):
        time.sleep(QUIET)
        extra = self.receiver.since(self.first + self.checked)
        check(not extra, f"datagrams after sending ended: {[d for _, d, _ in extra]}")

    def stop_and_close(self):
        self.node.click("ButtonStop")
        self.node.wait_caption(self.program.caption + STOPPED)
        self.expect_quiet()
        self.close()

    def close(self):
        self.node.request_close()
        rc = self.node.wait_exit()
        check(rc == 0, f"exit code {rc}")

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
    r.expect_quiet()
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
    r.close()
    r.expect_quiet()


CASES = [
    ("design defaults, 1 s interval, stop", case_defaults),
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

    if args.program:
        targets = [(args.program, Path(args.binary))]
    else:
        targets = [(p, Path(args.build_dir) / p / f"{p}_node") for p in PROGRAMS]
    runnable = []
    for name, binary in targets:
        if binary.is_file() and os.access(binary, os.X_OK):
            runnable.append((name, binary.resolve()))
        elif args.program:
            sys.exit(f"FAIL: no program at {binary}")
        else:
            print(f"skip  {name}: {binary} is not built", flush=True)

    failures = 0
    for name, binary in runnable:
        form = args.form or SOURCE_ROOT / name / "Unit1.dfm"
        failures += test_program(name, binary, form)
    if failures:
        sys.exit(f"{failures} case(s) failed")


if __name__ == "__main__":
    main()
