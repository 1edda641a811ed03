#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Nivaro need.
# The list below is the one place where they are named. Packages already present
# are left alone, so a second run does nothing but check.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config make clang libclang-rt-14-dev
  # Qt 6: widgets, network, printing, the embedded browser, its PDF pages drawn for the
  # preview and printers, SVG icons, Russian dialog texts
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev libqt6webenginecore6-bin qt6-pdf-dev
  qt6-svg-dev qt6-translations-l10n
  # the HTML5 parser under the page document model (MyHTML)
  libmodest-dev
  # tests, benchmarks, the sample board server, the format check
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev clang-format-14
  # reading back the printed PDF in the print tests
  poppler-utils
  # fonts with Cyrillic glyphs (Liberation stands in for Arial, DejaVu for the rest)
  fonts-liberation fonts-dejavu-core fontconfig
  # a virtual display for screenshots of the real window
  xvfb xauth
  # the Debian package: icons rendered from SVG, dependencies found by dpkg-shlibdeps,
  # and the checks of the desktop entry and the AppStream metadata
  librsvg2-bin dpkg-dev file desktop-file-utils appstream
  # the manual pages rendered in the package check
  groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
