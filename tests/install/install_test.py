"""cmake --install of a build into a DESTDIR gives the five programs, their
desktop entries and their menu icons, and nothing else:
    install_test.py CMAKE BUILD_DIR
"""

import os
import sys
import tempfile
from pathlib import Path

import installtree as t


def main():
    cmake, build = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as destdir:
        t.run([cmake, "--install", build, "--prefix", "/usr"],
              env=dict(os.environ, DESTDIR=destdir))
        t.check_same_entries(t.tree_entries(destdir), f"the tree installed into {destdir}")
        t.check_tree(Path(destdir) / "usr")
    print("install tree: five programs, entries and icons")


if __name__ == "__main__":
    try:
        main()
    except t.h.Failure as failure:
        sys.exit(f"FAIL: {failure}")
