#!/usr/bin/env bash
# Every folder of src/ is one layer. A file may include headers of its own
# layer and of the layers below it, never of a layer above: so a reader can
# tell from a file's folder what it may use, and the window-free core stays
# free of the window.
#
#   check-layers.sh [SOURCE_ROOT]      (default: this project's src/)
#
# Prints each upward include as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}

# Lowest first. A folder's own subfolders belong to its layer.
layers=(platform storage catalogue html integration loading composer digest view sampleboards app)

rank() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

status=0
cd "$root"
for dir in */; do
    dir=${dir%/}
    if [ "$(rank "$dir")" -lt 0 ]; then
        echo "src/$dir: folder has no place in the list of layers (scripts/check-layers.sh)"
        status=1
    fi
done

while IFS= read -r -d '' file; do
    own=${file%%/*}
    own_rank=$(rank "$own")
    [ "$own_rank" -lt 0 ] && continue
    while IFS=: read -r line target; do
        used=${target%%/*}
        used_rank=$(rank "$used")
        # Written either way, <digest/BoardAds.h> too; a folder that is no
        # layer (<myhtml/tree.h>, <sys/types.h>) is another library's.
        if [ "$used_rank" -gt "$own_rank" ]; then
            echo "src/$file:$line: includes \"$target\": $used is a layer above $own"
            status=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z_]+/' "$file" |
             sed -E 's/^([0-9]+):[^"<]*["<]([^">]+)[">].*/\1:\2/' || true)
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)
exit $status
