#!/usr/bin/env bash
# Drives the real program with xdotool in a virtual display of its own.
#
#   e2e.sh <program> escape|cancel-return|delete-settings
#
# Safety: the program deletes with rm -rf from "/" and from $HOME. Here HOME is
# a fixture folder, the working folder is a scratch folder, killall and tccutil
# are logging shims, and "Go!" is pressed only after the screen shows the first
# check box unticked.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <program> escape|cancel-return|delete-settings" >&2
  exit 2
fi
program=$(realpath "$1")
case_name=$2
[ -x "$program" ] || { echo "not an executable: $program" >&2; exit 2; }

work=$(mktemp -d)
home=$work/home
shim_log=$work/shim.log
xvfb_pid=""
program_pid=""

cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    sleep 0.5
    kill -9 "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL (e2e.$case_name): $*" >&2
  if [ -s "$work/program.log" ]; then
    echo "--- program output ---" >&2
    cat "$work/program.log" >&2
  fi
  exit 1
}

# Xvfb picks a free display number itself and reports it once it accepts
# connections, so parallel runs never race for a number or click into each
# other's windows, and an outer $DISPLAY is never used.
start_display() {
  unset XAUTHORITY
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 300); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  grep -q '^[0-9]' "$work/display" || fail "Xvfb reported no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
}

make_shims() {
  mkdir -p "$work/shims"
  local name
  for name in killall tccutil; do
    printf '#!/bin/sh\nprintf "%%s\\n" "%s $*" >> "%s"\n' "$name" "$shim_log" >"$work/shims/$name"
    chmod +x "$work/shims/$name"
  done
}

start_program() {
  mkdir -p "$work/cwd" "$home/Library/Preferences" "$home/Library/Application Support"
  make_shims
  # A scratch working folder keeps any mis-quoted relative path inside $work.
  (cd "$work/cwd" && exec env HOME="$home" PATH="$work/shims:$PATH" NO_AT_BRIDGE=1 "$program") \
    >"$work/program.log" 2>&1 &
  program_pid=$!
}

# Polls a command for up to $1 seconds; gives up early if the program died.
wait_for() {
  local seconds=$1 _
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

find_main_window() {
  win=$(xdotool search --onlyvisible --name '^Lexora Uninstaller$' 2>/dev/null | head -n1)
  [ -n "$win" ]
}

await_main_window() {
  wait_for 30 find_main_window || fail "the window \"Lexora Uninstaller\" did not appear"
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 340 ] && [ "$HEIGHT" = 160 ] ||
    fail "the window is ${WIDTH}x${HEIGHT}, expected 340x160"
}

# Waits up to $1 seconds for the program to end; sets rc to its exit code.
await_exit() {
  local _
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program is still running after $1 s"
  rc=0
  wait "$program_pid" || rc=$?
  program_pid=""
}

# The box indicators of the two check boxes (controls at y=12 and y=46).
crop_box() { import -window "$win" -crop 24x20+20+"$1" +repage "$2" 2>/dev/null; }
same_image() { compare -metric AE "$1" "$2" null: >/dev/null 2>&1; }
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

initial_boxes_painted() {
  xdotool mousemove 0 0
  crop_box 12 "$work/ticked.png" && crop_box 46 "$work/unticked.png" &&
    ! same_image "$work/ticked.png" "$work/unticked.png"
}

boxes_swapped() {
  crop_box 12 "$work/first.png" && crop_box 46 "$work/second.png" &&
    same_image "$work/first.png" "$work/unticked.png" &&
    same_image "$work/second.png" "$work/ticked.png"
}

# Unticks "Uninstall Lexora apps and voices" and ticks "Delete settings". The
# state is read back from the screen against the initial look of each box, so a
# lost click stops the test instead of letting "Go!" remove applications.
choose_settings_only() {
  wait_for 20 initial_boxes_painted || fail "the two check boxes never looked different (ticked/unticked)"
  # A tick adds ink, so the ticked look is the darker one. Without this, boxes
  # that started the other way round would also "swap" and leave the first ticked.
  awk -v t="$(brightness "$work/ticked.png")" -v u="$(brightness "$work/unticked.png")" 'BEGIN { exit !(t < u) }' ||
    fail "the first box does not start ticked and the second unticked; not going on"
  xdotool mousemove --window "$win" 28 22 click 1
  xdotool mousemove --window "$win" 28 56 click 1
  xdotool mousemove 0 0
  wait_for 20 boxes_swapped ||
    fail "after the clicks the first box does not look unticked and the second ticked; not pressing Go!"
}

