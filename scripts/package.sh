#!/usr/bin/env bash
# Installs what is missing, builds the five programs as Release (without the
# tests) and makes their Debian package in build-package/:
#   scripts/package.sh
#   apt install ./build-package/uecs-nodes_*.deb
# The package's version grows with the sources (cmake/version.cmake), so apt
# replaces an installed older one; the packages of earlier runs go first, so
# that the pattern names just the new one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/uecs-nodes_*.deb
cd build-package
cpack -G DEB
