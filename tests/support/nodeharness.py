"""What the scripts that run whole node programs share: a private network
namespace, an Xvfb of their own, the form description of a program's window,
xdotool on that window at the places the form gives, and a UDP receiver on the
nodes' port. Only the standard library.
"""

import atexit
import ctypes
import ctypes.util
import dataclasses
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

PORT = 16520
SOURCE_ROOT = Path(__file__).resolve().parent.parent.parent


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
    use_own_home()


# Where the programs and tools keep what they save: folders of the script's
# own, so that nothing goes into the home of whoever runs it.
HOME_FOLDERS = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
                "XDG_DATA_HOME": "data", "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}


def use_own_home():
    """A new folder with HOME and the XDG folders inside, set in this
    process's environment for all it starts, removed when it ends."""
    root = tempfile.mkdtemp(prefix="node-test-home-")
    atexit.register(shutil.rmtree, root, ignore_errors=True)
    for variable, folder in HOME_FOLDERS.items():
        path = os.path.join(root, folder)
        os.mkdir(path, 0o700)
        os.environ[variable] = path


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

    # Servers started at once in namespaces of their own can take the same
    # display number and then overwrite each other's compiled keymap, which
    # ends one of them at start: such a start is tried again.
    ATTEMPTS = 5

    def __init__(self):
        for _ in range(self.ATTEMPTS):
            if self._start():
                return
        raise Failure(f"Xvfb did not start: {self.error}")

    def _start(self):
        read_end, write_end = os.pipe()
        with tempfile.TemporaryFile() as errors:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                 "-nolisten", "tcp", "-dpi", "96", "-noreset"],
                pass_fds=(write_end,),
                stdout=subprocess.DEVNULL,
                stderr=errors,
            )
            os.close(write_end)
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            os.close(read_end)
            if number.strip():
                self.name = ":" + number.decode().strip()
                return True
            end(self.process)
            errors.seek(0)
            lines = errors.read().decode(errors="replace").strip().splitlines()
            self.error = lines[-1] if lines else f"exit status {self.process.returncode}"
            return False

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


# --- the form description ----------------------------------------------------


def form_path(program):
    """The form description of a program's window in the sources."""
    return SOURCE_ROOT / program / "Unit1.dfm"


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
    """Every control of a form description by name, the form itself first."""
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


def form_root(form):
    return next(c for c in form.values() if c.parent is None)


def form_caption(form):
    """The window's caption as designed, before any state word."""
    return form_root(form).props.get("Caption", "")


def form_control(form, name):
    control = form.get(name)
    check(control is not None, f"no control {name} in the form description")
    check(control.visible(), f"{name} is not visible")
    return control


def control_point(form, name, index=None):
    """Where an operator clicks a control in the client area: a radio button
    or check box on its box, not its text; with index, that item of a radio
    group; anything else in its middle."""
    control = form_control(form, name)
    x, y, w, h = rect = control.rect()
    if index is not None:
        check(0 <= index < len(control.items), f"{name} has no item {index}")
        return radio_item_point(rect, len(control.items), index,
                                form_root(form).number("TextHeight", 12))
    if control.cls in ("TRadioButton", "TCheckBox"):
        return x + 7, y + h // 2
    return x + w // 2, y + h // 2


def start_clicks(form):
    """The clicks that start a program sending every second: "1秒" of the
    send-interval group, then the start button."""
    check(form_control(form, "RadioGroup1").items[:1] == ["1秒"],
          "the send-interval group does not begin with 1秒")
    return [control_point(form, "RadioGroup1", 0), control_point(form, "ButtonStart")]


def client_extent(form):
    """Right and bottom of the visible controls: the least client area that
    shows them all."""
    shown = [c.rect() for c in form.values() if c.parent is not None and c.visible()]
    return max(x + w for x, _, w, _ in shown), max(y + h for _, y, _, h in shown)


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


def window_geometry(env, window):
    out = xdotool(env, "getwindowgeometry", "--shell", str(window))
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}


