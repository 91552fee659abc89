"""cmake --install of a build into a DESTDIR gives the five programs, their
desktop entries, their menu icons and the package's changelog and copyright
file, and nothing else:
    install_test.py CMAKE BUILD_DIR PACKAGE_VERSION
"""

import os
import sys
import tempfile
from pathlib import Path

import installtree as t


def main():
    cmake, build, version = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as destdir:
        t.run([cmake, "--install", build, "--prefix", "/usr"],
              env=dict(os.environ, DESTDIR=destdir))
        t.check_same_entries(t.tree_entries(destdir), f"the tree installed into {destdir}")
        t.check_tree(Path(destdir) / "usr", version)
    print(f"install tree: five programs, entries and icons, {t.PACKAGE} {version}'s documents")


if __name__ == "__main__":
    try:
        main()
    except t.h.Failure as failure:
        sys.exit(f"FAIL: {failure}")
