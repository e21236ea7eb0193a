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
# load average seen during it are printed, then each run of the suite beside
# that completed meanwhile; a red run, of either, shows its failing lines. The
# script exits with 0 only when none was red. Everything it started is ended at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/temp-folders.sh
runs=${1:-10}
work=$(mktemp -d)
beside_tmp=""
busy=()
background=""

# The suite beside leads a group of its own, so its ctest and tests go with it.
stop_beside() {
  [ -n "$background" ] || return 0
  kill -TERM -- "-$background" 2>/dev/null || true
  sleep 2
  kill -KILL -- "-$background" 2>/dev/null || true
  wait "$background" 2>/dev/null || true
  background=""
}

cleanup() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_beside
  wait 2>/dev/null || true
  rm -rf "$work" ${beside_tmp:+"$beside_tmp"}
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

git clone -q . "$work/measured"
git clone -q . "$work/beside"

# The suite beside is ended in the middle of a run, so it gets a temporary
# folder of this script's, which goes at the end with all its tests left there.
# Its tests that act as another user id lay out under it what that id must
# reach: every user may pass through it, whatever the umask.
parent=$(temp_parent_every_user_can_enter) ||
  { echo "no temporary folder that every user can pass through (\$TMPDIR, /tmp, /var/tmp)" >&2; exit 1; }
beside_tmp=$(mktemp -d -p "$parent" lexora-busy-beside.XXXXXX)
chmod 755 "$beside_tmp"
# Each run leaves its log, and once it has ended its exit status and time.
TMPDIR="$beside_tmp" setsid bash -c '
  cd "$1"
  for ((n = 1; ; n++)); do
    start=$SECONDS
    status=0
    scripts/test.sh >"$2/beside-$n.log" 2>&1 || status=$?
    echo "$status $((SECONDS - start))" >"$2/beside-$n.ended" && mv "$2/beside-$n.ended" "$2/beside-$n.status"
  done' beside "$work/beside" "$work" &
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

# Prints the line of run $1, which ended with status $2 and wrote log $3, with
# what more $4 says; a red run's failing lines follow (or its log's end).
report_run() {
  local name=$1 status=$2 log=$3 more=$4 summary failing
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -n1 || true)
  echo "$name: exit $status$more; ${summary:-no ctest summary}"
  [ "$status" -ne 0 ] || return 0
  failing=$(grep -E '\*\*\*|is stuck|^FAIL|error:' "$log" | head -n 20 || true)
  printf '%s\n' "${failing:-$(tail -n 20 "$log")}" | sed 's/^/    /'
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
  report_run "run $run" "$status" "$log" " in $((SECONDS - start)) s, peak load $peak"
  [ "$status" -eq 0 ] || red=$((red + 1))
done

# The suite beside is ended mid-run: only its runs that ended count.
stop_beside
beside_runs=0
beside_red=0
for ((n = 1; ; n++)); do
  [ -f "$work/beside-$n.status" ] || break
  read -r status seconds <"$work/beside-$n.status"
  report_run "beside run $n" "$status" "$work/beside-$n.log" " in $seconds s"
  beside_runs=$((beside_runs + 1))
  [ "$status" -eq 0 ] || beside_red=$((beside_red + 1))
done

echo "$red of $runs runs red, beside $(($(nproc) * 2)) busy loops and another run of the suite"
echo "$beside_red of the $beside_runs runs of the suite beside that ended were red"
[ "$red" -eq 0 ] && [ "$beside_red" -eq 0 ]
