#!/usr/bin/env python3
"""A node on a LAN of its own, as greenhouses have them: each program runs in
a network namespace whose only network is one veth to a peer namespace
(192.0.2.0/24, no gateway). It must show its adapter's address in EditIP,
carry it in its messages and send every tick to the peer.

    lan_e2e.py PROGRAM=BINARY ...

Only the standard library, Xvfb, xdotool and ip; nothing leaves the machine.
"""

import ctypes
import ctypes.util
import os
import select
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(SOURCE_ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))
import nodeharness as harness  # noqa: E402
import node_e2e  # noqa: E402  (the programs' captions, first values and messages)

from nodeharness import Failure, check  # noqa: E402

MARK = "LAN_E2E_HOST_NETNS"
NODE_END, NODE_ADDRESS = "lan0", "192.0.2.1"
PEER_END, PEER_ADDRESS = "peer0", "192.0.2.2"
SENDS = 3
CLONE_NEWNET = 0x40000000

libc = ctypes.CDLL(None, use_errno=True)


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    check(done.returncode == 0, f"{' '.join(command)}: {done.stderr.strip()}")
    return done.stdout


def setns(fd):
    if libc.setns(fd, CLONE_NEWNET) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"setns: {os.strerror(error)}")


class Lan:
    """The node's namespace (this process's own) joined by one veth to a peer
    namespace held by a child; the peer's receiver listens on the nodes'
    port. All of it ends with the child."""

    def __init__(self):
        self.host = os.environ[MARK]
        # isolate() gave this namespace a default route to lo: a LAN without
        # a gateway has none.
        run("ip", "route", "del", "default")
        self.holder = subprocess.Popen(["unshare", "-n", "cat"], stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL)
        pid = str(self.holder.pid)
        own = os.readlink("/proc/self/ns/net")
        end_at = time.monotonic() + 10
        while os.readlink(f"/proc/{pid}/ns/net") == own:
            check(self.holder.poll() is None and time.monotonic() < end_at,
                  "the peer namespace did not come")
            time.sleep(0.02)
        check(os.readlink(f"/proc/{pid}/ns/net") != self.host, "the peer is on the host's network")
        peer = ["nsenter", "-t", pid, "-n", "ip"]
        run("ip", "link", "add", NODE_END, "type", "veth", "peer", "name", PEER_END)
        run("ip", "link", "set", PEER_END, "netns", pid)
        run("ip", "addr", "add", NODE_ADDRESS + "/24", "dev", NODE_END)
        run("ip", "link", "set", NODE_END, "up")
        run(*peer, "addr", "add", PEER_ADDRESS + "/24", "dev", PEER_END)
        run(*peer, "link", "set", PEER_END, "up")
        run(*peer, "link", "set", "lo", "up")
        while "state UP" not in run("ip", "-o", "link", "show", NODE_END):
            check(time.monotonic() < end_at, f"{NODE_END} did not come up")
            time.sleep(0.02)
        home = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        there = os.open(f"/proc/{pid}/ns/net", os.O_RDONLY)
        try:
            setns(there)
            try:
                self.receiver = harness.Receiver()
            finally:
                setns(home)
        finally:
            os.close(there)
            os.close(home)

    def require_isolated(self):
        """Only what this script made: never a node on the host's network."""
        check(os.readlink("/proc/self/ns/net") != self.host, "in the host's network namespace")
        names = sorted(name for _, name in socket.if_nameindex())
        check(names == [NODE_END, "lo"], f"interfaces {names}, expected {NODE_END} and lo")
        routes = run("ip", "-4", "route", "show").split("\n")
        check([r.split()[0] for r in routes if r] == ["192.0.2.0/24"], f"routes {routes}")

    def close(self):
        self.receiver.close()
        self.holder.stdin.close()
        self.holder.wait()


