#!/usr/bin/env bash
# Drives the real program with xdotool in a virtual display of its own.
#
#   e2e.sh <program> escape|cancel-return|delete-settings|no-home|no-display|incomplete-alert|error-line|fifo-bundle|catalogue
#
# catalogue needs E2E_LOCALE_DIR: a folder holding de/LC_MESSAGES/lexora-uninstaller.mo.
# E2E_LOCALE=<locale> runs a case as a caller with LANG and LC_ALL set to it
# would; it is skipped where the machine lacks that locale.
#
# Safety: the program deletes with rm -rf from "/" and from $HOME. Here HOME is
# a fixture folder, the working folder is a scratch folder, killall and tccutil
# are logging shims, and "Go!" is pressed only after the screen shows the first
# check box unticked; but for fifo-bundle, which runs only where "/" has no Mac
# folders to gather from, in a process namespace of its own.
# A case that cannot run on this machine exits with 77 (skipped). A case also
# fails when the program printed a GTK or GLib warning in any of its starts.
#
# Sourced with the same two arguments, the script sets up a case's folder and
# helpers and runs nothing: tests/e2e/harness-test.sh checks the harness so.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <program> escape|cancel-return|delete-settings|no-home|no-display|incomplete-alert|error-line|fifo-bundle|catalogue" >&2
  exit 2
fi
program=$(realpath "$1")
case_name=$2
[ -x "$program" ] || { echo "not an executable: $program" >&2; exit 2; }

skip() {
  echo "SKIP (e2e.$case_name): $*"
  exit 77
}

# The numbers of open and openat, as /proc/<pid>/syscall gives them, on each
# architecture (the newer ones have openat alone); empty where unknown.
declare -A open_calls_by_machine=(
  [x86_64]="2 257"
  [i686]="5 295"
  [aarch64]="56"
  [riscv64]="56"
  [armv7l]="5 322"
  [ppc64le]="5 286"
  [s390x]="5 288"
)
open_calls=${open_calls_by_machine[$(uname -m)]:-}

