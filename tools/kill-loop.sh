#!/usr/bin/env bash
# Kill -9 loop: plays 20-mission headless runs on a real data folder, kills each with
# SIGKILL at a random moment, and after every kill reopens the stores and checks that what
# is on disk is a committed state: every store file parses, nothing had to be set aside as
# damaged, the files' generation numbers and the stored "Level" never go back, a generation
# seen before still holds the same coins and Level, and the game itself, reopening the
# folder, reads the same Level and coins. Each killed run resumes from what is on disk;
# once "Level" passes 20 the folder starts over as a new player's.
#
#   tools/kill-loop.sh [KILLS] [PATH/TO/prowl]     (default 300 kills, build/release/prowl)
#
# Build the runner first: cmake --preset release && cmake --build --preset release --target prowl
# Takes about a second per kill. Prints one line per 50 kills and a closing figure; exits
# non-zero when a state was lost.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
kills_wanted=${1:-300}
prowl=${2:-build/release/prowl}
if [[ ! -x "$prowl" ]]; then
    echo "kill-loop: $prowl is not built (cmake --build --preset release --target prowl)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/prowl-kill-loop-XXXXXX")
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir "$data"

# Prints "prefsGeneration level fundsGeneration coins" of what is on disk, taking the
# previous generation where the current file is missing, or fails naming the problem.
inspect() {
    python3 - "$data" <<'EOF'
import json, os, sys
folder = sys.argv[1]
problems = []
for name in sorted(os.listdir(folder)):
    if ".corrupt" in name:
        problems.append(f"{name} was set aside as damaged")
    if name.endswith(".json") or name.endswith(".json.prev"):
        try:
            with open(os.path.join(folder, name), "rb") as f:
                json.loads(f.read().decode("utf-8"))
        except Exception as e:
            problems.append(f"{name} does not parse: {e}")
def load(name):
    for candidate in (name, name + ".prev"):
        path = os.path.join(folder, candidate)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return json.loads(f.read().decode("utf-8"))
    return {}
if problems:
    print("; ".join(problems))
    sys.exit(1)
prefs, funds = load("prefs.json"), load("funds.json")
print(prefs.get("generation", 0), prefs.get("ints", {}).get("Level", 0),
      funds.get("generation", 0), funds.get("balances", {}).get("coins", 0))
EOF
}

declare -A seen  # "prefs:<generation>" -> Level, "funds:<generation>" -> coins
kills=0 finished=0 lost=0 missing_current=0 round=0 campaigns=0
last_level=21
while ((kills < kills_wanted)); do
    round=$((round + 1))
    # Missions above 20 have no enemies: once all twenty are won, a new player starts over.
    if ((last_level > 20)); then
        rm -rf "$data"
        mkdir "$data"
        seen=()
        last_pg=0 last_level=0 last_fg=0
        campaigns=$((campaigns + 1))
    fi
    "$prowl" --headless --quiet --missions 20 --seed "$round" --data-dir "$data" >/dev/null 2>"$work/run.err" &
    pid=$!
    sleep "$((RANDOM % 3)).$(printf '%03d' $((RANDOM % 1000)))"
    if kill -9 "$pid" 2>/dev/null; then
        kills=$((kills + 1))
    else
        finished=$((finished + 1))  # the run ended before the kill
    fi
    wait "$pid" 2>/dev/null || true

    bad=""
    if ! state=$(inspect); then
        bad="$state"
    else
        read -r pg level fg coins <<<"$state"
        ((pg >= last_pg)) || bad+="prefs generation went back from $last_pg to $pg; "
        ((fg >= last_fg)) || bad+="funds generation went back from $last_fg to $fg; "
        ((level >= last_level)) || bad+="Level went back from $last_level to $level; "
        if [[ -n "${seen[prefs:$pg]:-}" && "${seen[prefs:$pg]}" != "$level" ]]; then
            bad+="prefs generation $pg held Level ${seen[prefs:$pg]}, now $level; "
        fi
        if [[ -n "${seen[funds:$fg]:-}" && "${seen[funds:$fg]}" != "$coins" ]]; then
            bad+="funds generation $fg held $coins coins before as ${seen[funds:$fg]}; "
        fi
        # The game reopens the folder and must read the same.
        if ! summary=$("$prowl" --headless --quiet --start Splash --no-bot --max-seconds 0.05 \
            --data-dir "$data" 2>"$work/reopen.err" | tail -n 1); then
            bad+="the reopening run failed: $(tr '\n' ' ' <"$work/reopen.err"); "
        fi
        got_level=$(sed -n 's/.*"level":\(-\?[0-9]*\).*/\1/p' <<<"$summary")
        got_coins=$(sed -n 's/.*"coins":\(-\?[0-9]*\).*/\1/p' <<<"$summary")
        [[ "$got_level" == "$level" ]] || bad+="the game read Level $got_level, the files hold $level; "
        [[ "$got_coins" == "$coins" ]] || bad+="the game read $got_coins coins, the files hold $coins; "
        if grep -q "damaged\|moved aside" "$work/reopen.err"; then
            bad+="the game found a damaged file: $(tr '\n' ' ' <"$work/reopen.err"); "
        fi
        if grep -q "is missing; using the previous generation" "$work/reopen.err"; then
            missing_current=$((missing_current + 1))  # killed between the two renames of a save
        fi
    fi
    if [[ -n "$bad" ]]; then
        lost=$((lost + 1))
        echo "round $round: $bad" >&2
        cp -r "$data" "$work/../prowl-kill-loop-lost-$round" 2>/dev/null || true
    fi
    # What the reopening run left is committed: the next round must not fall behind it.
    if state=$(inspect); then
        read -r last_pg last_level last_fg coins <<<"$state"
        seen[prefs:$last_pg]=$last_level
        seen[funds:$last_fg]=$coins
    fi
    if ((round % 50 == 0)); then
        echo "round $round: kills $kills, runs finished before the kill $finished, Level $last_level," \
            "prefs generation $last_pg, states lost $lost"
    fi
done
echo "kills $kills, runs finished before the kill $finished, reopened $round times, campaigns $campaigns," \
    "killed between the renames of a save $missing_current, states lost $lost"
((lost == 0))
