#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and fuzzes each from its seeds:
#   scripts/fuzz.sh [--werror] [seconds]   (60 s each by default; they run side by side)
# --werror treats compiler warnings as errors (the test command uses it).
# A finding is kept in build-fuzz/crashes/; rerun it with
#   build-fuzz/<target> build-fuzz/crashes/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
if [ "${1:-}" = --werror ]; then
    options+=(-DNODES_WERROR=ON)
    shift
fi
seconds=${1:-60}
case "$seconds" in
    '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [--werror] [seconds]" >&2; exit 2 ;;
esac
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SECONDS="$seconds" \
    "${options[@]}" >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"
jobs=$(nproc)
((jobs > 4)) && jobs=4
ctest --test-dir build-fuzz --output-on-failure --no-tests=error --parallel "$jobs"
