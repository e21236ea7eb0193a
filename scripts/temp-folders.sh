# Sourced by the scripts that lay out what another user id must reach (bash).
#
# temp_parent_every_user_can_enter
#   Prints the first of $TMPDIR, /tmp and /var/tmp that this user can write to
#   and every user can pass through on the way down from "/"; fails when none
#   is. A folder of one's own made there, with its modes set, is within reach
#   of any user id, however private the caller's TMPDIR or umask.

temp_parent_every_user_can_enter() {
  local candidate folder
  for candidate in "${TMPDIR:-}" /tmp /var/tmp; do
    [ -n "$candidate" ] && folder=$(realpath -e "$candidate" 2>/dev/null) || continue
    [ -d "$folder" ] && [ -w "$folder" ] && every_user_can_pass "$folder" || continue
    printf '%s\n' "$folder"
    return 0
  done
  return 1
}

# Every folder from "/" down to $1 (a real path) lets others pass (x or t).
every_user_can_pass() {
  local folder=$1
  while :; do
    [[ $(stat -c %A "$folder") == ?????????[xt] ]] || return 1
    [ "$folder" = / ] && return 0
    folder=$(dirname "$folder")
  done
}
