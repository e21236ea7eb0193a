#!/usr/bin/env bash
# Checks the checks of the e2e harness: each, given a program or a setting made
# wrong on purpose, must fail, in time and saying what is wrong, and given a
# sound one, must pass. A check that passes whatever it is given leaves every
# case green.
#
#   harness-test.sh <check> <stand-in> <main program> <compact program>
#
# <check> names one of the check_* functions below, with dashes; <stand-in> is
# the program of stand_in.cpp; the two programs are real editions, the main one
# (160 high) and the compact one (126 high). A check runs in a subshell that
# sources e2e.sh, as a case would; a run of the harness that is to fail runs in
# a subshell of its own, since the harness's fail exits. A check that cannot run
# on this machine exits with 77 (skipped).
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 <check> <stand-in> <main program> <compact program>" >&2
  exit 2
fi
check=$1
stand_in=$(realpath "$2") main_program=$(realpath "$3") compact_program=$(realpath "$4")
e2e=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/e2e.sh

# The caller's locale is one of this test's own, whatever the developer's: every
# start of a program then checks that it arrived.
unset LANG LANGUAGE "${!LC_@}" "${!E2E_@}"
export LANG=C.UTF-8 LANGUAGE=en LC_MESSAGES=C.UTF-8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The harness keeps what a failed case showed beside the program it was given:
# given a copy of the stand-in, it keeps that in this run's own folder.
cp "$stand_in" "$scratch/lexora-uninstaller"

broken() {
  echo "FAIL (e2e-harness.$check): $*" >&2
  exit 1
}

# Runs "$@" in a subshell for at most $1 seconds, as the harness's callers run
# it (set -e holds there), and ends the programs it started. Sets status (the
# exit status, or "hung" when it had to be ended), took (milliseconds) and
# output (what it printed).
run_bounded() {
  local limit_ms=$(($1 * 1000)) started=$((${EPOCHREALTIME/[.,]/} / 1000)) groups_before=${#program_groups[@]} pid
  shift
  (
    trap 'exit 124' TERM
    trap 'exit_status=$?
      for group in "${program_groups[@]:'"$groups_before"'}"; do kill -9 -- "-$group" 2>/dev/null || true; done
      exit "$exit_status"' EXIT
    "$@"
  ) >"$scratch/output" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ $((${EPOCHREALTIME/[.,]/} / 1000 - started)) -lt "$limit_ms" ]; do
    sleep 0.05
  done
  status=0
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
    status=hung
  else
    wait "$pid" || status=$?
  fi
  took=$((${EPOCHREALTIME/[.,]/} / 1000 - started))
  output=$(cat "$scratch/output")
}

expect_passed() {
  [ "$status" = 0 ] || broken "$1: status $status, expected a pass. It printed:
$output"
}

# The harness, run by "$@", fails within $1 seconds, saying $2.
expect_failure() {
  local limit=$1 message=$2
  shift 2
  run_bounded "$limit" "$@"
  [ "$status" != hung ] || broken "$* still ran after $limit s: $output"
  [ "$status" != 0 ] || broken "$* passed; it was to fail saying \"$message\". It printed:
$output"
  [[ $output == *"$message"* ]] || broken "$* failed ($status) without saying \"$message\":
$output"
}

# What ran last took from $1 seconds to under $2.
took_between() {
  [ "$took" -ge $(($1 * 1000)) ] && [ "$took" -lt $(($2 * 1000)) ] ||
    broken "$3 took $took ms, expected from $1 s to under $2 s"
}

# No window shows: the wait for it fails once its 30 s are out, not before.
# The real program's window is found.
check_window_appears() {
  start_display
  start_program
  expect_failure 90 "the window \"$window_title\" did not appear" await_main_window
  took_between 30 40 "the wait for a window that never shows"
  run_program=$main_program
  start_program
  await_main_window
}

# The compact edition opens 126 high: a harness that expects 160 fails saying
# so, one that expects 126 passes.
check_window_size() {
  start_display
  run_program=$compact_program
  start_program
  window_height=160
  expect_failure 90 "the window is 340x126, expected 340x160" await_main_window
  window_height=126
  await_main_window
}

