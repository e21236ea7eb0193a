#!/usr/bin/env bash
# Installs with apt-get whatever the build, the program and the tests need and
# this machine lacks, and makes the locales the tests run in. Does nothing when
# everything is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libplist-dev gettext
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick
  librsvg2-common  # GTK draws its theme's check marks from SVG
  locales
)
# Some end-to-end cases run again in Turkish, where the letter i has another capital.
locales=(tr_TR.UTF-8)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_locales=()
for l in "${locales[@]}"; do
  [ -z "$(LC_ALL=$l locale 2>&1 >/dev/null)" ] || missing_locales+=("$l")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for l in "${missing_locales[@]}"; do
  echo "Making the locale $l"
  "${sudo[@]}" localedef -i "${l%%.*}" -f "${l#*.}" "$l"
done