def pointer(env):
    out = xdotool(env, "getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def move_pointer(env, window, x, y, timeout=5.0):
    """The pointer to x, y of the window's client area, once the server has it
    there. (mousemove --sync waits for a motion, some 15 s when the pointer is
    there already.)"""
    geometry = window_geometry(env, window)
    target = geometry["X"] + x, geometry["Y"] + y
    if pointer(env) == target:
        return
    xdotool(env, "mousemove", "--window", str(window), str(x), str(y))
    end_at = time.monotonic() + timeout
    while pointer(env) != target:
        check(time.monotonic() < end_at, f"the pointer did not reach {target}")
        time.sleep(0.01)


def click(env, window, x, y):
    """A left click at x, y of the window's client area; the click happened
    between the two moments it returns."""
    move_pointer(env, window, x, y)
    before = time.monotonic()
    xdotool(env, "click", "1")
    return before, time.monotonic()


def type_text(env, text):
    """Replaces the text of the focused field as typed at the keyboard."""
    xdotool(env, "key", "--clearmodifiers", "ctrl+a")
    xdotool(env, "type", "--delay", "30", text)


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


def wait_until(condition, timeout, message):
    end_at = time.monotonic() + timeout
    while not condition():
        check(time.monotonic() < end_at, message)
        time.sleep(0.01)


class _Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong), ("area", _Rect), ("geometry", _Rect)]


class _AnyEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _DamageNotify), ("pad", ctypes.c_long * 24)]


class _Image(ctypes.Structure):  # the leading fields of an XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_error = _ERROR_HANDLER(lambda display, error: 0)


