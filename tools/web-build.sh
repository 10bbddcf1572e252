#!/usr/bin/env bash
# Configure (when needed) and build the web preset: the runner module and its page in
# build/web/site. Arguments go to the build, e.g.  tools/web-build.sh -j4
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=build/web
cache="$build_dir/CMakeCache.txt"
# A build folder copied from another checkout cannot be reused.
if [[ -f "$cache" ]]; then
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    if [[ "$home" != "$(pwd)" && "$home" != "$(pwd -P)" ]]; then
        rm -rf "$build_dir"
    fi
fi
if [[ ! -f "$cache" || ! -f "$build_dir/build.ninja" || CMakePresets.json -nt "$cache" ]]; then
    cmake --preset web >&2
fi
cmake --build --preset web "$@" >&2
