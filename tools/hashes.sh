#!/usr/bin/env bash
# Print the "stateHash" of the runner's documented runs, one per line, so a change can be
# checked against them:  tools/hashes.sh [PATH/TO/prowl]   (default build/release/prowl)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
prowl=${1:-build/release/prowl}

runs=(
    "default|"
    "missions20-seed1|--missions 20 --seed 1"
    "safari-nobot-300s-level1|--start Safari --no-bot --max-seconds 300 --pref Level=1"
    "safari-nobot-300s-level15|--start Safari --pref StartLevel=2 --pref Level=15 --no-bot --max-seconds 300"
)
for run in "${runs[@]}"; do
    name=${run%%|*}
    # shellcheck disable=SC2086  # the options are words
    line=$("$prowl" --headless --quiet ${run#*|} 2>/dev/null | tail -n 1)
    hash=$(sed -n 's/.*"stateHash":"\([0-9]*\)".*/\1/p' <<<"$line")
    outcome=$(sed -n 's/.*"outcome":"\([a-z]*\)".*/\1/p' <<<"$line")
    printf '%-28s %-22s %s\n' "$name" "${hash:-?}" "${outcome:-?}"
done
