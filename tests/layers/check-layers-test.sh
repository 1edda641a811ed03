#!/usr/bin/env bash
# The layering check passes on the sources and fails on an include planted
# upward (the document model asking for the window), naming the file and line.
set -u
check=$1
src=$2
"$check" "$src" || { echo "the sources break the layering (above)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/src"
planted="$work/src/html/TagInfo.cpp"
printf '#include "app/f_Show.h"\n' >> "$planted"
line=$(wc -l < "$planted")
if out=$("$check" "$work/src"); then
    echo "an upward include went unnoticed"
    exit 1
fi
grep -q "src/html/TagInfo.cpp:$line: includes \"app/f_Show.h\"" <<< "$out" ||
    { echo "the report does not name the planted include: $out"; exit 1; }

# Written with angle brackets, an upward include is caught as well.
cp "$src/html/TagInfo.cpp" "$planted"
printf '#include <digest/BoardAds.h>\n' >> "$planted"
line=$(wc -l < "$planted")
if out=$("$check" "$work/src"); then
    echo "an upward include in angle brackets went unnoticed"
    exit 1
fi
grep -q "src/html/TagInfo.cpp:$line: includes \"digest/BoardAds.h\"" <<< "$out" ||
    { echo "the report does not name the planted include: $out"; exit 1; }

# A folder that is no layer is reported too.
mkdir "$work/src/stray" && touch "$work/src/stray/x.h"
rm "$planted" && cp "$src/html/TagInfo.cpp" "$planted"
if out=$("$check" "$work/src"); then
    echo "a folder outside the layers went unnoticed"
    exit 1
fi
grep -q "src/stray" <<< "$out" || { echo "the report does not name the stray folder: $out"; exit 1; }
echo "layering holds; planted faults are caught"
