"""The Debian package of a Release build: made by CPack, its control data and
file list checked, lintian finding no error in it, then installed with apt
into a throwaway copy of /usr, /etc and /var (overlays in a mount namespace of
the test's own, so the machine's own system stays as it was). The package as
the sources with one commit more make it (its version from that commit, one
letter of a menu name changed) then goes in over it with the same command and
must replace the installed files. Every installed program is started from its
desktop entry's command on an Xvfb in a private network namespace, with the
source tree and the build hidden: each shows its window with its menu icon and
sends.
    package_test.py CPACK CMAKE BUILD_DIR VERSION
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import installtree as t

h = t.h
PACKAGE = t.PACKAGE
# Loaded by the programs without being linked, so no shlibdeps can see it.
BY_HAND = {"fonts-ipafont-gothic"}
RECOMMENDS = "qt6-translations-l10n"


def control(deb, field):
    return t.run(["dpkg-deb", "-f", str(deb), field]).decode().strip()


def needed_libraries(binary):
    out = t.run(["objdump", "-p", str(binary)]).decode()
    return re.findall(r"^\s*NEEDED\s+(\S+)$", out, re.M)


def owning_package(library):
    """The Debian package that holds a shared library as the loader finds it."""
    out = t.run(["ldconfig", "-p"]).decode()
    paths = re.findall(rf"^\s*{re.escape(library)} \(libc6,x86-64\) => (\S+)$", out, re.M)
    h.check(paths, f"the loader knows no {library}")
    path = paths[0]
    # Since /lib is /usr/lib, dpkg knows the file under either name.
    for candidate in (path, path[4:] if path.startswith("/usr/") else "/usr" + path):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":")[0]
    h.check(False, f"no package holds {path}")


def check_control(deb, version, usr):
    """Name, version and architecture from the project; Depends the packages
    of every library the programs link, each with the version the symbols
    need, and the hand-named ones; the translations recommended."""
    h.check(control(deb, "Package") == PACKAGE, f"Package {control(deb, 'Package')!r}")
    h.check(control(deb, "Version") == version, f"Version {control(deb, 'Version')!r}")
    arch = t.run(["dpkg", "--print-architecture"]).decode().strip()
    h.check(control(deb, "Architecture") == arch, f"Architecture {control(deb, 'Architecture')!r}")
    linked = {owning_package(lib) for program in t.PROGRAMS
              for lib in needed_libraries(usr / "bin" / t.program_name(program))}
    depends = {}
    for item in control(deb, "Depends").split(","):
        m = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)\s*(\(.*\))?\s*", item)
        h.check(m, f"Depends item {item!r}")
        depends[m.group(1)] = m.group(2)
    h.check(set(depends) == linked | BY_HAND,
            f"Depends {sorted(depends)}, the programs link {sorted(linked)} and need "
            f"{sorted(BY_HAND)}")
    unversioned = [p for p in linked if not (depends[p] or "").startswith("(>= ")]
    h.check(not unversioned, f"Depends without the version the symbols need: {unversioned}")
    h.check(control(deb, "Recommends") == RECOMMENDS,
            f"Recommends {control(deb, 'Recommends')!r}")
    lines = f"Description: {control(deb, 'Description')}".splitlines()
    wide = [line for line in lines if len(line) > 80]
    h.check(len(lines) > 1 and not wide,
            f"Description of {len(lines)} lines, wider than 80 columns: {wide}")


def check_lintian(deb, env):
    """No error by Debian's rules; warnings and notes are printed."""
    done = subprocess.run(["lintian", "--fail-on", "error", "--no-tag-display-limit", str(deb)],
                          capture_output=True, text=True, env=env)
    tags = [line for line in done.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
    errors = [line for line in tags if line.startswith("E: ")]
    h.check(done.returncode == 0 and not errors,
            f"lintian: rc {done.returncode}: {errors or done.stdout + done.stderr}")
    for line in tags:
        print(f"lintian {line}")


# The menu name that the sources with one commit more spell differently.
RENAMED = ("airtemp", "UECS air-temperature Node")


def later_package(deb, cmake, tmp, env):
    """The package that the sources with one commit more would make: the
    version the build gives a clone of the source tree with an empty commit
    added, and a menu name changed by one letter."""
    clone = tmp / "later-sources"
    t.run(["git", "-c", f"safe.directory={h.SOURCE_ROOT}", "clone", "-q", str(h.SOURCE_ROOT),
           str(clone)], env=env)
    t.run(["git", "-C", str(clone), "commit", "-q", "--allow-empty", "-m", "one more"], env=env)
    version = t.package_version(cmake, clone, control(deb, "Version").split("+")[0], env)
    root = tmp / "later-deb"
    t.run(["dpkg-deb", "-R", str(deb), str(root)])
    meta = root / "DEBIAN/control"
    meta.write_text(re.sub(r"^Version: .*$", f"Version: {version}", meta.read_text(), flags=re.M))
    program, name = RENAMED
    entry = f"usr/share/applications/{t.program_name(program)}.desktop"
    text = (root / entry).read_text(encoding="utf-8")
    old = f"Name={t.PROGRAMS[program]}\n"
    h.check(old in text, f"{entry} has no {old!r}")
    (root / entry).write_text(text.replace(old, f"Name={name}\n"), encoding="utf-8")
    sums = root / "DEBIAN/md5sums"
    text, count = re.subn(rf"^\S+(  {re.escape(entry)})$",
                          lambda m: hashlib.md5((root / entry).read_bytes()).hexdigest()
                          + m.group(1), sums.read_text(), flags=re.M)
    h.check(count == 1, f"DEBIAN/md5sums has {count} lines for {entry}")
    sums.write_text(text)
    later = tmp / "later" / deb.name.replace(control(deb, "Version"), version)
    later.parent.mkdir()
    t.run(["dpkg-deb", "--root-owner-group", "-b", str(root), str(later)])
    return later


def package_entries(deb):
    entries = set()
    for line in t.run(["dpkg-deb", "-c", str(deb)]).decode().splitlines():
        name = line.split(None, 5)[5]
        h.check(name.startswith("./"), f"dpkg-deb -c: {line}")
        if name != "./":
            entries.add(name[2:])
    return entries


def outer(cpack, cmake, build, version):
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        tmp.chmod(0o755)  # apt hands the file to its unprivileged fetcher
        env = t.own_env(tmp)
        t.run([cpack, "-G", "DEB", "--config", str(Path(build) / "CPackConfig.cmake"),
               "-B", str(tmp / "out")])
        debs = list((tmp / "out").glob("*.deb"))
        h.check(len(debs) == 1, f"cpack made {debs}")
        deb = debs[0]
        h.check(deb.name == f"{PACKAGE}_{version}_"
                f"{t.run(['dpkg', '--print-architecture']).decode().strip()}.deb",
                f"package file {deb.name}")
        t.check_same_entries(package_entries(deb), f"dpkg-deb -c {deb.name}")
        t.run(["dpkg-deb", "-x", str(deb), str(tmp / "root")])
        t.check_tree(tmp / "root/usr", version)
        check_control(deb, version, tmp / "root/usr")
        print(f"{deb.name}: {control(deb, 'Depends')}")
        check_lintian(deb, env)
        later = later_package(deb, cmake, tmp, env)
        t.run(["dpkg-deb", "-x", str(later), str(tmp / "later-root")])
        done = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                               str(Path(__file__).resolve()), "--inner", str(tmp), str(deb),
                               str(later), str(Path(build).resolve())], env=env)
        h.check(done.returncode == 0, "the installed package failed")


