#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests (release)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=1
echo "== tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" -LE no-sanitize || status=1
echo "== fuzz targets (5 s each)"
scripts/fuzz.sh 5 || status=1
exit $status
