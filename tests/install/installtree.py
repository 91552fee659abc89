"""What an installed tree of the five programs holds, checked from the tree
itself: the programs, one desktop entry each that desktop-file-validate takes,
the menu icons, decoded by ImageMagick (not by Qt, which made them), and the
package's changelog and copyright file."""

import gzip
import os
import shlex
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import nodeharness as h  # noqa: E402

PROGRAMS = {
    "airtemp": "UECS air-temperature node",
    "solarrad": "UECS solar-radiation node",
    "windspeed": "UECS wind-speed node",
    "rainfall": "UECS rainfall node",
    "humidity": "UECS humidity node",
}
ICON_DIR = "share/icons/hicolor/48x48/apps"
ICON_SIZE = 48
PACKAGE = "uecs-nodes"
DOC_DIR = f"share/doc/{PACKAGE}"


def program_name(program):
    return f"{program}_node"


def expected_entries(prefix="usr"):
    """Every file and folder of the tree under prefix, folders with a
    trailing slash, as dpkg-deb -c lists them."""
    files = []
    for program in PROGRAMS:
        name = program_name(program)
        files += [f"bin/{name}", f"share/applications/{name}.desktop", f"{ICON_DIR}/{name}.png"]
    files += [f"{DOC_DIR}/changelog.gz", f"{DOC_DIR}/copyright"]
    entries = set()
    for file in files:
        path = f"{prefix}/{file}"
        entries.add(path)
        parts = path.split("/")
        for i in range(1, len(parts)):
            entries.add("/".join(parts[:i]) + "/")
    return entries


def tree_entries(root):
    root = Path(root)
    return {str(p.relative_to(root)) + ("/" if p.is_dir() and not p.is_symlink() else "")
            for p in root.rglob("*")}


def check_same_entries(found, where):
    expected = expected_entries()
    h.check(found == expected,
            f"{where}: unexpected {sorted(found - expected)}, missing {sorted(expected - found)}")


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, **kwargs)
    h.check(done.returncode == 0,
            f"{' '.join(map(str, command))}: rc {done.returncode}: "
            f"{done.stderr.decode(errors='replace').strip()}")
    return done.stdout


def rgb_pixels(image):
    """Width, height and the RGB bytes of an image file, as ImageMagick
    decodes it."""
    size = run(["identify", "-format", "%w %h", str(image)]).decode().split()
    return int(size[0]), int(size[1]), run(["convert", str(image), "-depth", "8", "rgb:-"])


def read_entry(path):
    """The keys of a desktop entry's [Desktop Entry] group."""
    keys, group = {}, None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("["):
            group = line
            continue
        h.check(group is not None, f"{path}: a key before the first group")
        if group == "[Desktop Entry]":
            key, _, value = line.partition("=")
            h.check(key not in keys, f"{path}: {key} twice")
            keys[key] = value
    return keys


def entry_command(entry):
    """The command line of a desktop entry's Exec, which takes no field codes
    here: the programs take no arguments."""
    argv = shlex.split(entry["Exec"])
    h.check(len(argv) == 1, f"Exec {entry['Exec']!r} is not one program name")
    return argv


def check_entry(root, program, caption):
    """The program's desktop entry under root (the tree's /usr): valid, named
    in English and, for Japanese desktops, by the window's caption, in the
    network menu, its command and icon in the tree."""
    name = program_name(program)
    path = Path(root) / "share/applications" / f"{name}.desktop"
    done = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
    h.check(done.returncode == 0 and not (done.stdout + done.stderr).strip(),
            f"desktop-file-validate {path}: rc {done.returncode}: {done.stdout}{done.stderr}")
    entry = read_entry(path)
    h.check(entry.get("Type") == "Application", f"{path}: Type {entry.get('Type')!r}")
    h.check(entry.get("Name") == PROGRAMS[program], f"{path}: Name {entry.get('Name')!r}")
    h.check(entry.get("Name[ja]") == caption,
            f"{path}: Name[ja] {entry.get('Name[ja]')!r}, the window's caption is {caption!r}")
    h.check("Network" in entry.get("Categories", "").split(";"),
            f"{path}: Categories {entry.get('Categories')!r}")
    command = entry_command(entry)[0]
    h.check(command == name and (Path(root) / "bin" / command).is_file(),
            f"{path}: Exec {entry['Exec']!r} names no program of the tree ({name})")
    icon = Path(root) / ICON_DIR / f"{entry.get('Icon')}.png"
    h.check(entry.get("Icon") == name and icon.is_file(),
            f"{path}: Icon {entry.get('Icon')!r} names no icon of the tree")
    return entry


