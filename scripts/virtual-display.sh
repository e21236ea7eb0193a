# Sourced by the scripts that need a display of their own (bash).
#
# start_virtual_display <folder> <width>x<height>x<depth>
#   Starts Xvfb on a display number that it picks itself and reports once it
#   accepts clients, so parallel runs never race for a number. Sets xvfb_pid
#   and exports DISPLAY. The server never resets: by default Xvfb resets each
#   time its last client leaves and turns away whoever connects meanwhile, which
#   fails a test that happens to start just then. Xvfb's output goes to
#   <folder>/xvfb.log.
#
# stop_virtual_display
#   Ends the server started above, if any, and waits for it.

start_virtual_display() {
  local folder=$1 screen=$2 _
  unset XAUTHORITY
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" \
    3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do
    grep -q '^[0-9]' "$folder/display" 2>/dev/null && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
      return 1
    fi
    sleep 0.1
  done
  if ! grep -q '^[0-9]' "$folder/display"; then
    echo "Xvfb reported no display number within 30 s" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$folder/display")"
}

stop_virtual_display() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
