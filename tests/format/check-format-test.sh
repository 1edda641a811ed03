#!/usr/bin/env bash
# The sources are in the project's format, and a file typed otherwise is
# named.
set -u
check=$1
root=$2
"$check" "$root" || { echo "the sources are not in the project's format (above)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/html" "$work/tests" "$work/bench" "$work/tools" "$work/fuzz"
cp "$root/.clang-format" "$work/"
printf 'int  f( int a ){return a ;}\n' > "$work/src/html/Planted.cpp"
if out=$("$check" "$work"); then
    echo "a file out of format went unnoticed"
    exit 1
fi
grep -q "src/html/Planted.cpp" <<< "$out" || { echo "the report does not name the planted file: $out"; exit 1; }
echo "the sources are in format; a planted file is caught"
