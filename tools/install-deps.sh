#!/usr/bin/env bash
# Install the Debian packages named on the command line that are not installed yet.
#   tools/install-deps.sh g++ cmake ninja-build
# "@desktop" stands for what the desktop front end needs to build, run and be tested,
# "@web" for what the web build needs to build, be served and be tested.
# Silent when everything is already there. Needs root or password-less sudo;
# otherwise prints the command to run and exits 1.
set -euo pipefail

# The desktop front end: window, GL (Mesa's software renderer under Xvfb), font baking and
# PNG writing (stb), its font, and the virtual X server its tests run in.
desktop_packages=(pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libstb-dev
                  fonts-dejavu-core xvfb xauth)

# The web build: the WebAssembly toolchain, the acorn its JavaScript optimizer loads, stb (the
# UI's font baking) and the font the game's page packages, and the headless browser its tests
# drive from node (with a driver npm installs). node and npm are asked for only when the machine has none: a node from
# another source must not be replaced by Debian's.
web_packages=(emscripten node-acorn libstb-dev chromium fonts-dejavu-core)

packages=()
for pkg in "$@"; do
    if [[ "$pkg" == "@desktop" ]]; then
        packages+=("${desktop_packages[@]}")
    elif [[ "$pkg" == "@web" ]]; then
        packages+=("${web_packages[@]}")
        command -v node >/dev/null 2>&1 || packages+=(nodejs)
        command -v npm >/dev/null 2>&1 || packages+=(npm)
    else
        packages+=("$pkg")
    fi
done

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

# Wait (up to ~5 minutes) for any other apt/dpkg run to finish.
wait_for_dpkg_lock() {
    command -v fuser >/dev/null 2>&1 || return 0
    local locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
    local waited=0
    while "${as_root[@]}" fuser "${locks[@]}" >/dev/null 2>&1; do
        if (( waited >= 300 )); then
            echo "install-deps: package manager still busy after ${waited}s; trying anyway" >&2
            return 0
        fi
        if (( waited == 0 )); then
            echo "install-deps: waiting for another package manager run to finish..." >&2
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

# apt itself also waits for the lock, for the same ~5 minutes.
apt_opts=(-o DPkg::Lock::Timeout=300 -q)

echo "install-deps: installing ${missing[*]}" >&2
wait_for_dpkg_lock
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" update >&2
wait_for_dpkg_lock
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}" >&2
