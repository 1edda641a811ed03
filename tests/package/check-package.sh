#!/usr/bin/env bash
# check-package.sh CPACK_CONFIG VERSION
#
# Builds the package with CPack into a temporary folder and checks it the way
# a user's system would see it, without installing it.
set -uo pipefail

config=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

if ! cpack --config "$config" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAILED: cpack did not build the package"
    exit 1
fi
deb="$work/out/nivaro_${version}_amd64.deb"
if [ ! -f "$deb" ]; then
    ls "$work/out"
    echo "FAILED: no $deb"
    exit 1
fi

# 1. The files a user of the package gets.
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
expected=(
    /usr/bin/nivaro
    /usr/bin/nivaro-integrate
    /usr/bin/nivaro-sample-boards
    /usr/share/applications/org.nivaro.Nivaro.desktop
    /usr/share/metainfo/org.nivaro.Nivaro.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/nivaro.svg
    /usr/share/doc/nivaro/copyright
    /usr/share/doc/nivaro/changelog.Debian.gz
    /usr/share/man/man1/nivaro.1.gz
    /usr/share/man/man1/nivaro-integrate.1.gz
    /usr/share/man/man1/nivaro-sample-boards.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/nivaro.png")
done
for path in "${expected[@]}"; do
    grep -qx -- "$path" <<< "$contents" || fail "the package lacks $path"
done
# Nothing of the build tree (tests, benchmarks, static libraries) comes along.
unexpected=$(grep -E '/usr/(lib|include)/|test_|bench_|\.a$' <<< "$contents")
[ -z "$unexpected" ] || fail "the package holds files of the build: $unexpected"

# 2. Control data: the version from the build, dependencies found in the binaries.
[ "$(dpkg-deb --field "$deb" Package)" = nivaro ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version is not $version"
[ "$(dpkg-deb --field "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6webenginecore6 libqt6webenginewidgets6 libmodest0 libqt6svg6; do
    grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done
grep -q "libqt6webenginecore6-bin" <<< "$depends" || fail "Depends lacks the browser's helper process"

# 3. Unpacked, the tools run and name the version.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
for tool in nivaro-integrate nivaro-sample-boards nivaro; do
    answer=$("$work/root/usr/bin/$tool" --version 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "$tool --version exits with $status: $answer"
    [ "$(head -n 1 <<< "$answer")" = "$tool (Nivaro) $version" ] || fail "$tool --version says: $answer"
done
# Debug information stays in the build; the package carries stripped binaries.
file "$work/root/usr/bin/nivaro" | grep -q "not stripped" && fail "the program is not stripped"

# 4. The icon's PNG sizes are what their folders say.
for size in 16 22 24 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/nivaro.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
done

# 5. The desktop entry and the AppStream metadata pass their validators.
desktop="$work/root/usr/share/applications/org.nivaro.Nivaro.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Name\[ru\]=Нивара" "$desktop" || fail "the desktop entry has no Russian name"
grep -q "^Comment\[ru\]=" "$desktop" || fail "the desktop entry has no Russian comment"
# One main category, or menus show the program twice; the window class ties
# the running window to its launcher in docks.
grep -qx "Categories=Office;" "$desktop" || fail "the desktop entry's categories"
grep -qx "StartupWMClass=Nivaro" "$desktop" || fail "the desktop entry's window class"
grep -qx "Icon=nivaro" "$desktop" || fail "the desktop entry's icon"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.nivaro.Nivaro.metainfo.xml" \
    || fail "appstreamcli validate"

# 6. The manual pages render without a warning and name the version; the
# changelog's last entry is this version; both are compressed without a time
# stamp, so that the same sources give the same package.
for page in nivaro nivaro-integrate nivaro-sample-boards; do
    gz="$work/root/usr/share/man/man1/$page.1.gz"
    warnings=$(gzip -dc "$gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    gzip -dc "$gz" | grep -q "^\.TH .*\"Nivaro $version\"" || fail "$page.1 does not name version $version"
    [ "$(od -An -tx1 -j4 -N4 "$gz" | tr -d ' ')" = 00000000 ] || fail "$page.1.gz holds a time stamp"
done
changelog="$work/root/usr/share/doc/nivaro/changelog.Debian.gz"
gzip -dc "$changelog" > "$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] \
    || fail "the changelog's last entry is not $version"
[ "$(od -An -tx1 -j4 -N4 "$changelog" | tr -d ' ')" = 00000000 ] || fail "changelog.Debian.gz holds a time stamp"

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "nivaro_${version}_amd64.deb: all checks passed"
