"""What the scripts that run whole node programs share: a private network
namespace, an Xvfb of their own, xdotool on the program's window and a UDP
receiver on the nodes' port. Only the standard library.
"""

import os
import re
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

PORT = 16520

# airtemp's window as its form places it, for the scripts that only need to
# start it sending at "1秒": (Left, Top, Width, Height) in the client area.
AIRTEMP_CAPTION = "ポルテナ Ver1.2(気温)"
AIRTEMP_BUTTON_START = (192, 8, 75, 25)
AIRTEMP_RADIO_GROUP1 = (552, 16, 65, 89)
AIRTEMP_RADIO_ITEMS = 3  # "1秒" first


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- network isolation -------------------------------------------------------


def isolate(script, mark, prefix=""):
    """Re-executes script, with this process's arguments, in a new network
    namespace (only lo, up, with a default route to it); never goes on in the
    host's network. mark names the variable that carries the host's namespace
    across; prefix leads every message the script exits with."""
    own = os.readlink("/proc/self/ns/net")
    if mark not in os.environ:
        env = dict(os.environ, **{mark: own})
        argv = ["unshare", "-n", sys.executable, str(Path(script).resolve()), *sys.argv[1:]]
        try:
            os.execvpe("unshare", argv, env)
        except OSError as error:
            sys.exit(f"{prefix}cannot run unshare -n: {error}")
    if own == os.environ[mark]:
        sys.exit(f"{prefix}still in the host's network namespace")
    for command in (["ip", "link", "set", "lo", "up"],
                    ["ip", "route", "add", "default", "dev", "lo"]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{prefix}{' '.join(command)}: {done.stderr.strip()}")
    require_isolated(prefix)


def require_isolated(prefix=""):
    # Asked of the namespace itself: /sys/class/net may still show the host's.
    interfaces = sorted(name for _, name in socket.if_nameindex())
    if interfaces != ["lo"]:
        sys.exit(f"{prefix}the namespace has other interfaces than lo: {interfaces}")


# --- the receiver ------------------------------------------------------------


class Receiver:
    """Every datagram to the port, with the moment it arrived."""

    def __init__(self, port=PORT, buffer_bytes=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if buffer_bytes:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer_bytes)
        self.sock.bind(("0.0.0.0", port))
        self.sock.settimeout(0.05)
        self.got = []  # (monotonic time, bytes, source port)
        self.changed = threading.Condition()
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            try:
                data, source = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            with self.changed:
                self.got.append((time.monotonic(), data, source[1]))
                self.changed.notify_all()

    def count(self):
        with self.changed:
            return len(self.got)

    def wait_for(self, count, timeout):
        with self.changed:
            self.changed.wait_for(lambda: len(self.got) >= count, timeout)
            return list(self.got)

    def since(self, index):
        with self.changed:
            return list(self.got[index:])

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


# --- processes and the X display ---------------------------------------------


def end(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display:
    """An Xvfb of our own on the first free display number."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
             "-nolisten", "tcp", "-dpi", "96", "-noreset"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.process.kill()
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def close(self):
        end(self.process)


def program_env(display_name, workdir=None):
    """The environment a program runs in on the display: the X11 platform,
    C.UTF-8, and with a workdir its own runtime directory."""
    env = dict(os.environ)
    for key in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LANGUAGE"):
        env.pop(key, None)
    env.update(DISPLAY=display_name, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    if workdir is not None:
        env["XDG_RUNTIME_DIR"] = str(workdir)
    return env


def status_kib(pid, key):
    """A figure of /proc/PID/status (VmRSS, ...), None where there is none."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


# --- the operator ------------------------------------------------------------


def xdotool(env, *args, timeout=20, check_rc=True):
    command = ["xdotool", *args]
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if check_rc and done.returncode != 0:
        raise Failure(f"{' '.join(command)}: rc {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def xregex(text):
    """An extended regular expression (xdotool's) that matches text literally."""
    return re.sub(r"([\\.^$|?*+()\[\]{}])", r"\\\1", text)


def window_name(env, window):
    return xdotool(env, "getwindowname", str(window), check_rc=False).rstrip("\n")


def find_window(env, caption, process, timeout=30):
    """The one visible window captioned exactly so, once it has settled;
    fails as soon as the process has ended."""
    end_at = time.monotonic() + timeout
    while True:
        out = xdotool(env, "search", "--onlyvisible", "--name", xregex(caption), check_rc=False)
        if out.split():
            break
        check(process.poll() is None,
              f"the program ended with code {process.returncode} before its window came")
        check(time.monotonic() < end_at, f"no window named {caption!r} appeared")
        time.sleep(0.1)
    windows = [int(w) for w in out.split()]
    named = [w for w in windows if window_name(env, w) == caption]
    check(len(named) == 1,
          f"expected one window captioned {caption!r}, found "
          f"{[(w, window_name(env, w)) for w in windows]}")
    time.sleep(0.5)  # let the window settle before the first click
    return named[0]


def click(env, window, x, y):
    """A left click at x, y of the window's client area; the click happened
    between the two moments it returns."""
    xdotool(env, "mousemove", "--sync", "--window", str(window), str(x), str(y))
    before = time.monotonic()
    xdotool(env, "click", "1")
    return before, time.monotonic()


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def radio_item_point(rect, count, index, text_height=12):
    """Where the class library lays out item index of a radio group: one
    column under the caption line, the rows sharing the height."""
    x, y, _, h = rect
    room = h - text_height - 5
    row = room // count
    top = text_height + 1 + (room % count) // 2
    return x + 15, y + top + index * row + row // 2
