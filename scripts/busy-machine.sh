#!/usr/bin/env bash
# Runs the test command again and again on a busy machine, to show that load
# makes the suite slow, never red.
#
#   scripts/busy-machine.sh [runs]     (10 when not given)
#
# Two clean clones of this checkout's HEAD are made in a temporary folder. The
# second runs scripts/test.sh over and over (its ctest under a display of its
# own); beside it, two busy loops for each core spin. Meanwhile the first runs
# scripts/test.sh <runs> times in a row. Each run's exit status, time and the
# load average seen during it are printed, then how many were red; the script
# exits with 0 only when none was. Everything it started is ended at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
work=$(mktemp -d)
busy=()
background=""

cleanup() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The background suite leads a group of its own, so its ctest and tests go with it.
  if [ -n "$background" ]; then
    kill -TERM -- "-$background" 2>/dev/null || true
    sleep 2
    kill -KILL -- "-$background" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

git clone -q . "$work/measured"
git clone -q . "$work/beside"

# It is ended in the middle of a run, so what its tests leave in their
# temporary folders goes with this script's.
mkdir "$work/beside-tmp"
TMPDIR="$work/beside-tmp" setsid bash -c 'cd "$1" && while :; do scripts/test.sh >>"$2" 2>&1 || true; done' \
  beside "$work/beside" "$work/beside.log" &
background=$!
for _ in $(seq $(($(nproc) * 2))); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

# The highest one-minute load average seen while $1 runs.
peak_load() {
  local pid=$1 peak=0 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(cut -d' ' -f1 /proc/loadavg)
    peak=$(awk -v a="$peak" -v b="$now" 'BEGIN { print (b > a ? b : a) }')
    sleep 5
  done
  echo "$peak"
}

red=0
for run in $(seq "$runs"); do
  log="$work/run-$run.log"
  start=$SECONDS
  (cd "$work/measured" && exec scripts/test.sh) >"$log" 2>&1 &
  measured=$!
  peak=$(peak_load "$measured")
  status=0
  wait "$measured" || status=$?
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -n1 || true)
  echo "run $run: exit $status in $((SECONDS - start)) s, peak load $peak; ${summary:-no ctest summary}"
  if [ "$status" -ne 0 ]; then
    red=$((red + 1))
    grep -E '\*\*\*|is stuck|FAIL' "$log" | head -n 20 || true
  fi
done
echo "$red of $runs runs red, beside $(($(nproc) * 2)) busy loops and another run of the suite"
[ "$red" -eq 0 ]