# --- in the mount namespace --------------------------------------------------


def mount(*args):
    t.run(["mount", *args])


def throwaway_system(tmp):
    """/usr, /etc and /var as overlays whose changes go to a tmpfs."""
    mount("--make-rprivate", "/")
    layers = tmp / "layers"
    layers.mkdir()
    mount("-t", "tmpfs", "tmpfs", str(layers))
    for top in ("usr", "etc", "var"):
        (layers / f"{top}.up").mkdir()
        (layers / f"{top}.work").mkdir()
        mount("-t", "overlay", "overlay", "-o",
              f"lowerdir=/{top},upperdir={layers}/{top}.up,workdir={layers}/{top}.work", f"/{top}")


def hide(folder):
    mount("-t", "tmpfs", "-o", "ro,mode=755", "tmpfs", str(folder))


def apt_install(deb):
    """apt-get install ./deb, as the README has it; the package's version is
    then the installed one."""
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    out = t.run(["apt-get", "install", "-y", "-q", "-o", "Dpkg::Use-Pty=0", str(deb)], env=env)
    summary = re.findall(r"^\d+ upgraded, .*$", out.decode(errors="replace"), re.M)
    print(f"apt-get install {deb.name}: {summary}")
    status = t.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", PACKAGE]).decode()
    version = control(deb, "Version")
    h.check(status == f"install ok installed {version}",
            f"{PACKAGE} after apt-get install {deb.name}: {status!r}, not {version} installed")


