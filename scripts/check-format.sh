#!/usr/bin/env bash
# Every C++ file of the project is in the format of its .clang-format: one
# look for a reader, and a change's diff shows what it changes, not how it
# was typed.
#
#   check-format.sh [ROOT]      (default: this project's root)
#
# Prints each file that differs and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "clang-format is not installed (scripts/install-deps.sh installs it)"; exit 1; }

status=0
cd "$root"
while IFS= read -r -d '' file; do
    if ! "$format" --style=file --dry-run --Werror "$file" > /dev/null 2>&1; then
        echo "$file: not in the project's format (clang-format -i $file)"
        status=1
    fi
done < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit $status
