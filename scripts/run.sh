#!/usr/bin/env bash
# Installs what is missing, builds, and starts one program:
#   scripts/run.sh [airtemp|solarrad|windspeed|rainfall|humidity]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-airtemp}
case "$program" in
    airtemp|solarrad|windspeed|rainfall|humidity) ;;
    *) echo "unknown program: $program (airtemp, solarrad, windspeed, rainfall or humidity)" >&2; exit 2 ;;
esac
scripts/install-deps.sh
scripts/build.sh release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
No display: ${program}_node is a desktop program and needs an X11 or Wayland display.
Run this from a desktop session, or give it a virtual one, for example:
    xvfb-run -a scripts/run.sh $program
MSG
    exit 1
fi
exec "build/$program/${program}_node"
