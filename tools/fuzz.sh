#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz, built by the fuzz preset into build/fuzz
# (cmake --preset fuzz && cmake --build --preset fuzz; ./test does both when clang is there).
#
#   tools/fuzz.sh NAME SECONDS [OPTIONS...]  fuzz NAME for SECONDS. The corpus grows in
#                                            build/fuzz/corpus/NAME (started from the seeds),
#                                            findings land in build/fuzz/findings/NAME.
#                                            OPTIONS go to libFuzzer, e.g. -fork=2 -ignore_crashes=1
#   tools/fuzz.sh --check NAME               replay NAME's seeds and the crashers found so far,
#                                            then a short fixed run of fuzzed inputs (./test)
#   tools/fuzz.sh --list                     the targets
#
# A finding is fixed by mending the code and adding the input, small, to
# tests/fuzz/crashers/NAME/, so every later --check replays it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build/fuzz
targets() { for f in tests/fuzz/*.cpp; do basename "$f" .cpp; done; }

usage() {
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# Per target: the longest fuzzed input, the fuzzed inputs of a check, and a dictionary.
settings() {
    dict=""
    case "$1" in
        scene) max_len=3000 check_runs=4000 dict=tests/fuzz/json.dict ;;
        resources) max_len=3000 check_runs=20000 dict=tests/fuzz/json.dict ;;
        store) max_len=2000 check_runs=20000 dict=tests/fuzz/json.dict ;;
        input_script) max_len=1000 check_runs=20000 ;;
        host) max_len=400 check_runs=20000 ;;
        *) max_len=4096 check_runs=10000 ;;
    esac
}

options() {
    local name=$1
    settings "$name"
    opts=(-max_len="$max_len" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1)
    if [[ -n "$dict" ]]; then opts+=(-dict="$dict"); fi
}

[[ $# -ge 1 ]] || usage
case "$1" in
    --list)
        targets
        ;;
    --check)
        [[ $# -eq 2 ]] || usage
        name=$2
        bin=$build/fuzz_$name
        if [[ ! -x "$bin" ]]; then
            echo "fuzz: $bin is not built (needs clang; cmake --preset fuzz); skipped"
            exit 77
        fi
        options "$name"
        work=$(mktemp -d "${TMPDIR:-/tmp}/prowl-fuzz-check-XXXXXX")
        trap 'rm -rf "$work"' EXIT
        mkdir -p "$work/corpus"
        for dir in "tests/fuzz/seeds/$name" "tests/fuzz/crashers/$name"; do
            if [[ -d "$dir" ]]; then cp -R "$dir/." "$work/corpus/"; fi
        done
        # Crashers first, one by one, so a regression names its file.
        if [[ -d "tests/fuzz/crashers/$name" ]]; then
            for crasher in "tests/fuzz/crashers/$name"/*; do
                [[ -f "$crasher" ]] || continue
                if ! "$bin" "${opts[@]}" "$crasher" >"$work/log" 2>&1; then
                    tail -n 40 "$work/log"
                    echo "fuzz $name: $crasher fails again"
                    exit 1
                fi
            done
        fi
        corpus_size=$(find "$work/corpus" -type f | wc -l)
        runs=$((corpus_size + check_runs))
        if ! "$bin" "${opts[@]}" -seed=1 -runs="$runs" -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
            tail -n 60 "$work/log"
            for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
                if [[ -f "$found" ]]; then
                    mkdir -p "$build/findings/$name"
                    cp "$found" "$build/findings/$name/"
                    echo "fuzz $name: finding kept as $build/findings/$name/$(basename "$found")"
                fi
            done
            exit 1
        fi
        echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | grep -o '[0-9]*$') inputs, no finding"
        ;;
    -*)
        usage
        ;;
    *)
        [[ $# -ge 2 ]] || usage
        name=$1 seconds=$2
        shift 2
        bin=$build/fuzz_$name
        [[ -x "$bin" ]] || { echo "fuzz: $bin is not built (cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 2; }
        options "$name"
        corpus=$build/corpus/$name
        findings=$build/findings/$name
        mkdir -p "$corpus" "$findings"
        if [[ -d "tests/fuzz/seeds/$name" ]]; then cp -Rn "tests/fuzz/seeds/$name/." "$corpus/"; fi
        extra=()
        if [[ -d "tests/fuzz/crashers/$name" ]]; then extra+=("tests/fuzz/crashers/$name"); fi
        exec "$bin" "${opts[@]}" -max_total_time="$seconds" -artifact_prefix="$findings/" "$@" "$corpus" "${extra[@]}"
        ;;
esac
