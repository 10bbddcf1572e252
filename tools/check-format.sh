#!/usr/bin/env bash
# Fail when a C++ source of the tree (tracked, or new and not ignored) is not formatted as .clang-format says.
#   tools/check-format.sh          check every tracked .h/.cpp
#   tools/check-format.sh --fix    rewrite them in place instead
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/install-deps.sh clang-format
# New files count before they are added, so --fix before a first commit formats them too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.h' '*.cpp')

if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above are not formatted; run tools/check-format.sh --fix" >&2
    exit 1
fi
