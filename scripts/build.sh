#!/usr/bin/env bash
# Configures and builds one configuration:
#   scripts/build.sh [--werror] [release|sanitize|release-gcc|release-clang]
# release (build/) is the one the programs run from; release-gcc and
# release-clang are the optimized Release build with each compiler.
# --werror treats compiler warnings as errors (the test command uses it); the
# directory keeps that until it is configured with -DNODES_WERROR=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
if [ "${1:-}" = --werror ]; then
    options+=(-DNODES_WERROR=ON)
    shift
fi
kind=${1:-release}
case "$kind" in
    release) dir=build ;;
    sanitize) dir=build-sanitize; options+=(-DNODES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    release-gcc | release-clang)
        dir=build-$kind
        compiler=g++
        [ "$kind" = release-clang ] && compiler=clang++
        options+=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" -DNODES_WITH_BENCH=ON)
        ;;
    *)
        echo "unknown configuration: $kind (release, sanitize, release-gcc or release-clang)" >&2
        exit 2
        ;;
esac
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