def check_icon(root, program, pixels):
    """The program's menu icon under root: a 48 x 48 picture of exactly the
    given RGB pixels."""
    icon = Path(root) / ICON_DIR / f"{program_name(program)}.png"
    width, height, got = rgb_pixels(icon)
    h.check((width, height) == (ICON_SIZE, ICON_SIZE), f"{icon}: {width} x {height}")
    h.check(len(pixels) == ICON_SIZE * ICON_SIZE * 3, f"{program}: the icon to match is no 48 x 48")
    differ = [i // 3 for i in range(0, len(got), 3) if got[i:i + 3] != pixels[i:i + 3]]
    h.check(not differ and len(got) == len(pixels),
            f"{icon}: {len(differ)} pixels differ from the program's icon, the first at "
            f"{(differ[0] % ICON_SIZE, differ[0] // ICON_SIZE) if differ else None}")


def own_env(folder):
    """The environment of a tool the test runs, with a home of the test's own
    (git, lintian and apt read and write nothing of the user's)."""
    home = Path(folder) / "home"
    home.mkdir(exist_ok=True)
    return dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                XDG_CACHE_HOME=str(home / ".cache"), GIT_CONFIG_NOSYSTEM="1",
                GIT_AUTHOR_NAME="Test", GIT_AUTHOR_EMAIL="test@example.invalid",
                GIT_COMMITTER_NAME="Test", GIT_COMMITTER_EMAIL="test@example.invalid")


def package_version(cmake, source, base, env):
    """The package version the build gives the sources in source."""
    version = run([cmake, f"-DSOURCE_DIR={source}", f"-DBASE_VERSION={base}", "-P",
                   str(h.SOURCE_ROOT / "cmake/version.cmake")], env=env).decode().strip()
    done = subprocess.run(["dpkg", "--validate-version", version], capture_output=True, text=True)
    h.check(done.returncode == 0, f"{source}: version {version!r}: {done.stderr.strip()}")
    return version


def version_order(a, b):
    """-1, 0 or 1 as dpkg orders versions a and b."""
    for result, relation in ((-1, "lt"), (0, "eq"), (1, "gt")):
        if subprocess.run(["dpkg", "--compare-versions", a, relation, b]).returncode == 0:
            return result
    h.check(False, f"dpkg cannot compare {a!r} and {b!r}")


def check_doc(usr, version):
    """The changelog under usr: compressed as gzip -9n (no name, no time, so
    equal sources give equal bytes) and its newest entry for this package and
    version; the copyright file in the machine-readable form, for this
    package."""
    path = Path(usr) / DOC_DIR / "changelog.gz"
    data = path.read_bytes()
    h.check(data[:3] == b"\x1f\x8b\x08", f"{path} is no gzip file")
    h.check(not data[3] & 0x08 and data[4:8] == bytes(4),
            f"{path} holds a file name or a time (flags {data[3]:#x}, time {data[4:8].hex()})")
    h.check(data[8] == 2, f"{path} is not compressed at the highest level (XFL {data[8]})")
    fields = run(["dpkg-parsechangelog", "-l", "-"], input=gzip.decompress(data)).decode()
    fields = dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line
                  and not line.startswith(" "))
    h.check((fields.get("Source"), fields.get("Version")) == (PACKAGE, version),
            f"{path}: newest entry {fields.get('Source')!r} {fields.get('Version')!r}, "
            f"the package is {PACKAGE} {version}")
    path = Path(usr) / DOC_DIR / "copyright"
    lines = path.read_text(encoding="utf-8").splitlines()
    h.check(lines[:2] == ["Format: https://www.debian.org/doc/packaging-manuals/"
                          "copyright-format/1.0/", f"Upstream-Name: {PACKAGE}"],
            f"{path} begins {lines[:2]}")


def check_tree(usr, version, source_root=h.SOURCE_ROOT):
    """Every program of the tree under usr: executable, with its entry and its
    icon, which equals the bitmap the program carries; and the package's
    documents."""
    check_doc(usr, version)
    for program in PROGRAMS:
        binary = Path(usr) / "bin" / program_name(program)
        h.check(binary.read_bytes()[:4] == b"\x7fELF" and binary.stat().st_mode & 0o111,
                f"{binary} is no executable program")
        caption = h.form_caption(h.read_form(Path(source_root) / program / "Unit1.dfm"))
        check_entry(usr, program, caption)
        width, height, pixels = rgb_pixels(Path(source_root) / program / f"{program}.bmp")
        h.check((width, height) == (ICON_SIZE, ICON_SIZE), f"{program}.bmp: {width} x {height}")
        check_icon(usr, program, pixels)