# The family's bundle identifiers are fixed, so a case that lets the program end
# processes runs in a process namespace of its own: it sees, and can end, only
# the processes of this run, never those of another run on the machine.
# Its mount namespace hides whatever Mac folders the machine has behind empty
# ones, so that "Go!" gathers nothing of the machine's own.
if [ "$case_name" = fifo-bundle ]; then
  if [ -z "${E2E_OWN_PROCESSES:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "the walk is to be seen as root, and this user is not root"
    [ -n "$open_calls" ] || skip "the open system calls of $(uname -m) are not known here"
    unshare --pid --fork --mount-proc true 2>/dev/null ||
      skip "no process and mount namespace to be had here (the kernel or a sandbox refuses them)"
    exec unshare --pid --fork --mount-proc --propagation private --kill-child \
      env E2E_OWN_PROCESSES=1 bash "$0" "$@"
  fi
  for folder in /Applications /Library; do
    [ ! -e "$folder" ] || mount -t tmpfs -o mode=0755,size=1m lexora-e2e-empty "$folder" ||
      { echo "FAIL (e2e.$case_name): $folder exists and cannot be hidden" >&2; exit 1; }
  done
fi

# The harness reads what its tools print (ImageMagick's numbers, grep -i, awk)
# in one fixed locale: in Turkish, for one, the letter i has another capital.
# The program keeps the caller's locale: start_program hands it exactly these.
# E2E_LOCALE stands for the caller's LANG and LC_ALL, where the machine has it.
if [ -n "${E2E_LOCALE:-}" ]; then
  [ -z "$(LC_ALL=$E2E_LOCALE locale 2>&1 >/dev/null)" ] ||
    skip "the locale $E2E_LOCALE is not on this machine (localedef or locale-gen makes it)"
  export LANG=$E2E_LOCALE LC_ALL=$E2E_LOCALE
fi
is_locale_name() { [[ $1 == LANG || $1 == LANGUAGE || $1 == LC_* ]]; }
caller_locale=()
for name in $(compgen -e); do
  is_locale_name "$name" || continue
  caller_locale+=("$name=${!name}")
  unset "$name"
done
export LC_ALL=C

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/temp-folders.sh"
work=$(mktemp -d)
# What a tool writes by a relative name stays in the case's own folder: a file
# "info:" in the caller's folder, say, would take ImageMagick's output for good.
cd "$work"
home=$work/home
shim_log=$work/shim.log
xvfb_pid=""
program_pid=""
# Each start of the program leads a process group of its own, which whatever it
# starts joins: the groups are ended at the end, so a shell it left waiting for
# input does not outlive the case.
program_groups=()
# What each start of the program printed, one file a start, in order;
# program_log is the latest start's.
program_logs=()
program_log=""
# What start_program runs, and the title its window is found by.
run_program=$program
window_title="Lexora Uninstaller"
other_pids=()
# Set when the program runs under another user id (prepare_user_without_account).
for_other_user=""

cleanup() {
  local pid ended=("${other_pids[@]}" "${program_groups[@]}")
  # What is ended here ends as meant to: no word from the shell about it.
  [ ${#ended[@]} -eq 0 ] || disown "${ended[@]}" 2>/dev/null || true
  for pid in "${other_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    sleep 0.5
    kill -9 "$program_pid" 2>/dev/null || true
  fi
  for pid in "${program_groups[@]}"; do kill -9 -- "-$pid" 2>/dev/null || true; done
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL (e2e.$case_name): $*" >&2
  # The pictures the case compared, and the screen, kept beside the program.
  local picture kept="$(dirname "$program")/e2e-$case_name-failed"
  rm -rf "$kept" && mkdir -p "$kept"
  for picture in "$work"/*.png; do [ ! -e "$picture" ] || cp "$picture" "$kept/"; done
  [ -z "${win:-}" ] || import -window root "$kept/screen.png" 2>/dev/null || true
  local log start=0 warnings
  for log in "${program_logs[@]}"; do
    start=$((start + 1))
    [ -s "$log" ] || continue
    echo "--- program output, start $start ---" >&2
    cat "$log" >&2
  done
  if warnings=$(toolkit_warnings); then
    echo "--- GTK or GLib warnings the program printed ---" >&2
    printf '%s\n' "$warnings" >&2
  fi
  exit 1
}

# A warning or critical message of GTK or GLib, as GLib prints it: e.g.
# "(lexora-uninstaller:123): Gtk-CRITICAL **: 10:00:00.000: ...". The program
# went on past a failed assertion or a misuse, so what it shows is not to be
# trusted, whatever the case saw.
toolkit_warning='(^|[^[:alnum:]_-])(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO|Pango)-(WARNING|CRITICAL)([^[:alnum:]_]|$)'

# What GLib says, and rightly, of a machine that a case makes so on purpose:
# a case sets it to those lines alone, and they are not counted against it.
expected_platform_warnings=""

# Prints the toolkit warnings in the output of every start so far; fails when
# there are none.
toolkit_warnings() {
  [ ${#program_logs[@]} -gt 0 ] || return 1
  grep -hE "$toolkit_warning" "${program_logs[@]}" 2>/dev/null |
    if [ -n "$expected_platform_warnings" ]; then grep -vE "$expected_platform_warnings"; else cat; fi
}

expect_no_toolkit_warnings() {
  ! toolkit_warnings >/dev/null || fail "the program printed GTK or GLib warnings"
}

# A display of this case's own: parallel runs never click into each other's
# windows, and an outer $DISPLAY is never used.
start_display() {
  start_virtual_display "$work" 1024x768x24 || fail "no virtual display"
}

make_shims() {
  mkdir -p "$work/shims"
  local name
  for name in killall tccutil; do
    printf '#!/bin/sh\nprintf "%%s\\n" "%s $*" >> "%s"\n' "$name" "$shim_log" >"$work/shims/$name"
    chmod 755 "$work/shims/$name"
  done
}

# Starts the program; arguments, if any, are a command that starts it in turn
# and execs it in place. The program must get the caller's locale.
start_program() {
  mkdir -p "$work/cwd" "$home/Library/Preferences" "$home/Library/Application Support"
  make_shims
  [ -z "$for_other_user" ] || open_work_to_other_user
  program_log=$work/program-$((${#program_logs[@]} + 1)).log
  program_logs+=("$program_log")
  # Worked out first: from its start on, the program is to be looked at at
  # once and without forks in between.
  local expected_locale
  expected_locale=$(expected_program_locale "$@")
  # A scratch working folder keeps any mis-quoted relative path inside $work.
  # setsid starts no process of its own here: a background job of this script
  # leads no group, so the program keeps the job's pid.
  (cd "$work/cwd" && exec setsid env -u LC_ALL "${caller_locale[@]}" \
    HOME="$home" PATH="$work/shims:$PATH" NO_AT_BRIDGE=1 "$@" "$run_program") >"$program_log" 2>&1 &
  program_pid=$!
  program_groups+=("$program_pid")
  expect_caller_locale "$expected_locale"
}

# The locale settings the program is to start with, one NAME=value a line: the
# caller's, but for those that an env among start_program's arguments unsets
# (-u NAME) or sets (NAME=value) on purpose.
expected_program_locale() {
  local -A locale=()
  local setting
  for setting in "${caller_locale[@]}"; do locale[${setting%%=*}]=${setting#*=}; done
  while [ $# -gt 0 ]; do
    if [ "$1" = -u ] && [ $# -gt 1 ]; then
      shift
      ! is_locale_name "$1" || unset "locale[$1]"
    elif [[ $1 == *=* ]] && is_locale_name "${1%%=*}"; then
      locale[${1%%=*}]=${1#*=}
    fi
    shift
  done
  for setting in "${!locale[@]}"; do printf '%s=%s\n' "$setting" "${locale[$setting]}"; done | sort
}

# Sets program_locale to the locale settings the running program started with,
# once the process is the program itself: the commands before it exec in place.
# What is read counts only if the process is still the program afterwards: an
# ended one shows an empty environment. Builtins alone read it: a program that
# ends at once, as without a display, is gone within a few forks on a loaded
# machine.
read_program_locale() {
  local settings setting
  [ "/proc/$program_pid/exe" -ef "$run_program" ] || return 1
  mapfile -d '' -t settings <"/proc/$program_pid/environ" 2>/dev/null || return 1
  # Midway through exec the process is the program already, with no
  # environment yet; start_program always gives it one.
  [ ${#settings[@]} -gt 0 ] && [ "/proc/$program_pid/exe" -ef "$run_program" ] || return 1
  program_locale=$(for setting in "${settings[@]}"; do
    ! is_locale_name "${setting%%=*}" || printf '%s\n' "$setting"
  done | sort)
}

# The program started with the locale settings $1 (expected_program_locale's):
# the caller's, and none of the harness's own, else a case in a caller's locale
# would test the program in "C". The wait polls without a pause: the commands
# before the program take moments, and a program that ends at once, as without
# a display, lives little longer.
expect_caller_locale() {
  local expected=$1 program_locale
  poll_interval=0 wait_for 30 read_program_locale ||
    fail "the program's environment could not be read: the process never became $run_program, or it ended first"
  [ "$program_locale" = "$expected" ] || fail "the program did not get the caller's locale settings.
It got:
${program_locale:-(none)}
expected:
${expected:-(none)}"
}

# Sets as_nobody to a command that runs what follows it under a user id that
# has no account. The caller's TMPDIR and checkout may be closed to that id, so
# $work moves to a folder it can reach, with a copy of the program to run, and
# start_program opens what it lays out there. Comes before anything is laid out.
prepare_user_without_account() {
  [ "$(id -u)" -eq 0 ] || skip "taking on a user id with no account needs root"
  command -v setpriv >/dev/null || skip "setpriv is missing"
  local uid=61000 parent old_work=$work
  while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
  parent=$(temp_parent_every_user_can_enter) ||
    skip "no temporary folder that every user can pass through (\$TMPDIR, /tmp, /var/tmp)"
  work=$(mktemp -d -p "$parent" lexora-e2e.XXXXXX)
  cd "$work"
  rmdir "$old_work"
  home=$work/home
  shim_log=$work/shim.log
  mkdir "$work/bin"
  run_program=$work/bin/lexora-uninstaller
  cp "$program" "$run_program"
  for_other_user=1
  as_nobody=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
}

# That user id may read all in $work and pass through its folders, and write
# only to the shims' log; owning nothing, it deletes nothing. The modes are set
# here, whatever the umask made them.
open_work_to_other_user() {
  chmod -R u=rwX,go=rX "$work"
  : >>"$shim_log"
  chmod 666 "$shim_log"
}

# Polls a command every $poll_interval seconds (0.1 unless set; 0: without a
# pause) for up to $1 whole seconds of wall-clock time, however slow the command
# is under load; once the program has been started, gives up early if it died,
# after one more try: it may have died just after the last. The clock is read
# to the microsecond: whole seconds would end a wait up to one early.
wait_for() {
  local now=${EPOCHREALTIME/[.,]/}
  local deadline=$((now + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
      "$@"
      return
    fi
    now=${EPOCHREALTIME/[.,]/}
    [ "$now" -lt "$deadline" ] || return 1
    [ "${poll_interval:-0.1}" = 0 ] || sleep "${poll_interval:-0.1}"
  done
}

# The edition of the program under test, as its build chose it (the test list
# sets these; unset, they are the default build's): the family whose routine
# "Go!" runs (main, variant or tolvane), the height the window opens with, and
# the catalogue key its first box is then captioned from. The buttons keep
# their distance from the bottom edge, so they sit 40 points above it.
family=${E2E_FAMILY:-main}
window_height=${E2E_WINDOW_HEIGHT:-160}
first_box_key=${E2E_FIRST_BOX_KEY:-strUninstallAppsVoices}
button_top=$((window_height - 40))

find_main_window() {
  win=$(xdotool search --onlyvisible --name "^$window_title\$" 2>/dev/null | head -n1)
  [ -n "$win" ]
}

# The window's size as xdotool gives it, e.g. 340x160.
window_size() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  size=${WIDTH}x${HEIGHT}
}

# The window shows, and takes the edition's height once it has opened (it is
# built at the design height of 160 first).
await_main_window() {
  wait_for 30 find_main_window || fail "the window \"$window_title\" did not appear"
  local size expected=340x$window_height
  wait_for 10 eval 'window_size && [ "$size" = "$expected" ]' ||
    fail "the window is $size, expected $expected"
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Waits up to $1 seconds for the program to end; sets rc to its exit code.
await_exit() {
  wait_for "$1" program_ended || fail "the program is still running after $1 s"
  rc=0
  wait "$program_pid" || rc=$?
  program_pid=""
}

# Pictures the main window's region $1 (<width>x<height>+<x>+<y>) into $2.
crop() { import -window "$win" -crop "$1" +repage "$2" 2>/dev/null; }
# The box indicators of the two check boxes (controls at y=12 and y=46).
crop_box() { crop 24x20+20+"$1" "$2"; }
# compare takes the smaller of two pictures of different sizes for a part to
# look for in the larger: pictures of different sizes are never the same.
same_image() {
  local sizes first second
  sizes=$(convert "$1" "$2" -format '%wx%h ' info: 2>/dev/null) || return 1
  read -r first second <<<"$sizes"
  [ "$first" = "$second" ] && compare -metric AE "$1" "$2" null: >/dev/null 2>&1
}
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# A region not yet painted is one flat colour; a drawn box never is.
drawn() { [ "$(convert "$1" -format '%k' info:)" -gt 1 ]; }

# The two boxes drawn, different, and the same again a moment later. A window
# that shows is not yet wholly painted: under load one box can still be blank
# while the other is drawn, and a blank taken as "ticked" would never match the
# box once it is ticked.
initial_boxes_painted() {
  xdotool mousemove 0 0
  crop_box 12 "$work/ticked.png" && crop_box 46 "$work/unticked.png" &&
    drawn "$work/ticked.png" && drawn "$work/unticked.png" &&
    ! same_image "$work/ticked.png" "$work/unticked.png" &&
    sleep 0.5 &&
    crop_box 12 "$work/ticked-again.png" && crop_box 46 "$work/unticked-again.png" &&
    same_image "$work/ticked.png" "$work/ticked-again.png" &&
    same_image "$work/unticked.png" "$work/unticked-again.png"
}

boxes_swapped() {
  crop_box 12 "$work/first.png" && crop_box 46 "$work/second.png" &&
    same_image "$work/first.png" "$work/unticked.png" &&
    same_image "$work/second.png" "$work/ticked.png"
}

# The first box shows ticked and the second unticked, as the window opens.
expect_initial_boxes() {
  wait_for 20 initial_boxes_painted || fail "the two check boxes never looked different (ticked/unticked)"
  # A tick adds ink, so the ticked look is the darker one. Without this, boxes
  # that started the other way round would also "swap" and leave the first ticked.
  awk -v t="$(brightness "$work/ticked.png")" -v u="$(brightness "$work/unticked.png")" 'BEGIN { exit !(t < u) }' ||
    fail "the first box does not start ticked and the second unticked; not going on"
}

# Unticks "Uninstall Lexora apps and voices" and ticks "Delete settings". The
# state is read back from the screen against the initial look of each box, so a
# lost click stops the test instead of letting "Go!" remove applications.
choose_settings_only() {
  expect_initial_boxes
  xdotool mousemove --window "$win" 28 22 click 1
  xdotool mousemove --window "$win" 28 56 click 1
  xdotool mousemove 0 0
  wait_for 20 boxes_swapped ||
    fail "after the clicks the first box does not look unticked and the second ticked; not pressing Go!"
}

# A dialog is a separate visible top-level window of the program.
find_dialog() {
  local id
  dialog=""
  for id in $(xdotool search --onlyvisible --class '^lexora-uninstaller$' 2>/dev/null); do
    [ "$id" = "$win" ] && continue
    dialog=$id
    return 0
  done
  return 1
}

# The result dialogs stand alone: no window manager may take them for the main
# window's (or any window's) transients.
expect_no_parent() {
  local transient
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR 2>&1) || fail "xprop cannot read the dialog: $transient"
  [[ $transient == *"not found"* ]] || fail "the dialog has a parent window: $transient"
}

# Presses "Go!" and waits for a result dialog with no parent window; pictures
# it beside the program and leaves the focus on it.
press_go_and_await_dialog() {
  xdotool mousemove --window "$win" 260 $((button_top + 10)) click 1
  wait_for 60 find_dialog || fail "no dialog appeared after pressing Go!"
  expect_no_parent "$dialog"
  import -window root "$(dirname "$program")/e2e-$case_name-dialog.png" 2>/dev/null || true
  xdotool windowfocus --sync "$dialog"
}

# Presses "Go!" and dismisses the result with Return; the program must then
# end with 0.
press_go_and_dismiss_the_result() {
  press_go_and_await_dialog
  xdotool key Return
  await_exit 30
  [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc, expected 0"
}

# Escape in the main window must end the program with 0.
quit_with_escape() {
  xdotool windowfocus --sync "$win"
  xdotool key Escape
  await_exit 30
  [ "$rc" -eq 0 ] || fail "Escape ended the program with exit code $rc, expected 0"
}

# Opens the program with a settings file of the family in place and "Delete
# settings" as the only choice, so a key that wrongly pressed "Go!" would show.
# Arguments go to start_program.
open_with_settings_chosen() {
  plist="$home/Library/Preferences/${family_settings_file[$family]}"
  mkdir -p "$(dirname "$plist")"
  touch "$plist"
  start_display
  start_program "$@"
  await_main_window
  choose_settings_only
  xdotool windowfocus --sync "$win"
}

# The program must have quit with 0, run nothing and deleted nothing.
expect_quit_without_deleting() {
  local what=$1
  await_exit 30
  [ "$rc" -eq 0 ] || fail "$what ended the program with exit code $rc, expected 0"
  [ ! -e "$shim_log" ] || fail "$what ran commands: $(cat "$shim_log")"
  [ -e "$plist" ] || fail "$what deleted settings"
}

case_escape() {
  open_with_settings_chosen
  xdotool key Escape
  expect_quit_without_deleting Escape
}

# The "Cancel" button (control at 20,$button_top, 120x20) as drawn now.
crop_cancel() { crop 120x20+20+"$button_top" "$1"; }

cancel_looks_focused() {
  crop_cancel "$work/cancel-now.png" && ! same_image "$work/cancel-now.png" "$work/cancel.png"
}

case_cancel_return() {
  # The last click left the focus on "Delete settings"; the tab order goes on to "Cancel".
  open_with_settings_chosen
  crop_cancel "$work/cancel.png" || fail "could not picture the Cancel button"
  xdotool key Tab
  # Return must not be pressed before the focus has visibly reached "Cancel":
  # anywhere else it would press "Go!" and fail for the wrong reason.
  wait_for 10 cancel_looks_focused || fail "Tab did not visibly move the focus onto Cancel"
  xdotool key Return
  # "Go!" would show its message box and keep the program running.
  wait_for 30 find_dialog && fail "Return on Cancel pressed Go!: a message box appeared"
  expect_quit_without_deleting "Return on Cancel"
}

# Each family's settings removal runs "killall cfprefsd", then resets the
# privacy permissions of these products, in this order, one tccutil each.
declare -A family_privacy_resets=(
  [main]="Lexora LexoraPlus LexoraSE Snapwell Hueglass Formix Linegate Inkpath Tonaly Mindloom
          Pagerly Rettelengelska Rettelsvenska"
  [variant]="Penbright PenbrightWeb"
  [tolvane]=""
)
# A settings file that each family's settings removal deletes.
declare -A family_settings_file=(
  [main]=rid.ovazuvivavevav.Lexora.plist
  [variant]=rid.ovazuvivavevav.PenbrightWeb.plist
  [tolvane]=no.quendal.Tolvane.plist
)

# The shims' log holds what the family's settings removal runs, once for each
# of $1 runs.
expect_family_settings_commands() {
  local expected=() name _
  for _ in $(seq "$1"); do
    expected+=("killall cfprefsd")
    for name in ${family_privacy_resets[$family]}; do
      expected+=("tccutil reset All rid.ovazuvivavevav.$name")
    done
  done
  [ -s "$shim_log" ] || fail "neither killall nor tccutil ran"
  diff <(printf '%s\n' "${expected[@]}") "$shim_log" >"$work/shim.diff" ||
    fail "the commands run differ from the expected ones (- expected, + actual):
$(cat "$work/shim.diff")"
}

case_delete_settings() {
  local P="$home/Library/Preferences" S="$home/Library/Application Support"
  local G="$home/Library/Group Containers" target="$work/outside/Target"
  # Settings of both families and look-alikes, each as "<the families whose
  # routine deletes it>|<item>[|<what the item links to>]" ("-": none does).
  # A trailing slash marks a folder, created with a file inside.
  local items=(
    "-|$target/"
    "main variant|$P/rid.ovazuvivavevav.Lexora.plist"
    "main variant|$P/RID.OVAZUVIVAVEVAV.SNAPWELL.PLIST"
    "main variant|$P/rid.ovazuvivavevav.It's \"odd\" \$HOME \\ name.plist"
    "main variant|$P/rid.ovazuvivavevav.Unlisted/"
    # The link goes; the folder it points at, outside Library, stays whole.
    "main variant|$P/rid.ovazuvivavevav.Link.plist|$target"
    "main|$S/rid.ovazuvivavevav.Lexora/"
    "main|$S/Lexora/"
    "main|$S/LexoraPlus/"
    "main|$S/Snapwell/"
    "variant|$S/rid.ovazuvivavevav.Penbright/"
    "variant|$S/PenbrightWeb/"
    "main variant|$G/group.rid.ovazuvivavevav.ostrel/"
    "tolvane|$P/no.quendal.Tolvane.plist"
    "tolvane|$P/NO.QUENDAL.TOLVANE.Speller/"
    "tolvane|$S/no.quendal.Tolvane/"
    "tolvane|$G/Q7TZK2MV4R.no.quendal/"
    "-|$P/xrid.ovazuvivavevav.Lexora.plist"
    "-|$P/rid.ovazuvivavevav"
    "-|$P/Lexora.plist"
    "-|$P/Other/rid.ovazuvivavevav.Lexora.plist"
    "-|$P/no.quendal.Tolvane"
    "-|$P/no.quendal.Corrigo.plist"
    "-|$S/Lexora Plus/"
    "-|$S/Penbright Web/"
    "-|$G/group.rid.ovazuvivavevav.other/"
  )
  local item families p link_to doomed=() survivors=("$target/contents")
  for item in "${items[@]}"; do
    families=${item%%|*} p=${item#*|} link_to=""
    if [[ $p == *"|"* ]]; then link_to=${p#*|} p=${p%%|*}; fi
    mkdir -p "$(dirname "$p")"
    if [ -n "$link_to" ]; then
      ln -s "$link_to" "$p"
    elif [[ $p == */ ]]; then
      mkdir -p "$p"
      echo data >"$p/contents"
    else
      touch "$p"
    fi
    if [[ " $families " == *" $family "* ]]; then doomed+=("$p"); else survivors+=("$p"); fi
  done

  start_display
  start_program
  await_main_window
  choose_settings_only
  press_go_and_dismiss_the_result

  for p in "${doomed[@]}"; do
    if [ -e "$p" ] || [ -L "$p" ]; then fail "not deleted: ${p#"$home/"}"; fi
  done
  for p in "${survivors[@]}"; do
    [ -e "$p" ] || fail "deleted but should have stayed: ${p#"$work/"}"
  done

  expect_family_settings_commands 1
}

# HOME unset or empty and a user id with no account, as containers run: the
# window still opens, and Escape ends the program with 0.
case_no_home() {
  prepare_user_without_account
  # With no HOME and no account GLib finds no home folder as GTK starts, and
  # says so; the program's own folders in the home are then absent items.
  expected_platform_warnings='GLib-WARNING \*\*: [0-9:.]+: (getpwuid_r\(\): failed due to unknown user id \(|Could not find home directory: \$HOME is not set)'
  start_display
  local home_setting home_env
  for home_setting in "-u HOME" "HOME="; do
    echo "with env $home_setting"
    read -ra home_env <<<"$home_setting"
    start_program env "${home_env[@]}" "${as_nobody[@]}"
    await_main_window
    quit_with_escape
  done
}

# With no display to open, the program says so in its output and ends with
# a status other than 0, so a script or a management tool that started it never
# reads the failed start as success. XDG_RUNTIME_DIR names an empty folder: a
# desktop's Wayland socket, found there under its default name, would otherwise
# serve as a display.
case_no_display() {
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  start_program env -u DISPLAY -u WAYLAND_DISPLAY -u GDK_BACKEND XDG_RUNTIME_DIR="$work/runtime"
  await_exit 30
  [ "$rc" -ne 0 ] || fail "the program ended with exit code 0 without a display"
  grep -Eiq "(cannot|can't|could not|unable to) (open|initiali[sz]e).*display" "$program_log" ||
    fail "nothing in the program's output says the display could not be opened"
}

# A settings file that the user may not delete survives "Go!": the alert stands
# alone, with no parent window. "Retry", its default button, runs the family's
# routine again, and the file survives again; the second alert's
# cancel button leaves the main window open.
case_incomplete_alert() {
  prepare_user_without_account
  open_with_settings_chosen "${as_nobody[@]}"
  press_go_and_await_dialog
  local first_alert=$dialog
  xdotool key Return
  wait_for 60 eval 'find_dialog && [ "$dialog" != "$first_alert" ]' || fail "no alert came back after Retry"
  # Both runs are over by now: a routine reports only after its commands.
  expect_family_settings_commands 2
  expect_no_parent "$dialog"
  close_alert_with_escape
  [ -e "$plist" ] || fail "the file the user may not delete is gone"
  quit_with_escape
}

# The focus goes to the alert in $dialog; Escape, its cancel button, closes it
# and leaves the main window open.
close_alert_with_escape() {
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  wait_for 10 eval '! xdotool search --onlyvisible --class "^lexora-uninstaller$" | grep -qvx "$win"' ||
    fail "the alert did not close on Escape"
  find_main_window || fail "the main window closed with the alert"
}

# A settings folder the user may not list fails the settings step: its error
# line, the one the system log is given, shows once on the program's standard
# error, whole up to the folder it names. The alert that follows is cancelled and
# the program ends with 0.
case_error_line() {
  prepare_user_without_account
  open_with_settings_chosen "${as_nobody[@]}"
  local preferences="$home/Library/Preferences"
  chmod 000 "$preferences"
  press_go_and_await_dialog
  close_alert_with_escape
  quit_with_escape
  local prefix="frmMain.UninstallOstrel (4) Error (13): " lines
  lines=$(awk -v p="$prefix" 'index($0, p) == 1' "$program_log")
  [ -n "$lines" ] || fail "no line \"$prefix...\" on standard error"
  [ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || fail "the step's line shows more than once:
$lines"
  [[ $lines == *": $preferences" ]] || fail "the line does not end with the folder: $lines"
}

# Pictures the window's region $1 (<width>x<height>+<x>+<y>) into $2 once it is
# painted and no longer changing.
region_settled() {
  xdotool mousemove 0 0
  crop "$1" "$2" && drawn "$2" && sleep 0.5 && crop "$1" "$work/again.png" &&
    same_image "$2" "$work/again.png"
}

# Starts the program as a caller whose locale variables are the remaining
# arguments (and no others) would, with the machine's locales in the folder
# $1 ("-": the machine's own), and pictures "Go!" (control at 200,$button_top,
# 120x20) and the first check box (at 20,12, 300x20) into $work/go-<n>.png and
# $work/first-box-<n>.png, n counting the starts of the case.
picture_captions_as_caller() {
  local locales=$1
  shift
  pictured=$((pictured + 1))
  caller_locale=("$@")
  if [ "$locales" = - ]; then start_program; else start_program env LOCPATH="$locales"; fi
  await_main_window
  wait_for 20 region_settled 120x20+200+"$button_top" "$work/go-$pictured.png" &&
    wait_for 20 region_settled 300x20+20+12 "$work/first-box-$pictured.png" ||
    fail "the captions as a caller with $* were never painted"
}

# Compiles the locale $1 (<language>_<territory>.<codeset>) into the folder $2.
make_locale() {
  local name=$1 folder=$2
  mkdir -p "$folder"
  localedef -i "${name%%.*}" -f "${name#*.}" "$folder/$name" >"$work/localedef.log" 2>&1 ||
    skip "localedef cannot make $name here (the locales package gives it the sources): $(tail -n1 "$work/localedef.log")"
}

# Installed as <prefix>/bin/lexora-uninstaller beside a German catalogue in
# <prefix>/share/locale, the program looks its texts up there at start-up
# without being pointed at it, even where the prefix's name holds a space and
# letters outside ASCII, as a user's home folder may; and it does so whichever
# of the locale variables names German, whether the machine has that locale
# (in either codeset) or lacks it, as a remote login or a container often
# does. The case makes the locale present or missing for the program itself,
# through the folder glibc takes its locales from: it never rests on what the
# machine has. The same copy in English gives the look of the untranslated
# captions: "Go!" must differ from it. Of the two keys with the same English
# text that may caption the first box once the window opens, the German
# catalogue translates strUninstall only: the box differs from its English look
# exactly when the edition captions it from that key.
case_catalogue() {
  local catalogue=de/LC_MESSAGES/lexora-uninstaller.mo prefix="$work/Programme für Jürgen"
  local present=$work/locales missing=$work/no-locales row locales first_box_looks pictured=0
  local -a vars
  local -A in_german_catalogue=([strUninstall]=translated [strUninstallAppsVoices]=untranslated)
  # <the machine's locales for the program>|<the caller's locale variables>;
  # German is named in each, and the program has to show it.
  local german_callers=(
    "$present|LANG=de_DE.UTF-8"
    "$present|LC_ALL=de_DE.ISO-8859-1"
    "$missing|LANG=de_DE.UTF-8"
    "$missing|LC_ALL=de_DE.UTF-8 LANG=C.UTF-8"
    "$missing|LC_MESSAGES=de_DE.UTF-8 LANG=C.UTF-8"
    "$missing|LANGUAGE=de LANG=C.UTF-8"
  )
  [ -f "${E2E_LOCALE_DIR:-}/$catalogue" ] || { echo "no catalogue at E2E_LOCALE_DIR/$catalogue" >&2; exit 2; }
  make_locale de_DE.UTF-8 "$present"
  make_locale de_DE.ISO-8859-1 "$present"
  mkdir -p "$missing" "$prefix/bin" "$(dirname "$prefix/share/locale/$catalogue")"
  cp "$program" "$prefix/bin/lexora-uninstaller"
  cp "$E2E_LOCALE_DIR/$catalogue" "$prefix/share/locale/$catalogue"
  run_program=$prefix/bin/lexora-uninstaller
  start_display

  picture_captions_as_caller - LANG=C.UTF-8
  quit_with_escape
  window_title="Lexora-Deinstallation"
  for row in "${german_callers[@]}"; do
    locales=${row%%|*}
    read -ra vars <<<"${row#*|}"
    echo "as a caller with ${vars[*]}, the locale ${locales##*/}"
    picture_captions_as_caller "$locales" "${vars[@]}"
    same_image "$work/go-1.png" "$work/go-$pictured.png" &&
      fail "\"Go!\" is not captioned from the catalogue (a caller with ${vars[*]})"
    first_box_looks=translated
    same_image "$work/first-box-1.png" "$work/first-box-$pictured.png" && first_box_looks=untranslated
    [ "$first_box_looks" = "${in_german_catalogue[$first_box_key]}" ] ||
      fail "the first box looks $first_box_looks in German: it is not captioned from $first_box_key"
    quit_with_escape
  done
}

# Copies a program into <bundle>/Contents/MacOS/<name>; with an identifier,
# writes the bundle's Info.plist too.
make_bundle() {
  local bundle=$1 name=$2 identifier=${3:-}
  mkdir -p "$bundle/Contents/MacOS"
  cp /bin/sleep "$bundle/Contents/MacOS/$name"
  [ -z "$identifier" ] || printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<plist version="1.0">' \
    "<dict><key>CFBundleIdentifier</key><string>$identifier</string></dict>" '</plist>' \
    >"$bundle/Contents/Info.plist"
}

# Running, not merely waiting to be reaped.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# The system call a process is blocked in is an open.
blocked_in_open() {
  local call
  call=$(cat "/proc/$1/syscall" 2>/dev/null) || return 1
  call=${call%% *}
  [[ " $open_calls " == *" $call "* ]]
}

# Run as root, "Go!" with the window's own choice walks past a bundle whose
# Info.plist is a FIFO with a writer waiting on it, ends the Lexora process after
# it, and never opens the FIFO: the writer is still waiting at the end.
case_fifo_bundle() {
  local trap_bundle="$work/Trap.app" fifo="$work/Trap.app/Contents/Info.plist"
  make_bundle "$trap_bundle" Trap
  mkfifo "$fifo"
  bash -c 'exec 3>"$1"; touch "$2"' writer "$fifo" "$work/released" &
  local writer=$!
  other_pids+=("$writer")
  wait_for 10 blocked_in_open "$writer" || fail "the writer never blocked opening the FIFO"

  # In pid order, as the walk goes: the trap first, then the product.
  "$trap_bundle/Contents/MacOS/Trap" 600 &
  local trapped=$!
  other_pids+=("$trapped")
  make_bundle "$work/Lexora.app" Lexora rid.ovazuvivavevav.Lexora
  "$work/Lexora.app/Contents/MacOS/Lexora" 600 &
  local lexora=$!
  other_pids+=("$lexora")

  start_display
  start_program
  await_main_window
  expect_initial_boxes
  press_go_and_dismiss_the_result

  alive "$lexora" && fail "the Lexora process is still running"
  local status=0
  wait "$lexora" || status=$?
  [ "$status" -eq 137 ] || fail "the Lexora process was not ended by SIGKILL (status $status)"
  alive "$trapped" || fail "the process in the trap bundle was ended"
  [ ! -e "$work/released" ] && blocked_in_open "$writer" ||
    fail "the FIFO was opened: its writer was released"
}

[ -n "${family_privacy_resets[$family]+known}" ] || { echo "unknown family: $family" >&2; exit 2; }
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
case "$case_name" in
  escape) case_escape ;;
  cancel-return) case_cancel_return ;;
  delete-settings) case_delete_settings ;;
  no-home) case_no_home ;;
  no-display) case_no_display ;;
  incomplete-alert) case_incomplete_alert ;;
  error-line) case_error_line ;;
  fifo-bundle) case_fifo_bundle ;;
  catalogue) case_catalogue ;;
  *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac
expect_no_toolkit_warnings
echo "PASS (e2e.$case_name)"