# The message box is a separate top-level window without a title, transient
# for the main window.
find_dialog() {
  local id parent
  dialog=""
  for id in $(xdotool search --onlyvisible --class '^lexora-uninstaller$' 2>/dev/null); do
    [ "$id" = "$win" ] && continue
    parent=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*$' || true)
    [ -n "$parent" ] && [ $((parent)) -eq "$win" ] && { dialog=$id; return 0; }
  done
  return 1
}

# Opens the program with a settings file in place and "Delete settings" as the
# only choice, so a key that wrongly pressed "Go!" would show.
open_with_settings_chosen() {
  plist="$home/Library/Preferences/rid.ovazuvivavevav.Lexora.plist"
  mkdir -p "$(dirname "$plist")"
  touch "$plist"
  start_display
  start_program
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

# The "Cancel" button (control at 20,120, 120x20) as drawn now.
crop_cancel() { import -window "$win" -crop 120x20+20+120 +repage "$1" 2>/dev/null; }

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

case_delete_settings() {
  local P="$home/Library/Preferences" S="$home/Library/Application Support"
  local G="$home/Library/Group Containers" target="$work/outside/Target"
  # A trailing slash marks a folder, created with a file inside.
  local doomed=(
    "$P/rid.ovazuvivavevav.Lexora.plist"
    "$P/RID.OVAZUVIVAVEVAV.SNAPWELL.PLIST"
    "$P/rid.ovazuvivavevav.It's \"odd\" \$HOME \\ name.plist"
    "$P/rid.ovazuvivavevav.Unlisted/"
    "$S/rid.ovazuvivavevav.Lexora/"
    "$S/Lexora/"
    "$S/LexoraPlus/"
    "$S/Snapwell/"
    "$G/group.rid.ovazuvivavevav.ostrel/"
  )
  local survivors=(
    "$P/xrid.ovazuvivavevav.Lexora.plist"
    "$P/rid.ovazuvivavevav"
    "$P/Lexora.plist"
    "$P/Other/rid.ovazuvivavevav.Lexora.plist"
    "$S/Lexora Plus/"
    "$G/group.rid.ovazuvivavevav.other/"
    "$target/"
  )
  local p
  for p in "${doomed[@]}" "${survivors[@]}"; do
    if [[ $p == */ ]]; then
      mkdir -p "$p"
      echo data >"$p/contents"
    else
      mkdir -p "$(dirname "$p")"
      touch "$p"
    fi
  done
  # The link goes; the folder it points at, outside Library, stays whole.
  ln -s "$target" "$P/rid.ovazuvivavevav.Link.plist"
  doomed+=("$P/rid.ovazuvivavevav.Link.plist")
  survivors+=("$target/contents")

  start_display
  start_program
  await_main_window
  choose_settings_only
  xdotool mousemove --window "$win" 260 130 click 1

  wait_for 60 find_dialog || fail "no message box appeared after pressing Go!"
  xdotool windowfocus --sync "$dialog"
  import -window root "$(dirname "$program")/e2e-success-dialog.png" 2>/dev/null || true
  xdotool key Return
  await_exit 30
  [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc, expected 0"

  for p in "${doomed[@]}"; do
    if [ -e "$p" ] || [ -L "$p" ]; then fail "not deleted: ${p#"$home/"}"; fi
  done
  for p in "${survivors[@]}"; do
    [ -e "$p" ] || fail "deleted but should have stayed: ${p#"$work/"}"
  done

  local expected=("killall cfprefsd") name
  for name in Lexora LexoraPlus LexoraSE Snapwell Hueglass Formix Linegate Inkpath Tonaly Mindloom \
              Pagerly Rettelengelska Rettelsvenska; do
    expected+=("tccutil reset All rid.ovazuvivavevav.$name")
  done
  [ -e "$shim_log" ] || fail "neither killall nor tccutil ran"
  diff <(printf '%s\n' "${expected[@]}") "$shim_log" >"$work/shim.diff" ||
    fail "the commands run differ from the expected ones (- expected, + actual):
$(cat "$work/shim.diff")"
}

case "$case_name" in
  escape) case_escape ;;
  cancel-return) case_cancel_return ;;
  delete-settings) case_delete_settings ;;
  *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac
echo "PASS (e2e.$case_name)"
