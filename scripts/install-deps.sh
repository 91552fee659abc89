#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need, and
# makes the locales that the tests run under.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    fonts-ipafont-gothic locales
    xvfb xauth xdotool x11-utils imagemagick
    iproute2 python3 procps valgrind libx11-dev libxdamage1
    dpkg-dev file desktop-file-utils git lintian
)
locales=(de_DE.UTF-8 ja_JP.UTF-8)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# `locale -a` spells de_DE.UTF-8 as de_DE.utf8.
normalized() { tr '[:upper:]' '[:lower:]' | tr -d -- '-'; }
absent_locales() {
    local available
    available=$(locale -a 2>/dev/null | normalized)
    for l in "${locales[@]}"; do
        grep -qxF "$(normalized <<<"$l")" <<<"$available" || echo "$l"
    done
}
mapfile -t missing_locales < <(absent_locales)

if ((${#missing[@]} + ${#missing_locales[@]})) && [ "$(id -u)" -ne 0 ]; then
    ((${#missing[@]})) && echo "missing packages: ${missing[*]}" >&2
    ((${#missing_locales[@]})) && echo "missing locales: ${missing_locales[*]}" >&2
    echo "run this as root (or with sudo) to install them" >&2
    exit 1
fi

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

if ((${#missing_locales[@]})); then
    echo "making locales: ${missing_locales[*]}"
    for l in "${missing_locales[@]}"; do
        entry="${l//./\\.}[[:space:]]+UTF-8[[:space:]]*"
        if grep -qsE "^${entry}$" /etc/locale.gen; then
            continue
        elif grep -qsE "^#[[:space:]]*${entry}$" /etc/locale.gen; then
            sed -i -E "s/^#[[:space:]]*(${entry})$/\\1/" /etc/locale.gen
        else
            echo "$l UTF-8" >>/etc/locale.gen
        fi
    done
    # Only what is missing: the locales already there stay as they are.
    locale-gen --keep-existing
    mapfile -t missing_locales < <(absent_locales)
    if ((${#missing_locales[@]})); then
        echo "could not make the locales: ${missing_locales[*]}" >&2
        exit 1
    fi
fi
