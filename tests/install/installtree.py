"""What an installed tree of the five programs holds, checked from the tree
itself: the programs, one desktop entry each that desktop-file-validate takes,
and the menu icons, decoded by ImageMagick (not by Qt, which made them)."""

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


def program_name(program):
    return f"{program}_node"


def expected_entries(prefix="usr"):
    """Every file and folder of the tree under prefix, folders with a
    trailing slash, as dpkg-deb -c lists them."""
    files = []
    for program in PROGRAMS:
        name = program_name(program)
        files += [f"bin/{name}", f"share/applications/{name}.desktop", f"{ICON_DIR}/{name}.png"]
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


def check_tree(usr, source_root=h.SOURCE_ROOT):
    """Every program of the tree under usr: executable, with its entry and its
    icon, which equals the bitmap the program carries."""
    for program in PROGRAMS:
        binary = Path(usr) / "bin" / program_name(program)
        h.check(binary.read_bytes()[:4] == b"\x7fELF" and binary.stat().st_mode & 0o111,
                f"{binary} is no executable program")
        caption = h.form_caption(h.read_form(Path(source_root) / program / "Unit1.dfm"))
        check_entry(usr, program, caption)
        width, height, pixels = rgb_pixels(Path(source_root) / program / f"{program}.bmp")
        h.check((width, height) == (ICON_SIZE, ICON_SIZE), f"{program}.bmp: {width} x {height}")
        check_icon(usr, program, pixels)
