#!/usr/bin/env bash
# Installs what is missing, builds every configuration with warnings as errors
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --werror release
scripts/build.sh --werror sanitize
# Built only, so that the optimizers' warnings of both compilers show here.
scripts/build.sh --werror release-gcc
scripts/build.sh --werror release-clang
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests (release)"
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)" || status=1
echo "== Debian package (Release build): made, installed with apt, programs started"
ctest --test-dir build-release-gcc --output-on-failure --no-tests=error -L package || status=1
echo "== tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error --parallel "$(nproc)" \
    -LE no-sanitize || status=1
echo "== fuzz targets (5 s each)"
scripts/fuzz.sh --werror 5 || status=1
exit $status
