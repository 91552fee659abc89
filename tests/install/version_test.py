"""The package's version grows with the sources, so that apt replaces an
installed package by the one of newer sources: on repositories of the test's
own, every later state of the sources (a commit more, even one dated before
its parent; changes not yet committed, and changed again) gets a version that
dpkg sorts above the one before. A tree with no git history of its own, or
that git cannot read, still gets a version, one that grows with time.
    version_test.py CMAKE
"""

import os
import shutil
import sys
import tempfile
from pathlib import Path

import installtree as t

h = t.h
BASE = "1.2.0"
DAY = 86400
# 2026-12-16 10:00 UTC: commits and "now" are set, not taken from the clock.
START = 1797415200


class Sources:
    """A git repository of the test's own and the version the build gives it."""

    def __init__(self, cmake, folder, env):
        self.cmake, self.folder, self.env = cmake, Path(folder), env
        self.folder.mkdir()
        self.git("init", "-q", "-b", "main")

    def git(self, *args, when=None):
        env = dict(self.env)
        if when is not None:
            env["GIT_AUTHOR_DATE"] = env["GIT_COMMITTER_DATE"] = f"@{when} +0000"
        return t.run(["git", "-C", str(self.folder), *args], env=env).decode().strip()

    def write(self, name, text):
        (self.folder / name).write_text(text)

    def commit(self, when, *args):
        self.git("add", "-A")
        self.git("commit", "-q", "--allow-empty", "-m", "change", *args, when=when)

    def version(self, now=START, env=None):
        return version(self.cmake, self.folder, now, env or self.env)


def version(cmake, folder, now, env):
    return t.package_version(cmake, folder, BASE, dict(env, SOURCE_DATE_EPOCH=str(now)))


def check_growing(cmake, tmp, env):
    """Each step leaves the sources in a later state, whose version must sort
    above the one of the state before."""
    src = Sources(cmake, tmp / "grow", env)
    steps = [
        ("the first commit", lambda: (src.write("a", "1\n"), src.commit(START))),
        ("a commit more", lambda: src.commit(START + 60)),
        ("a commit dated a day before its parent", lambda: src.commit(START - DAY)),
        ("a commit the next day", lambda: src.commit(START + DAY)),
        ("a file changed, not committed", lambda: src.write("a", "2\n")),
        ("changed again a second later", lambda: src.write("a", "3\n")),
        ("the change committed", lambda: src.commit(START + DAY + 60)),
        ("a new file not yet added", lambda: src.write("b", "1\n")),
        ("the new file added, not committed", lambda: src.git("add", "b")),
        ("a merge of a branch from an older commit", lambda: (
            src.commit(START + DAY + 120),
            src.git("checkout", "-q", "-b", "side", "HEAD~3"),
            src.commit(START + DAY + 180),
            src.git("checkout", "-q", "main"),
            src.git("merge", "-q", "--no-ff", "-m", "merge", "side", when=START + DAY + 240))),
    ]
    before = None
    for now, (name, step) in enumerate(steps, START):
        step()
        got = src.version(now)
        if src.git("status", "--porcelain") == "":
            head = src.git("rev-parse", "--short=7", "HEAD")
            h.check(got.endswith(f".{head}"), f"{name}: version {got} does not name commit {head}")
        if before is not None:
            h.check(t.version_order(got, before[1]) > 0,
                    f"{name}: version {got} does not sort above {before[1]} of {before[0]}")
        print(f"{name}: {got}")
        before = (name, got)
    h.check(src.version(START + 100) == src.version(START + 200) == before[1].split("+dirty")[0],
            f"{before[0]}, every change committed: a version that depends on the time")
    return src


def check_without_history(cmake, tmp, env, src):
    """Trees whose git history is missing, not their own, unreadable, or
    incomplete: a version still comes out; without a history of their own
    one that grows with the time it is made."""
    plain = tmp / "plain"
    shutil.copytree(src.folder, plain, ignore=shutil.ignore_patterns(".git"))
    host = Sources(cmake, tmp / "host", env)
    host.commit(START)
    inside = host.folder / "unpacked"
    shutil.copytree(plain, inside)
    empty = Sources(cmake, tmp / "empty", env)
    empty.write("a", "1\n")
    no_git = tmp / "no-git-bin"
    no_git.mkdir()
    cases = [
        ("a tree without .git", plain, env),
        ("a tree unpacked inside another repository", inside, env),
        ("a repository without a commit", empty.folder, env),
        ("a tree where no git program is found", src.folder, dict(env, PATH=str(no_git))),
    ]
    for name, folder, case_env in cases:
        first = version(cmake, folder, START, case_env)
        later = version(cmake, folder, START + 1, case_env)
        # Not the version of a history: that of a repository around the
        # tree would be another's.
        h.check(first.startswith(f"{BASE}+") and "+git" not in first
                and t.version_order(later, first) > 0,
                f"{name}: version {first}, a second later {later}")
        print(f"{name}: {first}")

    shallow = tmp / "shallow"
    t.run(["git", "clone", "-q", "--depth", "1", f"file://{src.folder}", str(shallow)], env=env)
    got = version(cmake, shallow, START, env)
    head = src.git("rev-parse", "--short=7", "HEAD")
    h.check(got.startswith(f"{BASE}+git") and got.endswith(f".{head}"),
            f"a shallow clone of {head}: version {got}")
    print(f"a shallow clone: {got}")

    # Made by root from a clone that belongs to its user.
    owned = tmp / "owned"
    shutil.copytree(src.folder, owned, symlinks=True)
    expected = version(cmake, owned, START, env)
    for path in [owned, *owned.rglob("*")]:
        os.lchown(path, 65534, 65534)
    got = version(cmake, owned, START, env)
    h.check(got == expected, f"a clone of another user: version {got}, its owner gets {expected}")


def main():
    cmake = sys.argv[1]
    h.check(os.geteuid() == 0, "the package tests run as root")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        env = t.own_env(tmp)
        src = check_growing(cmake, tmp, env)
        check_without_history(cmake, tmp, env, src)
    print("package version: grows with every later state of the sources")


if __name__ == "__main__":
    try:
        main()
    except t.h.Failure as failure:
        sys.exit(f"FAIL: {failure}")