class WindowScreen:
    """One window on the X server over a connection of our own: its pixels as
    the server holds them, and the areas of it that the server reports drawn
    (the DAMAGE extension), in the order the server did both."""

    # Seconds a drawing may be spread over: a paint is flushed at once.
    DRAWING_GAP = 0.05

    def __init__(self, display_name, window):
        x11 = self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XCloseDisplay", "XPending", "XConnectionNumber"):
            getattr(x11, name).argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_AnyEvent)]
        x11.XGetImage.restype = ctypes.POINTER(_Image)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
        x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint,
                                      ctypes.c_uint]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.POINTER(ctypes.c_ulong)] + [ctypes.POINTER(ctypes.c_int)] * 2 + \
            [ctypes.POINTER(ctypes.c_uint)] * 4
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        # An error (the window gone with its program) fails the request that
        # caused it, where Xlib's own handler would end this process.
        x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        x11.XSetErrorHandler(_ignore_x_error)
        self.window = window
        self.dpy = x11.XOpenDisplay(display_name.encode())
        check(self.dpy, f"cannot open display {display_name}")
        base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error_base)):
            self.close()
            raise Failure(f"the X server of {display_name} reports no drawing (no DAMAGE)")
        self.damage_event = base.value  # XDamageNotify
        damage.XDamageCreate(self.dpy, window, 0)  # every area drawn, one event each
        x11.XSync(self.dpy, 0)
        self.drawn = []  # areas reported and not yet taken: (x, y, width, height)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def _read(self, timeout=0.0):
        """Reads what the server has reported, waiting up to timeout for the
        first report. Returns whether anything was drawn."""
        before = len(self.drawn)
        if timeout > 0 and not self.x11.XPending(self.dpy):
            select.select([self.x11.XConnectionNumber(self.dpy)], [], [], timeout)
        event = _AnyEvent()
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == self.damage_event:
                a = event.damage.area
                self.drawn.append((a.x, a.y, a.width, a.height))
        return len(self.drawn) > before

    def take_drawn(self, rect=None):
        """Whether anything was drawn (into rect) since the last take, up to
        this moment of the server's."""
        self.x11.XSync(self.dpy, 0)
        self._read()
        drawn, self.drawn = self.drawn, []
        return any(rect is None or _overlap(area, rect) for area in drawn)

    def wait_drawn(self, rect, message, whole=False, timeout=5.0):
        """Waits until the server reports rect drawn (in whole or part) since
        the last take, and then until that drawing has ended."""
        def hit(area):
            return _covers(area, rect) if whole else _overlap(area, rect)
        end_at = time.monotonic() + timeout
        while not any(hit(area) for area in self.drawn):
            left = end_at - time.monotonic()
            check(left > 0, message)
            self._read(min(left, 0.1))
        while self._read(self.DRAWING_GAP):
            pass
        self.drawn = []

    def pixels(self, rect):
        """The pixels of rect of the window, a row after another, 4 bytes each."""
        x, y, w, h = rect
        image = self.x11.XGetImage(self.dpy, self.window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        check(image, f"no image of {w} x {h} at {x}, {y} of the window")
        try:
            got = image.contents
            check(got.bits_per_pixel == 32, f"{got.bits_per_pixel} bits a pixel")
            rows = ctypes.string_at(got.data, got.bytes_per_line * h)
            return b"".join(rows[r * got.bytes_per_line:r * got.bytes_per_line + w * 4]
                            for r in range(h))
        finally:
            self.x11.XDestroyImage(image)

    @staticmethod
    def differing(one, other):
        """How many pixels of two captures of one area differ in colour."""
        check(len(one) == len(other), "the captures differ in size")
        a, b = memoryview(one).cast("I"), memoryview(other).cast("I")
        return sum(1 for p, q in zip(a, b) if (p ^ q) & 0xFFFFFF)

    def size(self):
        root, at = ctypes.c_ulong(), [ctypes.c_int() for _ in range(2)]
        extent = [ctypes.c_uint() for _ in range(4)]
        check(self.x11.XGetGeometry(self.dpy, self.window, ctypes.byref(root),
                                    *(ctypes.byref(v) for v in at + extent)),
              "the window has no geometry")
        return extent[0].value, extent[1].value

    def resize(self, width, height):
        self.x11.XResizeWindow(self.dpy, self.window, width, height)
        self.x11.XSync(self.dpy, 0)


def _overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def _covers(a, b):
    return a[0] <= b[0] and a[1] <= b[1] and a[0] + a[2] >= b[0] + b[2] and \
        a[1] + a[3] >= b[1] + b[3]


class Window:
    """A running program's window, worked as an operator works it: clicks
    and typing at the places its form description gives, and close requests.
    Fails once the program has ended or when the window is too small to show
    every control where the form puts it."""

    def __init__(self, env, display_name, process, caption, form):
        self.env, self.display_name, self.process, self.form = env, display_name, process, form
        self._screen = None
        self.window = find_window(env, caption, process)
        self.geometry = window_geometry(env, self.window)
        right, bottom = client_extent(form)
        check(self.geometry["WIDTH"] >= right and self.geometry["HEIGHT"] >= bottom,
              f"window {self.geometry} too small for its controls ({right} x {bottom})")

    def caption(self):
        return window_name(self.env, self.window)

    def wait_caption(self, expected, timeout=5.0):
        end_at = time.monotonic() + timeout
        while True:
            now = self.caption()
            if now == expected or time.monotonic() > end_at:
                check(now == expected, f"caption {now!r}, expected {expected!r}")
                return
            time.sleep(0.05)

    def control(self, name):
        return form_control(self.form, name)

    def click_at(self, x, y):
        check(self.process.poll() is None, "the program has ended")
        moments = click(self.env, self.window, x, y)
        time.sleep(0.15)
        return moments

    def click(self, name):
        return self.click_at(*control_point(self.form, name))

    def click_item(self, name, index):
        """An item of a radio group, where the class library lays it out."""
        self.click_at(*control_point(self.form, name, index))

    def type_into(self, name, text):
        self.click(name)
        type_text(self.env, text)
        time.sleep(0.15)

    def request_close(self):
        send_close_request(self.display_name, self.window)

    def screen(self):
        """The connection that reads this window's pixels, opened at first use."""
        if self._screen is None:
            self._screen = WindowScreen(self.display_name, self.window)
        return self._screen

    def close_screen(self):
        if self._screen is not None:
            self._screen.close()
            self._screen = None

    def pixels(self, name):
        """The control's pixels as the X server holds them now."""
        check(self.process.poll() is None, "the program has ended")
        return self.screen().pixels(self.control(name).rect())

    def expect_as_painted_afresh(self, name, when, ticks, attempts=5, tick_timeout=3.0):
        """What the screen shows of the control after a tick is what a fresh
        paint of the window shows there. ticks() counts the program's ticks;
        every tick draws into the control. A tick that came between the two
        captures makes them differ for a reason of its own: that comparison is
        dropped and made again after the next tick."""
        screen, rect = self.screen(), self.control(name).rect()
        for _ in range(attempts):
            screen.take_drawn()
            count = ticks()
            wait_until(lambda: ticks() > count, tick_timeout, f"{when}: no tick came")
            count = ticks()
            screen.wait_drawn(rect, f"{when}: the tick drew nothing into {name}")
            shown = self.pixels(name)
            if screen.take_drawn(rect):
                continue  # still drawing the tick
            fresh = self._painted_afresh(name, when)
            if ticks() != count:
                continue
            differing = screen.differing(shown, fresh)
            check(differing == 0, f"{when}: {differing} pixels of {name} differ from a fresh paint")
            return
        raise Failure(f"{when}: in {attempts} tries, a tick or its drawing came between the "
                      f"captures of {name} every time")

    def _painted_afresh(self, name, when):
        """The control's pixels once the whole window has been painted afresh,
        as a resize by a pixel and back makes it. Each resize is waited out in
        its paint: two at once may leave the window as it was."""
        screen, rect = self.screen(), self.control(name).rect()
        width, height = screen.size()
        for size in ((width + 1, height), (width, height)):
            screen.take_drawn()
            screen.resize(*size)
            screen.wait_drawn(rect, f"{when}: the window was not painted afresh", whole=True)
        return self.pixels(name)
