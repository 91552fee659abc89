#!/usr/bin/env bash
# Pictures of every built program's window for the README: docs/images/<program>.png.
# Each program runs on an Xvfb of its own in a private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release
mkdir -p docs/images
exec python3 scripts/screenshots.py
