#!/usr/bin/env python3
"""Pictures of every built program's window for the README:
docs/images/<program>.png. Each program runs on an Xvfb of its own in a
private network namespace. scripts/screenshots.sh builds the programs first.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "tests" / "support"))
from nodeharness import (  # noqa: E402
    Display, Failure, Window, end, form_caption, form_path, isolate, program_env, read_form)

PROGRAMS = ("airtemp", "solarrad", "windspeed", "rainfall", "humidity")
ISOLATED_MARK = "SCREENSHOTS_HOST_NETNS"


def shot(program):
    binary = Path("build") / program / f"{program}_node"
    if not os.access(ROOT / binary, os.X_OK):
        sys.exit(f"{binary} is not built")
    form = read_form(form_path(program))
    picture = Path("docs") / "images" / f"{program}.png"
    display = Display()
    try:
        with tempfile.TemporaryDirectory() as runtime:
            env = program_env(display.name, runtime)
            with open(Path(runtime) / f"{program}.log", "w+b") as log:
                process = subprocess.Popen([str(ROOT / binary)], env=env, cwd=runtime,
                                           stdout=log, stderr=subprocess.STDOUT)
                try:
                    try:
                        window = Window(env, display.name, process, form_caption(form), form)
                    except Failure as error:
                        log.seek(0)
                        sys.exit(f"no window from {program}: {error}\n"
                                 + log.read().decode(errors="replace"))
                    time.sleep(1)  # let it paint
                    subprocess.run(["import", "-window", str(window.window), str(picture)],
                                   env=env, cwd=ROOT, check=True)
                    print(f"{picture}: {window.caption()}", flush=True)
                finally:
                    end(process)
    finally:
        display.close()


def main():
    isolate(__file__, ISOLATED_MARK)
    for program in PROGRAMS:
        shot(program)


if __name__ == "__main__":
    main()