# Pictures that differ in one pixel or in size differ; one flat colour is not
# drawn, a second colour is.
check_same_image() {
  convert -size 24x20 xc:white "$work/white.png"
  convert -size 24x20 'xc:#ffffff' "$work/white-again.png"
  convert -size 24x20 xc:black "$work/black.png"
  convert -size 24x20 xc:white -fill black -draw 'point 5,5' "$work/dot.png"
  convert -size 24x21 xc:white "$work/taller.png"
  same_image "$work/white.png" "$work/white-again.png" || broken "two white pictures differ"
  local other
  for other in black dot taller; do
    ! same_image "$work/white.png" "$work/$other.png" || broken "a white picture and $other.png are the same"
  done
  ! drawn "$work/white.png" || broken "a flat picture counts as drawn"
  drawn "$work/dot.png" || broken "a picture of two colours counts as not drawn"
}

# wait_for returns 0 as soon as its command holds, and fails once its time is
# out, not before it and not much after; or at once when the program died.
check_wait_bound() {
  run_bounded 30 wait_for 20 true
  expect_passed "wait_for on a command that holds"
  took_between 0 10 "wait_for on a command that holds"
  (sleep 1 && touch "$work/flag") &
  run_bounded 30 wait_for 20 test -e "$work/flag"
  expect_passed "wait_for on a command that holds a second later"
  took_between 0 10 "wait_for on a command that holds a second later"
  run_bounded 30 wait_for 3 false
  [ "$status" != 0 ] && [ "$status" != hung ] || broken "wait_for 3 on a command that never holds: status $status"
  took_between 3 6 "wait_for 3 on a command that never holds"
  true &
  program_pid=$!
  wait "$program_pid"
  run_bounded 30 wait_for 20 false
  [ "$status" != 0 ] && [ "$status" != hung ] || broken "wait_for once the program died: status $status"
  took_between 0 10 "wait_for once the program died"
  program_pid=""
}

# await_exit gives the program's exit code once it ends, and fails once its
# time is out while the program still runs.
check_await_exit() {
  (sleep 1 && exit 3) &
  program_pid=$!
  local started=$((${EPOCHREALTIME/[.,]/} / 1000))
  await_exit 20
  took=$((${EPOCHREALTIME/[.,]/} / 1000 - started))
  [ "$rc" -eq 3 ] || broken "await_exit gave the exit code $rc, expected 3"
  took_between 0 10 "await_exit on a program that ends after a second"
  sleep 600 &
  program_pid=$!
  other_pids+=("$program_pid")
  expect_failure 30 "the program is still running after 2 s" await_exit 2
  took_between 2 5 "await_exit 2 on a program that goes on running"
}

# The program starts with the caller's locale settings, but for those a start
# changes on purpose; a command that drops or adds one behind the harness's
# back fails the start.
check_caller_locale() {
  start_display
  run_program=$main_program
  start_program
  start_program env -u LC_MESSAGES LANG=de_DE.UTF-8
  expect_failure 60 "did not get the caller's locale" start_program sh -c 'unset LANG; exec "$@"' drop
  expect_failure 60 "did not get the caller's locale" start_program sh -c 'LC_ALL=C; export LC_ALL; exec "$@"' add
}

