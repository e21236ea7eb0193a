#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With
# LEXORA_NO_SKIPS=1 (as CI runs it, on a machine that can run every case) a
# case that skips fails the run: a skip hides a fault as well as a pass does.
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
ctest --test-dir build --output-on-failure -j "$(nproc)" | tee "$work/ctest.log"

# ctest lists each case that did not run after its summary; what each one said
# of the machine is in ctest's log of the run.
skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$work/ctest.log" |
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1/p')
[ -n "$skipped" ] || exit 0
echo "Cases skipped, each with what it said:"
while IFS= read -r name; do
  echo "  $name:"
  # The case's own output in ctest's log, but GoogleTest's lines of its own.
  awk -v name="$name" '
    /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6); next }
    current != name { next }
    /^Output:$/ { output = 1; next }
    output == 1 && /^-+$/ { output = 2; next }
    /^<end of output>$/ { output = 0 }
    output == 2 && NF && !/^\[/ && !/^Note: Google Test filter/ { print "    " $0 }
  ' build/Testing/Temporary/LastTest.log
done <<<"$skipped"
if [ "${LEXORA_NO_SKIPS:-}" = 1 ]; then
  echo "Every case must run here: the machine has all they need, so a skip hides a fault." >&2
  exit 1
fi
