#!/usr/bin/env bash
# Builds the programs and the benchmarks and runs every benchmark, each figure
# printed beside its minimal reference and the ratio:
#   scripts/bench.sh [--skip-period] [--sends N] [--runs N] [--ticks N]
# The send-period run takes about two minutes. Everything runs in a private
# network namespace on an Xvfb of its own; nothing is a test. Exits 1 when a
# figure misses its target.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! grep -q NODES_WITH_BENCH CMakeLists.txt; then
    echo "CMakeLists.txt has no NODES_WITH_BENCH option: add it and add_subdirectory(bench)" >&2
    exit 2
fi
scripts/install-deps.sh
scripts/build.sh release
cmake -S . -B build-bench -G Ninja -DNODES_WITH_BENCH=ON >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target bench_all
exec python3 bench/bench.py --node build/airtemp/airtemp_node --bench-dir build-bench/bench "$@"
