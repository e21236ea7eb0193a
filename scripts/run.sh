#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display
# it shows the window in a virtual one, saves a picture of it and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/lexora-uninstaller
fi

echo "No display found: starting the program under a virtual display and saving a screenshot to build/lexora-uninstaller.png"
. scripts/virtual-display.sh
work=$(mktemp -d)
program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  stop_virtual_display
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display "$work" 1024x768x24

build/lexora-uninstaller &
program_pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Lexora Uninstaller$' | head -n1) ||
  { echo "The window did not appear." >&2; exit 1; }
sleep 1  # lets the window finish painting before the picture is taken
import -window "$win" build/lexora-uninstaller.png
echo "Saved build/lexora-uninstaller.png; ending the program."
