#!/usr/bin/env bash
# Pictures of every built program's window for the README: docs/images/<program>.png.
# Each program runs on an Xvfb of its own in a private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
programs=(airtemp solarrad windspeed rainfall humidity)

if [ "${1:-}" != --isolated ]; then
    scripts/build.sh release
    mkdir -p docs/images
    exec unshare -n "$0" --isolated
fi

# From here on in the new namespace: never on the host's network.
ip link set lo up
ip route add default dev lo
interfaces=$(ip -o link show | awk -F': ' '{print $2}' | tr '\n' ' ')
if [ "$interfaces" != "lo " ]; then
    echo "the namespace has other interfaces than lo: $interfaces" >&2
    exit 1
fi

runtime=$(mktemp -d)
xvfb=
node=
cleanup() {
    [ -n "$node" ] && kill "$node" 2>/dev/null && wait "$node" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

shot() {
    local program=$1 binary=build/$1/$1_node
    if [ ! -x "$binary" ]; then
        echo "skip $program: $binary is not built"
        return
    fi
    # Xvfb writes the display number it found free to the given descriptor.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -dpi 96 3>"$runtime/display" \
        >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$runtime/display" ] && break
        sleep 0.1
    done
    local display
    display=:$(tr -d '\n' <"$runtime/display")
    [ "$display" != : ] || { echo "Xvfb did not start" >&2; exit 1; }

    DISPLAY=$display LC_ALL=C.UTF-8 LANG=C.UTF-8 XDG_RUNTIME_DIR=$runtime \
        QT_QPA_PLATFORM=xcb "$binary" >"$runtime/$program.log" 2>&1 &
    node=$!
    local window
    if ! window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name 'ポルテナ' |
        head -n 1); then
        echo "no window from $program" >&2
        cat "$runtime/$program.log" >&2
        exit 1
    fi
    sleep 1  # let it paint
    DISPLAY=$display import -window "$window" "docs/images/$program.png"
    echo "docs/images/$program.png: $(DISPLAY=$display xdotool getwindowname "$window")"

    kill "$node"
    wait "$node" 2>/dev/null || true
    node=
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    rm -f "$runtime/display"
}

for program in "${programs[@]}"; do
    shot "$program"
done