def install_fresh(deb):
    # A package of this name already on the machine goes, in the overlay only.
    if subprocess.run(["dpkg-query", "-W", PACKAGE], capture_output=True).returncode == 0:
        t.run(["dpkg", "--purge", PACKAGE])
    for program in t.PROGRAMS:
        h.check(shutil.which(t.program_name(program)) is None,
                f"{t.program_name(program)} is there before the package is installed")
    apt_install(deb)


def check_installed(root):
    """Every file of the package extracted under root is installed as it is
    there."""
    files = [p for p in root.rglob("*") if p.is_file()]
    h.check(files, f"nothing under {root}")
    stale = [str(p.relative_to(root)) for p in files
             if (Path("/") / p.relative_to(root)).read_bytes() != p.read_bytes()]
    h.check(not stale, f"installed files that are not the newer package's: {stale}")


def window_icon(env, window):
    """The 48 x 48 icon the window hands the desktop (_NET_WM_ICON), as RGB."""
    out = t.run(["xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c", " = $0+",
                 "_NET_WM_ICON"], env=env).decode()
    h.check(" = " in out, f"the window has no icon: {out.strip()}")
    values = [int(v) for v in out.split(" = ", 1)[1].split(",")]
    while values:
        width, height = values[0], values[1]
        argb = values[2:2 + width * height]
        values = values[2 + width * height:]
        if (width, height) == (t.ICON_SIZE, t.ICON_SIZE):
            return b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255)) for p in argb)
    h.check(False, "the window has no 48 x 48 icon")


def message_pattern(form):
    kind = form["EditCCM1"].props["Text"]
    return re.compile(
        rb'<\?xml version="1\.0"\?><UECS ver="1\.00-E10"><DATA type="' + re.escape(kind.encode())
        + rb'" room="1" region="1" order="1" priority="29">-?\d+(\.\d+)?</DATA><IP>[^<]*</IP>'
        rb'</UECS>')


def start_from_entry(program, form, display, receiver, rundir):
    """Starts the program by its installed entry's command, as the menu does;
    sees its window under the caption the entry gives for Japanese desktops,
    with the entry's icon, and its first message after a start at 1 s."""
    usr = Path("/usr")
    entry = t.read_entry(usr / "share/applications" / f"{t.program_name(program)}.desktop")
    argv = t.entry_command(entry)
    env = h.program_env(display.name, rundir)
    env["PATH"] = "/usr/bin:/bin"
    h.check(shutil.which(argv[0], path=env["PATH"]) == f"/usr/bin/{t.program_name(program)}",
            f"{entry['Exec']} is not the installed program")
    process = subprocess.Popen(argv, env=env, cwd="/", stdout=subprocess.DEVNULL)
    try:
        window = h.Window(env, display.name, process, entry["Name[ja]"], form)
        t.check_icon(usr, program, window_icon(env, window.window))
        first = receiver.count()
        for point in h.start_clicks(form):
            window.click_at(*point)
        got = receiver.wait_for(first + 1, 5.0)[first:]
        h.check(got, f"{program}: nothing sent within 5 s of the start at 1 s")
        h.check(message_pattern(form).fullmatch(got[0][1]),
                f"{program}: sent {got[0][1]!r}")
        window.request_close()
        process.wait(10)
        h.check(process.returncode == 0, f"{program} ended with code {process.returncode}")
    finally:
        h.end(process)
    print(f"{program}: started from its menu entry, sent {got[0][1].decode()}")


def inner(tmp, deb, later, build):
    h.require_isolated("package test: ")
    # Read before the source tree goes out of sight: the installed programs
    # must do without it.
    forms = {program: h.read_form(h.form_path(program)) for program in t.PROGRAMS}
    throwaway_system(tmp)
    hide(h.SOURCE_ROOT)
    if not build.is_relative_to(h.SOURCE_ROOT):
        hide(build)
    install_fresh(deb)
    apt_install(later)
    check_installed(tmp / "later-root")
    rundir = tmp / "run"
    rundir.mkdir(mode=0o700)
    display = h.Display()
    receiver = h.Receiver()
    try:
        for program, form in forms.items():
            start_from_entry(program, form, display, receiver, rundir)
    finally:
        receiver.close()
        display.close()


def main():
    if sys.argv[1:2] == ["--inner"]:
        inner(*map(Path, sys.argv[2:6]))
        return
    h.isolate(__file__, "NODES_PACKAGE_TEST_NETNS", "package test: ")
    outer(*sys.argv[1:5])
    print(f"{PACKAGE}: made, installed with apt, replaced by the next commit's, five programs "
          "started from their entries")


if __name__ == "__main__":
    try:
        main()
    except h.Failure as failure:
        sys.exit(f"FAIL: {failure}")