# The variant's settings removal runs killall, then tccutil for its two
# products; the shims log each, and the log is matched line for line. Each log
# is given as letters, a command each, after how many runs it was made.
check_shim_log() {
  local -A commands=(
    [K]="killall cfprefsd"
    [P]="tccutil reset All rid.ovazuvivavevav.Penbright"
    [W]="tccutil reset All rid.ovazuvivavevav.PenbrightWeb"
  )
  local sound=("1 KPW" "2 KPWKPW")
  local wrong=(
    "1 KPWP"    # one command too many
    "1 KP"      # one too few
    "1 KWP"     # out of order
    "1 PWK"
    "2 KPW"     # one run short
    "2 KPWKWP"
  )
  family=variant
  make_shims
  local log runs letters i
  for log in "${sound[@]}" "${wrong[@]}"; do
    read -r runs letters <<<"$log"
    rm -f "$shim_log"
    for ((i = 0; i < ${#letters}; i++)); do
      # Unquoted, the command splits into the shim and its arguments.
      # shellcheck disable=SC2086
      "$work/shims/"${commands[${letters:i:1}]}
    done
    if [[ " ${sound[*]} " == *" $log "* ]]; then
      run_bounded 30 expect_family_settings_commands "$runs"
      expect_passed "the log $letters after $runs run(s)"
    else
      expect_failure 30 "the commands run differ from the expected ones" expect_family_settings_commands "$runs"
    fi
  done
  rm -f "$shim_log"
  expect_failure 30 "neither killall nor tccutil ran" expect_family_settings_commands 1
}

# A folder every user can pass through, sticky or not, is taken as TMPDIR; one
# that others may not pass (mode 1776 or 0700), or that lies in a folder they
# may not pass, is not.
check_temp_parent() {
  [ -z "$(find -H / /tmp -maxdepth 0 ! -perm -0001)" ] || skip "/ or /tmp is closed to other users here"
  local base
  base=$(mktemp -d -p /tmp lexora-harness.XXXXXX)
  trap 'rm -rf "'"$base"'"; cleanup' EXIT
  chmod 755 "$base"
  mkdir -p "$base/closed/sticky"
  chmod 700 "$base/closed"
  local folders=("1777 sticky" "0777 open" "1776 unpassable-sticky" "0700 private" "1777 closed/sticky")
  local -A taken=([sticky]=yes [open]=yes)
  local folder mode name given
  for folder in "${folders[@]}"; do
    read -r mode name <<<"$folder"
    mkdir -p "$base/$name"
    chmod "$mode" "$base/$name"
    given=$(TMPDIR=$base/$name temp_parent_every_user_can_enter) || given=""
    if [ -n "${taken[$name]:-}" ]; then
      [ "$given" = "$base/$name" ] || broken "TMPDIR of mode $mode ($name) was refused; given: ${given:-none}"
    else
      [ "$given" != "$base/$name" ] || broken "TMPDIR of mode $mode ($name) was taken"
    fi
  done
}

# A GTK or GLib warning in the output of any start fails the case, and a
# failing case reports it; other messages of GTK's do not.
check_toolkit_warnings() {
  local harmless='(lexora-uninstaller:4242): Gtk-Message: 10:00:00.000: Failed to load module "canberra-gtk-module"'
  local warnings=(
    "(lexora-uninstaller:4242): Gtk-CRITICAL **: 10:00:00.000: gtk_box_gadget_distribute: assertion 'size >= 0' failed in GtkCheckButton"
    "(lexora-uninstaller:4242): Gtk-WARNING **: 10:00:00.000: Negative content width -2 while allocating gadget"
    "(lexora-uninstaller:4242): Gdk-CRITICAL **: gdk_window_get_width: assertion 'GDK_IS_WINDOW (window)' failed"
    "(lexora-uninstaller:4242): GLib-CRITICAL **: 10:00:00.000: g_hash_table_lookup: assertion 'hash_table != NULL' failed"
    "(lexora-uninstaller:4242): GLib-GObject-WARNING **: 10:00:00.000: invalid cast from 'GtkLabel' to 'GtkButton'"
    "(lexora-uninstaller:4242): Pango-WARNING **: 10:00:00.000: Invalid UTF-8 string passed to pango_layout_set_text()"
  )
  STAND_IN_SAYS=$harmless start_program
  expect_no_toolkit_warnings
  local warning
  for warning in "${warnings[@]}"; do
    program_logs=()
    STAND_IN_SAYS=$warning start_program
    STAND_IN_SAYS=$harmless start_program
    expect_failure 30 "$warning" expect_no_toolkit_warnings
    expect_failure 30 "GTK or GLib warnings the program printed ---
$warning" fail "something else went wrong"
  done

  # A whole case: the stand-in ends as the program does without a display.
  local no_display="Error: Unable to initialize GTK+, is DISPLAY set properly?"
  STAND_IN_STATUS=1 STAND_IN_SAYS=$no_display run_bounded 120 bash "$e2e" "$program" no-display
  expect_passed "the no-display case with a program that printed no warning"
  STAND_IN_STATUS=1 STAND_IN_SAYS="${warnings[0]}
$no_display" expect_failure 120 "the program printed GTK or GLib warnings" bash "$e2e" "$program" no-display
}

declare -F "check_${check//-/_}" >/dev/null || { echo "unknown check: $check" >&2; exit 2; }
(
  . "$e2e" "$scratch/lexora-uninstaller" "harness.$check"
  "check_${check//-/_}"
)
echo "PASS (e2e-harness.$check)"