def clipboard_text(display_name, timeout=5.0):
    """The text of the display's CLIPBOARD, asked of its owner as any X
    client would."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    check(dpy, f"cannot open display {display_name}")
    try:
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        into = x11.XInternAtom(dpy, b"LAN_E2E_CLIPBOARD", 0)
        x11.XConvertSelection(dpy, x11.XInternAtom(dpy, b"CLIPBOARD", 0),
                              x11.XInternAtom(dpy, b"UTF8_STRING", 0), into, window, 0)
        x11.XFlush(dpy)
        event = (ctypes.c_long * 24)()
        end_at = time.monotonic() + timeout
        while True:
            while x11.XPending(dpy):
                x11.XNextEvent(dpy, event)
                if ctypes.c_int.from_buffer(event).value == 31:  # SelectionNotify
                    break
            else:
                left = end_at - time.monotonic()
                check(left > 0, "no answer to the clipboard request")
                select.select([x11.XConnectionNumber(dpy)], [], [], left)
                continue
            break
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), \
            ctypes.c_ulong()
        data = ctypes.c_void_p()
        x11.XGetWindowProperty(dpy, window, into, 0, 1024, 1, 0, ctypes.byref(kind),
                               ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data))
        check(data.value, "the clipboard holds nothing")
        text = ctypes.string_at(data.value, count.value).decode()
        x11.XFree(data)
        return text
    finally:
        x11.XCloseDisplay(dpy)


def copied_text(display_name, timeout=10.0):
    """The text of the display's CLIPBOARD once the program has taken a copy
    in: the keys that copy reach it in their own time."""
    end_at = time.monotonic() + timeout
    while True:
        try:
            return clipboard_text(display_name)
        except Failure:
            if time.monotonic() > end_at:
                raise
            time.sleep(0.05)


def test_program(name, binary, lan, display):
    program = node_e2e.PROGRAMS[name]
    form = harness.read_form(harness.form_path(name))
    with tempfile.TemporaryDirectory(prefix="lan_e2e_") as workdir:
        env = harness.program_env(display.name, workdir)
        lan.require_isolated()
        log = open(Path(workdir) / "program.log", "w+b")
        process = subprocess.Popen([str(binary)], env=env, cwd=workdir, stdout=log,
                                   stderr=subprocess.STDOUT)
        try:
            window = harness.find_window(env, program.caption, process)
            harness.click(env, window, *harness.control_point(form, "EditIP"))
            harness.xdotool(env, "key", "--clearmodifiers", "ctrl+a", "ctrl+c")
            shown = copied_text(display.name)
            check(shown == NODE_ADDRESS, f"EditIP shows {shown!r}, expected {NODE_ADDRESS!r}")
            interval, start = harness.start_clicks(form)
            harness.click(env, window, *interval)
            first = lan.receiver.count()
            started = harness.click(env, window, *start)
            got = lan.receiver.wait_for(first + SENDS, SENDS * node_e2e.INTERVAL + 3)[first:]
            check(len(got) >= SENDS, f"the peer got {len(got)} datagrams, expected {SENDS}")
            for n, (_, data, port) in enumerate(got[:SENDS]):
                node_e2e.check_datagram(program, data, program.defaults[n], NODE_ADDRESS)
                check(port == got[0][2], f"source port {port}, earlier {got[0][2]}")
            node_e2e.check_on_grid([moment for moment, _, _ in got[:SENDS]], started)
        except Failure:
            log.flush()
            log.seek(0)
            print("      program output:\n" + log.read().decode(errors="replace"), flush=True)
            raise
        finally:
            harness.end(process)
            log.close()


def main():
    targets = []
    for argument in sys.argv[1:]:
        name, _, binary = argument.partition("=")
        if name not in node_e2e.PROGRAMS or not os.access(binary, os.X_OK):
            sys.exit(f"FAIL: {argument!r} is no PROGRAM=BINARY of a built program")
        targets.append((name, Path(binary).resolve()))
    if not targets:
        sys.exit(__doc__)
    harness.isolate(__file__, MARK, "FAIL: ")
    failures = 0
    lan = Lan()
    display = harness.Display()
    try:
        for name, binary in targets:
            try:
                test_program(name, binary, lan, display)
                print(f"ok    {name}: on a LAN without a gateway", flush=True)
            except Failure as error:
                failures += 1
                print(f"FAIL  {name}: on a LAN without a gateway: {error}", flush=True)
    finally:
        display.close()
        lan.close()
    if failures:
        sys.exit(f"{failures} program(s) failed")


if __name__ == "__main__":
    main()
