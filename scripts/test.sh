#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DBUILD_TESTING=ON
cmake --build build -j "$(nproc)"

# The window tests need a display; a virtual one of this run's own serves them all.
. scripts/virtual-display.sh
work=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$work"' EXIT
start_virtual_display "$work" 1280x1024x24
ctest --test-dir build --output-on-failure -j "$(nproc)"
