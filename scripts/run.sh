#!/usr/bin/env bash
# Installs what is missing and builds. The program itself comes with the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"
